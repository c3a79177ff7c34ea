// The boss hovering before its drop; the frame that finds the count 0 starts the fall.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t FRAME_RETURN = 0x0B92FE;
} // namespace

int32_t Zq_0B92FA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    if (zq_call(fm, r, FRAME_RETURN, Zq_0B9486) < 0) return -1;
    if (boss_count_down(fm, boss, BOSS_COUNTER)) {
        zq_rts(r);
        return 0;
    }
    set(fm, boss, BOSS_VY, 0);
    wr32(fm, r->a[4], BOSS_STATE_FALL);
    return boss_fall_step(fm, r, BossFrame::handles_hits);
}
