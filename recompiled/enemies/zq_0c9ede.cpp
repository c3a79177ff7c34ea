// Walk step of the second group of kinds: one step by D5 in the walking direction, the drawn
// mirroring following the facing.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0C9EDE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const bool left = get(fm, a6, ESTEPS_GROUP_B.direction) != 0;
    const uint32_t x = get(fm, a6, SPR_X);
    set(fm, a6, SPR_X, left ? x - r->d[5] : x + r->d[5]);
    esteps_bits8(fm, a6, SPR_FLAGS, left ? SPR_FLAG_DRAWN_MIRRORED : 0, left ? 0 : SPR_FLAG_DRAWN_MIRRORED);
    esteps_bits8(fm, a6, SPR_FACING, left ? SPR_FACING_DIRECTION : 0, left ? 0 : SPR_FACING_DIRECTION);
    zq_rts(r);
    return 0;
}
