// One frame of a walking enemy (A6, A4 = its frame-routine field): compare heights with the
// target, run the handler of the motion state, step, and either go on walking or start the wait
// before a jump. The jump start after the wait and the hop the cell test asks for live here too.
#include "recompiled/enemies/gm_enemy_walk.h"

namespace {

constexpr uint16_t LAUNCH_SAVED = ZQ_DN(0, 1) | ZQ_A6;
constexpr uint16_t LAUNCH_STEP_SAVED = ZQ_D0 | ZQ_A6;

const zq_target_t HANDLERS[] = {zq_target_at(WALK_HANDLER_GAP, Zq_0BD80A_at),
                                zq_target_at(WALK_HANDLER_CELL, Zq_0BD80A_at),
                                zq_target(WALK_HANDLER_WALLS, Zq_0BD7DA)};

// A jump start as the game's two launch routines make it (`routine` is the one copied: the
// jump speeds for the jump after the wait, the hop speeds for the cell test's request): the speed
// of the actor's class, the jump flag, the jump behaviour entered twice, with the start height,
// the steering direction and the curve index set between. Every register is kept.
int32_t launch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t routine, uint32_t table,
               uint32_t actor, uint32_t direction) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, direction);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, LAUNCH_SAVED);
    r->a[6] = actor;
    r->d[1] = rd32(fm, bhv_index4(table, get(fm, actor, ACT_CLASS)));
    // The inner step, a subroutine with the speed, the direction and the actor on the stack.
    zq_push32(fm, r, actor);
    zq_push16(fm, r, direction);
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, routine + WALK_LAUNCH_STEP_OFFSET);
    zq_save(fm, r, LAUNCH_STEP_SAVED);
    set(fm, actor, SPR_MISC, get(fm, actor, SPR_MISC) | GM_BHV_MISC_AGAIN);
    set(fm, actor, ACT_VSPEED, r->d[1]);
    if (bhv_set_behaviour(fm, r, GM_BHV_JUMP_SETUP_BEHAVIOUR_RETURN, actor, GM_BHV_JUMP) < 0) return -1;
    set(fm, actor, ACT_JUMP_HEIGHT, get(fm, actor, SPR_Y_INT));
    set(fm, actor, ACT_JUMP_DIR, direction);
    set(fm, actor, ACT_STEER, direction);
    set(fm, actor, ACT_CURVE_INDEX, 0);
    zq_restore(fm, r, LAUNCH_STEP_SAVED);
    zq_rts(r);
    r->a[7] += 10;
    if (bhv_set_behaviour(fm, r, routine + WALK_LAUNCH_AGAIN_OFFSET, actor, GM_BHV_JUMP) < 0) return -1;
    zq_restore(fm, r, LAUNCH_SAVED);
    zq_rts(r);
    r->a[7] += 6;
    return 0;
}

// The hop the cell test asked for, in the walking direction; the request is consumed.
int32_t h_0BDA6C(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, WALK_LAUNCH_REQUEST) != 0) {
        const uint32_t direction = get(fm, a6, WALK_DIRECTION) != 0 ? 0xFFFF : 1;
        if (launch(fm, r, WALK_HOP_LAUNCH_RETURN, WALK_HOP_START, GM_ROM_CLASS_JUMP_SPEED_B, a6, direction) <
            0)
            return -1;
        set(fm, a6, WALK_LAUNCH_REQUEST, 0);
    }
    zq_rts(r);
    return 0;
}

} // namespace

// The jump at the end of the wait: sideways in the walking direction after a jump up that failed,
// straight up otherwise; then a pending hop request at once. Its return pops the frame routine's
// own return address.
int32_t Zq_0BD9E8_jump(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t state = get(fm, a6, WALK_JUMP_STATE);
    uint32_t direction = 0;
    if (state == WALK_JUMP_SIDEWAYS) direction = get(fm, a6, WALK_DIRECTION) == 0 ? 1 : 0xFFFF;
    zq_set_low16(&r->d[0], direction);
    if (launch(fm, r, WALK_JUMP_LAUNCH_RETURN, WALK_JUMP_START, GM_ROM_CLASS_JUMP_SPEED, a6, direction) < 0)
        return -1;
    if (static_cast<int8_t>(get(fm, a6, WALK_JUMP_STATE)) > WALK_JUMP_GAP_FOUND)
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_NONE);
    if (h_0BDA6C(fm, r, WALK_REQUEST_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}

int32_t Zq_0BD71C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) & ~uint32_t(WALK_STATUS_WAITING));
    if (zq_call(fm, r, WALK_HEIGHT_RETURN, Zq_0BD78E) < 0) return -1;
    r->d[5] = walk_speed(fm, a6);
    const uint32_t state = get(fm, a6, WALK_MOTION_STATE);
    r->d[0] = state;
    const uint32_t handler = rd32(fm, WALK_ROM_HANDLERS + 4 * state);
    if (zq_call_indirect(fm, r, WALK_HANDLER_RETURN, handler, HANDLERS) < 0) return -1;
    if (zq_call(fm, r, WALK_STEP_RETURN, Zq_0BD770) < 0) return -1;
    const uint32_t slot = r->a[4];
    wr32(fm, slot, WALK_FRAME);
    if (get(fm, a6, WALK_JUMP_STATE) == WALK_JUMP_NONE && get(fm, a6, WALK_TURNS) == WALK_TURN_LIMIT) {
        set(fm, a6, WALK_TURNS, 0);
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_STRAIGHT_UP);
    }
    if (get(fm, a6, WALK_JUMP_STATE) != WALK_JUMP_NONE) {
        // A jump is decided: the wait before it starts next frame.
        set(fm, a6, WALK_DECIDED_Y, get(fm, a6, SPR_Y_INT));
        wr32(fm, slot, WALK_WAIT_FRAME);
    } else if (h_0BDA6C(fm, r, WALK_REQUEST_RETURN) < 0) {
        return -1;
    }
    zq_rts(r);
    return 0;
}
