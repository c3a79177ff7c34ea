// The large enemy's state-0 sub-state 0, circling, with a burst at every three hit points lost and aimed
// shots when it is aggressive.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CC8C6(native_mem_t* fm, native_regs_t* r) {
    if (large_sub_state(fm, r, 0, LARGE_METHODS_SHOTS) < 0) return -1;
    zq_rts(r);
    return 0;
}
