// Empties the letter under player D7.w's cursor in the entry he is naming.
#include "recompiled/hiscores/gm_name_entry.h"

int32_t Zq_0B6034(native_mem_t* fm, native_regs_t* r) {
    const uint32_t slot = rd8(fm, hiscore_index(GM_HISCORE_ENTRY_SLOT, r->d[7], 1));
    if (slot == 0) {
        zq_set_low16(&r->d[5], 0);
        zq_rts(r);
        return 0;
    }
    // The cursor is added as a byte: a carry out of the low byte is lost, as in the game.
    const uint32_t base = (8 * (slot - 1)) & 0xFFFF;
    const uint32_t cursor = rd8(fm, hiscore_index(GM_NAME_ENTRY_CURSOR, r->d[7], 1));
    const uint32_t at = (base & 0xFF00) | ((base + cursor) & 0xFF);
    zq_set_low16(&r->d[5], at);
    wr8(fm, hiscore_index(GM_HISCORE_NAME, at, 1), 0);
    zq_rts(r);
    return 0;
}
