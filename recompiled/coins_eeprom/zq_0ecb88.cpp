// Stores word 9 of the EEPROM image from the game ROM header: the low nibble of the header long in
// the low byte, its second nibble in the high byte.
#include "recompiled/coins_eeprom/gm_eeprom.h"
#include "recompiled/zq.h"

int32_t Zq_0ECB88(native_mem_t* fm, native_regs_t* r) {
    const uint32_t header = rd32(fm, GM_ROM_HEADER_LONG);
    const uint32_t value = (header & 0x0F) | ((header >> 4) & 0x0F) << 8;
    set(fm, GM_EEPROM_IMAGE, EEPROM_HEADER_WORD, value);
    zq_set_low16(&r->d[1], value);
    zq_cc_put(r, CC_Z, (header & 0xFF) == 0 ? CC_Z : 0);
    zq_rts(r);
    return 0;
}
