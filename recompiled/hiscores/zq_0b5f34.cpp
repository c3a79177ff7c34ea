// Hands out the name-entry slots: each player gets the (1-based) entry he made in this game. The
// lowest entry is looked at first, so a player's best new entry is the one he names.
#include "recompiled/hiscores/gm_hiscore.h"

int32_t Zq_0B5F34(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_HISCORE_ENTRY_SLOT, 0);
    for (uint32_t n = GM_HISCORE_ENTRIES; n >= 1; n--) {
        const uint32_t b = rd8(fm, GM_HISCORE_NEW_PLAYER + n - 1) & 3;
        if (b != 0) {
            zq_set_low16(&r->d[1], b - 1);
            zq_set_low16(&r->d[2], n);
            // A marker of 3 lands past the two slots, as the game's own code has it.
            wr8(fm, GM_HISCORE_ENTRY_SLOT + b - 1, n);
        } else {
            zq_set_low16(&r->d[1], 0);
        }
    }
    zq_set_low16(&r->d[0], 0xFFFF);
    zq_rts(r);
    return 0;
}
