// Start of the boss's jump: 2 pixels a frame upward, then the first fall step.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t JUMP_SPEED = 0xFFFE0000; // -2.0
} // namespace

int32_t Zq_0B946E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_JUMP_NEXT);
    wr8(fm, boss + SPR_STATUS, rd8(fm, boss + SPR_STATUS) | BOSS_STATUS_JUMPING);
    boss_pattern(fm, boss, BOSS_SCRIPT_JUMP);
    wr16(fm, boss + BOSS_VX, rd16(fm, boss + SPR_Y_INT));
    wr32(fm, boss + BOSS_VY, JUMP_SPEED);
    wr32(fm, r->a[4], BOSS_STATE_JUMP_FALL);
    if (boss_frame(fm, r, BOSS_JUMP_FRAME_RETURN, BossFrame::own_bookkeeping) < 0) return -1;
    boss_gravity(fm, boss + BOSS_VY);
    wr32(fm, boss + SPR_Y, rd32(fm, boss + SPR_Y) + rd32(fm, boss + BOSS_VY));
    const uint32_t y = rd16(fm, boss + SPR_Y_INT);
    zq_set_low16(&r->d[0], y);
    // Landing on the first step is the fall state's own work.
    if (static_cast<int16_t>(y) > static_cast<int16_t>(rd16(fm, boss + BOSS_VX))) return -1;
    zq_rts(r);
    return 0;
}
