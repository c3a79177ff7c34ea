// Walk step of the first kind's shooter: one step by D5 in the walking direction +98, turning round
// at a wall touched on the side it walks to.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr Field<uint8_t> DIRECTION{98}; // 0 or 1, 1 = toward smaller x
} // namespace

int32_t Zq_0BF030(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = get(fm, a6, SPR_X), misc = get(fm, a6, SPR_MISC);
    if (get(fm, a6, DIRECTION) != 0) {
        set(fm, a6, SPR_X, x - r->d[5]);
        if (misc & ESTEPS_MISC_WALL_LEFT) {
            esteps_bits8(fm, a6, SPR_FACING, 0, SPR_FACING_DIRECTION);
            set(fm, a6, DIRECTION, 0);
        }
    } else {
        set(fm, a6, SPR_X, x + r->d[5]);
        if (misc & ESTEPS_MISC_WALL_RIGHT) {
            esteps_bits8(fm, a6, SPR_FACING, SPR_FACING_DIRECTION, 0);
            set(fm, a6, DIRECTION, 1);
        }
    }
    zq_rts(r);
    return 0;
}
