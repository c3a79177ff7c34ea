// Walk step of the first group of kinds: one step by D5 in the walking direction, unless aiming.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0C238E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, ESTEPS_GROUP_A.aim) == 0)
        esteps_walk(fm, r, a6, get(fm, a6, ESTEPS_GROUP_A.direction) != 0);
    zq_rts(r);
    return 0;
}
