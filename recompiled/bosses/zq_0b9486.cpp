// Per-frame work of the boss: target bookkeeping, the hit-point bar, the colour flash and the hits,
// which lower the hit points and mark the phases of the fight.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9486(native_mem_t* fm, native_regs_t* r) {
    return boss_frame_body(fm, r, BossFrame::handles_hits);
}
