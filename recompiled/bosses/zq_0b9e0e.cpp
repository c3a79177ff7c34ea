// Burst of eight effects around the boss.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9E0E(native_mem_t* fm, native_regs_t* r) {
    if (boss_burst(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
