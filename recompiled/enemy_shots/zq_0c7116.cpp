// Enemy shot method 21: one fast shot just in front of the enemy, drawn mirrored when it flies
// toward smaller x, with its sound.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C7136;
constexpr uint32_t ANIMATE_RETURN = 0x0C71B4;
constexpr uint32_t SOUND_RETURN = 0x0C7224;
constexpr uint32_t SCRIPT = 0x0C351C;
constexpr uint32_t SPEED_EXTRA = 0x18000;
constexpr uint32_t OFFSET_X = 2 * SHOTS_ONE;
constexpr uint32_t SOUND = 65;
} // namespace

int32_t Zq_0C7116(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    if (o != 0) {
        shots_setup(fm, o, f, {0x2828, 4, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        set(fm, o, SHOTS_SPEED_X, shots_facing_speed(f, SPEED_EXTRA));
        if (f.left) shots_or8(fm, o, SPR_FLAGS, SPR_FLAG_DRAWN_MIRRORED);
        set(fm, o, SPR_X, f.left ? f.x - OFFSET_X : f.x + OFFSET_X);
        set(fm, o, SPR_Y, f.y);
        if (gm_gated_sound(fm, r, SOUND_RETURN, SOUND) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
