// The boss's fall under gravity, and the landing: its sound, the shake count and the first shake.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9310(native_mem_t* fm, native_regs_t* r) {
    return boss_fall_step(fm, r, BossFrame::copy);
}
