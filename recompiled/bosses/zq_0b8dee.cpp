// Entry into the boss's walking state, then its first walking step; the step limit is left to the
// game's code on this path.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B8DEE(native_mem_t* fm, native_regs_t* r) {
    return boss_walk_enter(fm, r, BossWalk::limit_bails);
}
