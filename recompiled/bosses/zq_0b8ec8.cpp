// Movement set-up of the boss: the pattern of its set and mode, the facing of its direction and the
// velocity of the set's speed along it.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B8EC8(native_mem_t* fm, native_regs_t* r) {
    if (boss_movement_setup(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
