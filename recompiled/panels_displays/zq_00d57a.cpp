// One player's join panel through all its sub-states: set-up, slide in, two waits of 180 frames,
// then turned round to slide out for 180 frames, after which panel_state ends it. While players may
// not join but credits exist the credit panel replaces it.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D57A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t p = r->d[7] & 0xFFFF;
    if (rd8(fm, GM_JOIN_ENABLE) == 0 && rd16(fm, GM_CREDITS) != 0) {
        wr16(fm, panel_state_addr(p), PANEL_STATE_CREDIT);
        zq_rts(r);
        return 0;
    }
    const uint32_t sub = rd8(fm, panel_sub_addr(p));
    r->d[0] = sub;
    switch (sub) {
        case 0:
            if (panel_join_setup(fm, r, a6, p) < 0) return -1;
            zq_rts(r);
            return 0;
        case 1:
            if (panel_join_slide_in(fm, r, a6, p) < 0) return -1;
            zq_rts(r);
            return 0;
        case 2:
        case 3:
        case 4: break;
        default: return -1;
    }
    const uint32_t timer = (get(fm, a6, OBJ_PANEL_TIMER) - 1) & 0xFFFF;
    set(fm, a6, OBJ_PANEL_TIMER, timer);
    const bool out = static_cast<int16_t>(timer) < 0;
    if (sub == 4) {
        if (out) {
            wr16(fm, panel_state_addr(p), 0);
            zq_rts(r);
            return 0;
        }
        const uint32_t step = static_cast<uint32_t>(get(fm, a6, PANEL_SPEED) * 256);
        set(fm, a6, PANEL_X, get(fm, a6, PANEL_X) - step);
    } else if (out) {
        wr8(fm, panel_sub_addr(p), sub + 1);
        set(fm, a6, OBJ_PANEL_TIMER, PANEL_WAIT);
        panel_restart(fm, a6, sub == 2 ? GM_ROM_JOIN_SCRIPT_3 : GM_ROM_JOIN_SCRIPT_4);
        if (sub == 3) set(fm, a6, SPR_FLAGS, get(fm, a6, SPR_FLAGS) ^ PANEL_FLAG_MIRRORED);
        zq_rts(r);
        return 0;
    }
    if (panel_join_frame(fm, r, a6) < 0) return -1;
    zq_rts(r);
    return 0;
}
