// Both players' panel_state from their player_state, through the ROM table.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D49A(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t state = rd8(fm, GM_PLAYER_STATE + p);
        wr16(fm, panel_state_addr(p), rd16(fm, GM_ROM_PANEL_STATE_BY_PLAYER + 2 * state));
        r->d[2] = state;
    }
    r->d[0] = 2;
    r->d[1] = 0xFFFF;
    zq_rts(r);
    return 0;
}
