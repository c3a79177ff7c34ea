// Class speed of a walking enemy (A6): its class in D0's low word, the walking speed in D5.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD762(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    zq_set_low16(&r->d[0], get(fm, a6, ACT_CLASS));
    r->d[5] = walk_speed(fm, a6);
    zq_rts(r);
    return 0;
}
