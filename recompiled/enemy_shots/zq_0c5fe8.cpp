// Enemy shot method: one zoomed shot in the enemy's own kind colour, thrown forward and downward.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 2) | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C6008;
constexpr uint32_t ANIMATE_RETURN = 0x0C6092;
constexpr uint32_t SCRIPT = 0x0C33FC;
constexpr uint16_t ATTR = 0x7070;
// The alternative colour changes only this delay here; both cases run the same script.
constexpr uint8_t DELAY = 3, DELAY_ALT = 6;
constexpr uint8_t SUB = 10;
constexpr int32_t OFFSET_X = 8;
constexpr uint32_t SPEED_EXTRA = 0xC000;
// A quarter pixel toward larger y, the same for either facing and independent of the class speed.
constexpr uint32_t SPEED_Y = 0x4000;
} // namespace

int32_t Zq_0C5FE8(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    if (o != 0) {
        shots_setup(fm, o, f,
                    {0x2828, 6, static_cast<uint8_t>(get(fm, f.enemy, ACT_KIND_BYTE)), SCRIPT, ATTR});
        // The step comes before the status change below: shots_setup has already zeroed the
        // status, so the clearing there matters only for a bit set during this step.
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) & ~uint32_t(SHOTS_STATUS_NO_MOVE_TEST));
        shots_or8(fm, o, SPR_FACING, SHOTS_FACING_NO_WRAP);
        set(fm, o, SHOTS_DELAY, shots_alt_colour(fm, f) ? DELAY_ALT : DELAY);
        set(fm, o, SPR_X, f.x);
        // The whole x is stored first, then its integer word shifted: 0x00508000 becomes
        // 0x00488000 facing left, 0x00588000 facing right.
        shots_add_word(fm, o, SPR_X_INT, f.left ? -OFFSET_X : OFFSET_X);
        set(fm, o, SPR_Y, f.y);
        set(fm, o, SHOTS_SUB, SUB);
        set(fm, o, SHOTS_SPEED_X, shots_facing_speed(f, SPEED_EXTRA));
        set(fm, o, SHOTS_SPEED_Y, SPEED_Y);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
