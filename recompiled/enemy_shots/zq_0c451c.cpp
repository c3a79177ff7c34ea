// Enemy shot method 30: one fast shot with a lifetime, its first animation step taken last.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C453C;
constexpr uint32_t ANIMATE_RETURN = 0x0C4606;
constexpr uint32_t SCRIPT = 0x0C30A8, SCRIPT_ALT = 0x0C30C0;
// Two whole pixels above the class speed: 0x8000 gives 0x28000, or 0xFFFD8000 when the enemy faces
// left.
constexpr uint32_t SPEED_EXTRA = 2 * SHOTS_ONE;
constexpr uint16_t LIFETIME = 96;
constexpr int32_t RAISE_Y = -2;
} // namespace

int32_t Zq_0C451C(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    if (o != 0) {
        // The enemy's colour picks the script only; the shot's own colour is 0 in both cases.
        shots_setup(fm, o, f, {0x2828, 4, 0, shots_alt_colour(fm, f) ? SCRIPT_ALT : SCRIPT, 0});
        set(fm, o, SHOTS_LIFE, LIFETIME);
        set(fm, o, SHOTS_SPEED_X, shots_facing_speed(f, SPEED_EXTRA));
        if (f.left) shots_or8(fm, o, SPR_FACING, SPR_FACING_DIRECTION);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y, f.y);
        shots_add_word(fm, o, SPR_Y_INT, RAISE_Y);
        // This step runs once lifetime, speed, facing and place are all written. A negative result
        // leaves at once, skipping the register restore and the return below.
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
