// The large enemy's state-0 sub-state 2, re-aim at a wall: to the centre with one player, at the other player
// with two.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CCAA8(native_mem_t* fm, native_regs_t* r) {
    if (large_sub_state(fm, r, 2, LARGE_METHODS_BURST) < 0) return -1;
    zq_rts(r);
    return 0;
}
