// Height comparison of a walking enemy (A6) with its target: picks the motion state, drops the
// jump state unless the target is higher, and counts the turn period down, toggling the gap
// search each time it runs out. Leaves A0 = the target and D0's low word = the height difference.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD78E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, ACT_TARGET);
    const uint32_t d = (get(fm, r->a[0], SPR_Y_INT) - get(fm, a6, SPR_Y_INT)) & 0xFFFF;
    zq_set_low16(&r->d[0], d);
    if (d == 0) {
        // Level with the target: a pending jump and the count towards the straight-up jump go.
        set(fm, a6, WALK_TURNS, 0);
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_NONE);
        set(fm, a6, WALK_MOTION_STATE, 2);
    } else if (static_cast<int16_t>(d) > 0) {
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_NONE);
        set(fm, a6, WALK_MOTION_STATE, 1);
    } else {
        set(fm, a6, WALK_MOTION_STATE, 0);
    }
    const uint32_t left = (get(fm, a6, WALK_TURN_COUNTDOWN) - 1) & 0xFFFF;
    set(fm, a6, WALK_TURN_COUNTDOWN, left);
    if (left & 0x8000) {
        const uint32_t period = get(fm, a6, ACT_PERIOD_A);
        zq_set_low16(&r->d[1], period);
        set(fm, a6, WALK_TURN_COUNTDOWN, period);
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_NONE);
        set(fm, a6, WALK_GAP_TOGGLE, get(fm, a6, WALK_GAP_TOGGLE) ^ 1);
    }
    zq_rts(r);
    return 0;
}
