// Frame routine of a special object: while chasing, the pause after a turn, the turn check and a
// step along its axis toward the player it follows; then its state and animation.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t PAUSE_RETURN = 0x0BFD30;
constexpr uint32_t TURN_RETURN = 0x0BFD3A;
constexpr uint32_t STEP_RETURN = 0x0BFD46;
constexpr uint32_t STATE_RETURN = 0x0BFD4C;
constexpr uint32_t ROM_AXIS_STEPS = 0x0BFD4E; // longs by the axis byte
constexpr int32_t CHASE_STATE = 2;
const zq_target_t STEPS[] = {zq_target(0x0BFD7A, Zq_0BFD7A), zq_target(0x0BFDA0, Zq_0BFDA0)};
} // namespace

int32_t Zq_0BFD14(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, EMGR_SOBJ_FOLLOW);
    set(fm, a6, SPR_MISC, get(fm, a6, SPR_MISC) | 0x80);
    if (get(fm, a6, EMGR_SOBJ_STATE) == CHASE_STATE) {
        set(fm, a6, SPR_MISC, get(fm, a6, SPR_MISC) & ~0x80u);
        if (zq_call(fm, r, PAUSE_RETURN, Zq_0BFDBE) < 0) return -1;
        if (get(fm, a6, EMGR_SOBJ_PAUSING) == 0) {
            if (zq_call(fm, r, TURN_RETURN, Zq_0BFD56) < 0) return -1;
            const uint32_t step = rd32(fm, ROM_AXIS_STEPS + 4 * get(fm, a6, EMGR_SOBJ_AXIS));
            if (zq_call_indirect(fm, r, STEP_RETURN, step, STEPS) < 0) return -1;
        }
    }
    if (zq_call(fm, r, STATE_RETURN, Zq_0BFDEC) < 0) return -1;
    zq_rts(r);
    return 0;
}
