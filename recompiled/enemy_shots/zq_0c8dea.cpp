// Enemy method of the hit-point bar: the object that sweeps along the bar, placed at the bar's
// left end whatever position the caller gives.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C8E0A;
constexpr uint32_t ANIMATE_RETURN = 0x0C8EA2;
constexpr uint32_t SCRIPT = 0x0C8ED4;
constexpr uint8_t COLOUR = 220;
constexpr uint16_t DEPTH = 254;
constexpr uint32_t BAR_X = 40 * SHOTS_ONE, BAR_Y = 32 * SHOTS_ONE;
} // namespace

int32_t Zq_0C8DEA(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    if (o != 0) {
        shots_setup(fm, o, f, {0x2828, 4, COLOUR, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        set(fm, o, SPR_DEPTH, DEPTH);
        shots_or8(fm, o, SPR_FACING, SHOTS_FACING_NO_WRAP);
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        set(fm, o, SPR_X, BAR_X);
        set(fm, o, SPR_Y, BAR_Y);
        set(fm, o, SHOTS_SUB, 0);
        set(fm, o, SHOTS_STEP, 1);
        set(fm, o, SHOTS_DELAY, 1);
    }
    // With no record the sweep counts as done, so the bar does not wait for it.
    wr8(fm, GM_BAR_SWEEP_DONE, o == 0 ? 1 : 0);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
