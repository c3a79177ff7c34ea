// The large enemy's state 1, an invulnerable pause with a burst every fourth frame; at its end it
// starts the diagonal bounce from the quadrant its target lies in. Reached through the state
// dispatch only.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CCCBC(native_mem_t* fm, native_regs_t* r) {
    if (large_state_1(fm, r, false) < 0) return -1;
    zq_rts(r);
    return 0;
}
