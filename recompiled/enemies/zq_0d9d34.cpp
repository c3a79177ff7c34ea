// The charging walker's frame routine while it waits to hop: its mirroring toggles every 17
// frames, and on the second toggle it hops (up, or back down toward where the hop was asked for)
// and carries out a pending jump request.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9D34(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    cwalk_bits(fm, a6, SPR_STATUS, CWALK_STATUS_HOPPING, 0);
    if (esteps_count_down8(fm, a6, CWALK_TOGGLE_COUNT)) {
        set(fm, a6, CWALK_TOGGLES, get(fm, a6, CWALK_TOGGLES) + 1);
        set(fm, a6, SPR_FLAGS, get(fm, a6, SPR_FLAGS) ^ SPR_FLAG_DRAWN_MIRRORED);
        set(fm, a6, CWALK_TOGGLE_COUNT, CWALK_HOP_TOGGLE_FRAMES);
    }
    if (get(fm, a6, CWALK_TOGGLES) != CWALK_HOP_TOGGLES) {
        wr32(fm, r->a[4], GM_CWALK_HOP);
        zq_rts(r);
        return 0;
    }
    set(fm, a6, CWALK_TOGGLES, 0);
    set(fm, a6, CWALK_TOGGLE_COUNT, CWALK_HOP_TOGGLE_FRAMES);
    cwalk_bits(fm, a6, SPR_STATUS, 0, CWALK_STATUS_HOPPING);
    const uint32_t request = get(fm, a6, CWALK_HOP_REQUEST);
    const uint32_t direction = request == 2 ? esteps_direction_word(fm, a6, CWALK_DIRECTION) : 0;
    zq_set_low16(&r->d[0], direction);
    if (esteps_jump(fm, r, GM_CWALK_HOP_JUMP_RETURN, ESTEPS_JUMP_HOP, a6, direction) < 0) return -1;
    if (static_cast<int8_t>(get(fm, a6, CWALK_HOP_REQUEST)) > 1) set(fm, a6, CWALK_HOP_REQUEST, 0);
    if (cwalk_request_jump(fm, r, GM_CWALK_REQUEST_JUMP_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
