// The chaser's level test: level with its target marks it so; any height difference clears the
// chase flags.
#include "recompiled/enemies/gm_chaser.h"

int32_t Zq_0D631E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, ACT_TARGET);
    const uint32_t d = (get(fm, r->a[0], SPR_Y_INT) - get(fm, a6, SPR_Y_INT)) & 0xFFFF;
    zq_set_low16(&r->d[0], d);
    if (d == 0) {
        set(fm, a6, CHASER_LEVEL, 1);
    } else {
        set(fm, a6, CHASER_LEVEL, 0);
        set(fm, a6, CHASER_FLAG_B, 0);
        set(fm, a6, CHASER_FLAG_A, 0);
    }
    zq_rts(r);
    return 0;
}
