// Turn at walls of a walking enemy (A6): on a wall contact it steps back by the speed in D5 and
// turns; without one it does nothing.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD7DA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t misc = get(fm, a6, SPR_MISC);
    const uint32_t x = get(fm, a6, SPR_X);
    if (misc & WALK_MISC_WALL_RIGHT) {
        set(fm, a6, SPR_X, x - r->d[5]);
        walk_turn(fm, a6);
    } else if (misc & WALK_MISC_WALL_LEFT) {
        set(fm, a6, SPR_X, x + r->d[5]);
        walk_turn(fm, a6);
    }
    zq_rts(r);
    return 0;
}
