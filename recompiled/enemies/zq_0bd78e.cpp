// Height comparison of a walking enemy (A6) with its target: picks the motion state, drops the
// jump state unless the target is higher, and counts the turn period down, toggling the gap
// search each time it runs out. Leaves A0 = the target and D0's low word = the height difference.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD78E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = rd32(fm, a6 + ACT_TARGET);
    const uint32_t d = (rd16(fm, r->a[0] + SPR_Y_INT) - rd16(fm, a6 + SPR_Y_INT)) & 0xFFFF;
    zq_set_low16(&r->d[0], d);
    if (d == 0) {
        // Level with the target: a pending jump and the count towards the straight-up jump go.
        wr8(fm, a6 + WALK_TURNS, 0);
        wr8(fm, a6 + WALK_JUMP_STATE, WALK_JUMP_NONE);
        wr8(fm, a6 + WALK_MOTION_STATE, 2);
    } else if (static_cast<int16_t>(d) > 0) {
        wr8(fm, a6 + WALK_JUMP_STATE, WALK_JUMP_NONE);
        wr8(fm, a6 + WALK_MOTION_STATE, 1);
    } else {
        wr8(fm, a6 + WALK_MOTION_STATE, 0);
    }
    const uint32_t left = (rd16(fm, a6 + WALK_TURN_COUNTDOWN) - 1) & 0xFFFF;
    wr16(fm, a6 + WALK_TURN_COUNTDOWN, left);
    if (left & 0x8000) {
        const uint32_t period = rd16(fm, a6 + WALK_PERIOD);
        zq_set_low16(&r->d[1], period);
        wr16(fm, a6 + WALK_TURN_COUNTDOWN, period);
        wr8(fm, a6 + WALK_JUMP_STATE, WALK_JUMP_NONE);
        wr8(fm, a6 + WALK_GAP_TOGGLE, rd8(fm, a6 + WALK_GAP_TOGGLE) ^ 1);
    }
    zq_rts(r);
    return 0;
}
