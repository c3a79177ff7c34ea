// The large enemy's state 2, the diagonal bounce about the screen with bursts and aimed shots when
// no player is close. Reached through the state dispatch only.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CCD30(native_mem_t* fm, native_regs_t* r) {
    if (large_state_2(fm, r, LARGE_METHODS_SHOTS) < 0) return -1;
    zq_rts(r);
    return 0;
}
