// Idle players get the credit panel while credits exist and no panel is up.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E86C(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t p = 0; p < 2; p++) {
        if (rd8(fm, GM_PLAYER_STATE + p) != 0 || rd16(fm, GM_CREDITS) == 0) continue;
        if (rd8(fm, panel_state_addr(p)) != 0) continue;
        wr16(fm, panel_state_addr(p), PANEL_STATE_CREDIT);
    }
    r->a[0] = GM_INPUT_CHANNEL + 2 * GM_INPUT_CHANNEL_SIZE;
    r->d[0] = 2;
    r->d[1] = 0xFFFF;
    zq_rts(r);
    return 0;
}
