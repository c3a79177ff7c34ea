// Enemy shot method: five shots from the enemy's place along a turning fan: each takes the shared
// fan direction five steps on.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C6D76;
constexpr uint32_t ANIMATE_RETURN = 0x0C6E00;
constexpr uint32_t VELOCITY_RETURN = 0x0C6E52;
constexpr uint32_t SCRIPT = 0x0C3508;
constexpr uint32_t SPEED_EXTRA = 0x18000;
// Turns a 16.16 speed into units of 1/32 pixel: 0x8000 + 0x18000 = 0x20000 becomes 64.
constexpr uint32_t SPEED_SHIFT = 11;
// 5 shares no factor with 32, so repeated steps visit all 32 directions before one recurs.
constexpr uint32_t FAN_STEP = 5, FAN_MASK = 31;
constexpr int SHOTS = 5;
} // namespace

int32_t Zq_0C6D50(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t v = f.speed + SPEED_EXTRA;
    const uint32_t speed = ((v & 0x80000000u) ? 0u - v : v) >> SPEED_SHIFT;
    for (int i = 0; i < SHOTS; i++) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        // Leaving before the counter is touched means a shot that found no record uses up no
        // direction.
        if (o == 0) break;
        shots_setup(fm, o, f, {0x2828, 0, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y, f.y);
        const uint32_t d = (rd8(fm, GM_SHOTS_FAN_COUNTER) + FAN_STEP) & FAN_MASK;
        // Stored for each shot, so the next call goes on from here, whichever enemy fires: from 30
        // the five shots take 3, 8, 13, 18 and 23, and the next one 28.
        wr8(fm, GM_SHOTS_FAN_COUNTER, d);
        if (shots_velocity(fm, r, VELOCITY_RETURN, o, d, speed) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
