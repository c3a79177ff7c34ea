// Walk step of the first kind's shooter: one step by D5 in the walking direction +98, turning round
// at a wall touched on the side it walks to.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr uint32_t DIRECTION = 98; // 0 or 1, 1 = toward smaller x
} // namespace

int32_t Zq_0BF030(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = rd32(fm, a6 + SPR_X), misc = rd8(fm, a6 + SPR_MISC);
    if (rd8(fm, a6 + DIRECTION) != 0) {
        wr32(fm, a6 + SPR_X, x - r->d[5]);
        if (misc & ESTEPS_MISC_WALL_LEFT) {
            esteps_bits8(fm, a6 + SPR_FACING, 0, SPR_FACING_DIRECTION);
            wr8(fm, a6 + DIRECTION, 0);
        }
    } else {
        wr32(fm, a6 + SPR_X, x + r->d[5]);
        if (misc & ESTEPS_MISC_WALL_RIGHT) {
            esteps_bits8(fm, a6 + SPR_FACING, SPR_FACING_DIRECTION, 0);
            wr8(fm, a6 + DIRECTION, 1);
        }
    }
    zq_rts(r);
    return 0;
}
