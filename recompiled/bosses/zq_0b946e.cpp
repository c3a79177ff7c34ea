// Start of the boss's jump: 2 pixels a frame upward, then the first fall step.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t JUMP_SPEED = 0xFFFE0000; // -2.0
} // namespace

int32_t Zq_0B946E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_JUMP_NEXT);
    set(fm, boss, SPR_STATUS, get(fm, boss, SPR_STATUS) | BOSS_STATUS_JUMPING);
    boss_pattern(fm, boss, BOSS_SCRIPT_JUMP);
    set(fm, boss, BOSS_FLOOR_Y, get(fm, boss, SPR_Y_INT));
    set(fm, boss, BOSS_VY, JUMP_SPEED);
    wr32(fm, r->a[4], BOSS_STATE_JUMP_FALL);
    if (boss_frame(fm, r, BOSS_JUMP_FRAME_RETURN, BossFrame::own_bookkeeping) < 0) return -1;
    boss_gravity(fm, boss, BOSS_VY);
    set(fm, boss, SPR_Y, get(fm, boss, SPR_Y) + get(fm, boss, BOSS_VY));
    const uint32_t y = get(fm, boss, SPR_Y_INT);
    zq_set_low16(&r->d[0], y);
    // Landing on the first step is the fall state's own work.
    if (static_cast<int16_t>(y) > static_cast<int16_t>(get(fm, boss, BOSS_FLOOR_Y))) return -1;
    zq_rts(r);
    return 0;
}
