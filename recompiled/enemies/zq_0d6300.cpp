// The chaser's walk step: one step by D5 in its walking direction, facing that way.
#include "recompiled/enemies/gm_chaser.h"

int32_t Zq_0D6300(native_mem_t* fm, native_regs_t* r) {
    esteps_walk(fm, r, r->a[6], get(fm, r->a[6], CHASER_DIRECTION) != 0);
    zq_rts(r);
    return 0;
}
