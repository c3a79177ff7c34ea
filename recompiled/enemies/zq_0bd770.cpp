// Walk step of a walking enemy (A6): x moves by the speed in D5 in its walking direction, and the
// facing bit follows the direction.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD770(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = get(fm, a6, SPR_X);
    const uint32_t facing = get(fm, a6, SPR_FACING);
    if (get(fm, a6, WALK_DIRECTION) == 0) {
        set(fm, a6, SPR_X, x + r->d[5]);
        set(fm, a6, SPR_FACING, facing & ~uint32_t(SPR_FACING_DIRECTION));
    } else {
        set(fm, a6, SPR_X, x - r->d[5]);
        set(fm, a6, SPR_FACING, facing | SPR_FACING_DIRECTION);
    }
    zq_rts(r);
    return 0;
}
