// The large enemy's state 0: one step of its sub-state (circle, burst, re-aim, bounce to the
// centre, settle), then the pause once it has lost half its hit points near the middle.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CC808(native_mem_t* fm, native_regs_t* r) {
    if (large_state_0(fm, r, LARGE_METHODS_STATE_0) < 0) return -1;
    zq_rts(r);
    return 0;
}
