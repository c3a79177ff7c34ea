// Stores the EEPROM image's check word: word 15 = minus the sum of words 0-14, so that words 0-15
// add up to 0.
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

int32_t Zq_0ECBF4(native_mem_t* fm, native_regs_t* r) {
    uint32_t sum = 0;
    uint32_t at = GM_EEPROM_IMAGE;
    for (uint32_t i = 0; i + 1 < EEPROM_CHECKED_WORDS; i++, at += 2) sum += rd16(fm, at);
    const uint32_t check = (0u - sum) & 0xFFFF;
    wr16(fm, at, check);
    zq_set_low16(&r->d[6], check);
    r->a[0] = at;
    zq_rts(r);
    return 0;
}
