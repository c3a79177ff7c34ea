// Walk step of a walking enemy (A6): x moves by the speed in D5 in its walking direction, and the
// facing bit follows the direction.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD770(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = rd32(fm, a6 + SPR_X);
    const uint32_t facing = rd8(fm, a6 + SPR_FACING);
    if (rd8(fm, a6 + WALK_DIRECTION) == 0) {
        wr32(fm, a6 + SPR_X, x + r->d[5]);
        wr8(fm, a6 + SPR_FACING, facing & ~uint32_t(SPR_FACING_DIRECTION));
    } else {
        wr32(fm, a6 + SPR_X, x - r->d[5]);
        wr8(fm, a6 + SPR_FACING, facing | SPR_FACING_DIRECTION);
    }
    zq_rts(r);
    return 0;
}
