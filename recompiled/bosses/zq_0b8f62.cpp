// One walking step of the boss: the drop attack when the target passes below, a turn request, the x
// step, and at the step limit the climb or the aim.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B8F62(native_mem_t* fm, native_regs_t* r) {
    return boss_walk_step(fm, r, BossWalk::full);
}
