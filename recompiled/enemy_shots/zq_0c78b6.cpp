// Enemy shot method: one shot left where the enemy is, without a speed of its own.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C78D6;
constexpr uint32_t ANIMATE_RETURN = 0x0C795A;
constexpr uint32_t SCRIPT = 0x0C35AC;
} // namespace

int32_t Zq_0C78B6(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t o = 0;
    if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
    if (o != 0) {
        shots_setup(fm, o, f, {0x1717, 0, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y, f.y);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
