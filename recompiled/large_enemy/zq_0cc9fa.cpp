// The large enemy's state-0 sub-state 1, burst: shots every 16 frames, then an aim at the target.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CC9FA(native_mem_t* fm, native_regs_t* r) {
    if (large_sub_state(fm, r, 1, LARGE_METHODS_BURST) < 0) return -1;
    zq_rts(r);
    return 0;
}
