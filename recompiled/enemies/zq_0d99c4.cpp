// The charging walker's frame routine while walking and charging: the target tracking, the motion
// state's routine, the walk step, the turn limit, and either the wait for a hop or a pending jump.
// The steps it calls are compiled in, the map cells read directly.
#include "recompiled/enemies/gm_charging_walker.h"

namespace {

int32_t climb_check(native_mem_t* fm, native_regs_t* r) {
    cwalk_climb_check(fm, r, false);
    zq_rts(r);
    return 0;
}
int32_t drop_check(native_mem_t* fm, native_regs_t* r) {
    cwalk_drop_check(fm, r, false);
    zq_rts(r);
    return 0;
}
// The charge picks its phase routine by the phase value: a phase above 2 bails whatever the ROM
// table holds.
int32_t charge(native_mem_t* fm, native_regs_t* r) {
    if (cwalk_charge(fm, r, false) < 0) return -1;
    zq_rts(r);
    return 0;
}

constexpr zq_target_t MOTIONS[] = {
    zq_target(GM_CWALK_WALL_TURN, Zq_0D9AF8), zq_target(GM_CWALK_CLIMB_CHECK, climb_check),
    zq_target(GM_CWALK_DROP_CHECK, drop_check), zq_target(GM_CWALK_CHARGE, charge)};

} // namespace

int32_t Zq_0D99C4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    cwalk_bits(fm, a6, SPR_STATUS, 0, CWALK_STATUS_HOPPING);
    cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, 0, CWALK_PHASE_HIT);
    cwalk_tracking(fm, r);
    cwalk_speed(fm, r, false);
    r->d[0] = get(fm, a6, CWALK_MOTION);
    const uint32_t motion = rd32(fm, GM_CWALK_ROM_MOTION_TABLE + 4 * r->d[0]);
    if (zq_call_indirect(fm, r, GM_CWALK_MOTION_RETURN, motion, MOTIONS) < 0) return -1;
    zq_push32(fm, r, r->d[5]);
    cwalk_walk_step(fm, r);
    r->d[5] = zq_pop32(fm, r);
    wr32(fm, r->a[4], GM_CWALK_FRAME);
    esteps_turn_limit(fm, a6, CWALK_HOP_REQUEST, CWALK_TURNS);
    if (get(fm, a6, CWALK_HOP_REQUEST) != 0) {
        set(fm, a6, CWALK_HOP_HEIGHT, get(fm, a6, SPR_Y_INT));
        wr32(fm, r->a[4], GM_CWALK_HOP);
        zq_rts(r);
        return 0;
    }
    if (cwalk_request_jump(fm, r, GM_CWALK_REQUEST_JUMP_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
