// The large enemy's state-0 sub-state 3, bounce: at a wall it aims at the screen centre.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CCBBE(native_mem_t* fm, native_regs_t* r) {
    if (large_sub_state(fm, r, 3, LARGE_METHODS_BURST) < 0) return -1;
    zq_rts(r);
    return 0;
}
