// Frame step of an enemy shot: it moves by its speeds until its script has ended, when its record
// is freed; its animation steps either way.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1;
constexpr uint32_t ANIMATE_RETURN = 0x0C5C18;
} // namespace

int32_t Zq_0C5BDE(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t o = r->a[6];
    shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
    shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
    shots_or8(fm, o, SPR_FACING, SHOTS_FACING_NO_WRAP);
    if (get(fm, o, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        set(fm, o, SPR_HEAD, 0);
    } else {
        set(fm, o, SPR_X, get(fm, o, SPR_X) + get(fm, o, SHOTS_SPEED_X));
        set(fm, o, SPR_Y, get(fm, o, SPR_Y) + get(fm, o, SHOTS_SPEED_Y));
    }
    if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
