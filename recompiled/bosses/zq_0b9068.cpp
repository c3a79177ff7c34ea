// Start of the boss's drop: the drop pattern, colour 104 and 29 frames of hovering.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t FRAME_RETURN = 0x0B92FE;
constexpr uint32_t HOVER_FRAMES = 29;
} // namespace

int32_t Zq_0B9068(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER);
    boss_pattern(fm, boss, BOSS_SCRIPT_DROP);
    wr8(fm, GM_BOSS_SAVED_COLOUR, rd8(fm, GM_BOSS_COLOUR));
    wr8(fm, GM_BOSS_COLOUR, BOSS_COLOUR_DROP);
    set(fm, boss, BOSS_COUNTER, HOVER_FRAMES);
    wr32(fm, r->a[4], BOSS_STATE_HOVER);
    if (boss_frame(fm, r, FRAME_RETURN, BossFrame::copy) < 0) return -1;
    if (!boss_count_down(fm, boss, BOSS_COUNTER)) return -1;
    zq_rts(r);
    return 0;
}
