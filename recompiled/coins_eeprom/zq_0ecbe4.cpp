// Checksum of the EEPROM image: the 16-bit sum of words 0-15, which is 0 for a valid image.
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

int32_t Zq_0ECBE4(native_mem_t* fm, native_regs_t* r) {
    uint32_t sum = 0;
    uint32_t at = GM_EEPROM_IMAGE;
    // ADD.W (A0)+,D6 under a DBF count: the flags are those of the last addition.
    for (uint32_t i = 0; i < EEPROM_CHECKED_WORDS; i++, at += 2) sum = zq_add<16>(r, sum, rd16(fm, at));
    zq_set_low16(&r->d[6], sum);
    zq_set_low16(&r->d[7], 0xFFFF);
    r->a[0] = at;
    zq_rts(r);
    return 0;
}
