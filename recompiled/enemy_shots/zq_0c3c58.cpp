// Enemy shot method: one straight shot from in front of the enemy, a little faster than it walks.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C3C78;
constexpr uint32_t ANIMATE_RETURN = 0x0C3D06;
constexpr uint32_t SCRIPT = 0x0C3054, SCRIPT_ALT = 0x0C306C;
// Half a pixel in 16.16 on top of the class speed: 0x10000 gives 0x18000 facing right, and its
// negation 0xFFFE8000 facing left.
constexpr uint32_t SPEED_EXTRA = 0x8000;
constexpr uint32_t OFFSET_X = 12 * SHOTS_ONE;
constexpr int32_t RAISE_Y = -2;
} // namespace

int32_t Zq_0C3C58(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    // With the pool full, shots_take has already marked the enemy, so only the registers are put
    // back.
    if (o != 0) {
        shots_setup(fm, o, f, {0x1717, 7, 0, shots_alt_colour(fm, f) ? SCRIPT_ALT : SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        set(fm, o, SHOTS_SPEED_X, shots_facing_speed(f, SPEED_EXTRA));
        set(fm, o, SPR_X, f.left ? f.x - OFFSET_X : f.x + OFFSET_X);
        set(fm, o, SPR_Y, f.y);
        // Only the integer word moves, so the fraction copied from the frame stays: 0x00641234
        // becomes 0x00621234.
        shots_add_word(fm, o, SPR_Y_INT, RAISE_Y);
        if (f.left) shots_or8(fm, o, SPR_FACING, SPR_FACING_DIRECTION);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
