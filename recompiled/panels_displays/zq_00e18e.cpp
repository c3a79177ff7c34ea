// Moves the choice in D3 past the other player's character while he is in play.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E18E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t q = 1 - (r->d[7] & 1);
    const uint32_t other = gm_actor(GM_PLAYER_FIRST + q);
    // One step always leaves the other player's single choice, so two steps bound the loop.
    for (int n = 0; n < 2; n++) {
        if (rd8(fm, GM_PLAYER_STATE + q) != GM_PLAYER_IN_PLAY) break;
        if ((r->d[3] & 0xFFFF) != get(fm, other, ACT_CHARACTER_BASE)) break;
        zq_set_low16(&r->d[3], (r->d[3] + 1) & (GM_PANEL_CHOICES - 1));
    }
    zq_rts(r);
    return 0;
}
