// Enemy shot method: a pair of shots in the enemy's kind colour, one to each side.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C66E4;
constexpr uint32_t ANIMATE_RETURN = 0x0C67CA;
// By shot: the right-hand one first.
constexpr uint32_t SCRIPTS[2] = {0x0C3464, 0x0C344C};
// The loop index picks script, speed sign and side together, so both script tables must keep the
// same order.
constexpr uint32_t SCRIPTS_ALT[2] = {0x0C34B8, 0x0C34A0};
constexpr uint32_t SPEED_EXTRA = 0x18000;
constexpr int32_t OFFSET_X = 12;
constexpr int32_t RAISE_Y = -2;
} // namespace

int32_t Zq_0C66C0(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    const bool alt = shots_alt_colour(fm, f);
    const uint8_t colour = static_cast<uint8_t>(get(fm, f.enemy, ACT_KIND_BYTE));
    for (int i = 0; i < 2; i++) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        // If the second search fails, the right-hand shot stays in flight alone and the enemy
        // carries the no-record mark.
        if (o == 0) break;
        shots_setup(fm, o, f, {0x6868, 7, colour, alt ? SCRIPTS_ALT[i] : SCRIPTS[i], 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        // The enemy's facing plays no part, so shots_facing_speed is not used: a class speed of
        // 0x8000 gives 0x20000 for the first shot and 0xFFFE0000 for the second.
        const uint32_t speed = f.speed + SPEED_EXTRA;
        set(fm, o, SHOTS_SPEED_X, i == 0 ? speed : 0u - speed);
        set(fm, o, SPR_X, f.x);
        shots_add_word(fm, o, SPR_X_INT, i == 0 ? OFFSET_X : -OFFSET_X);
        set(fm, o, SPR_Y, f.y);
        shots_add_word(fm, o, SPR_Y_INT, RAISE_Y);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
