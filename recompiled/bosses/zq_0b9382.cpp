// The landing shake of the boss; at its end the scroll is put back and, once a player can be aimed
// at again, the burst and the state that follows the attack. Otherwise the wait pattern starts.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t FRAME_RETURN = 0x0B9386;
constexpr uint32_t WAIT_FRAME_RETURN = 0x0B9230;

// The burst, this file's own copy, and the state after the attack.
int32_t h_0B9E0E(native_mem_t* fm, native_regs_t* r) {
    return boss_burst(fm, r);
}
int32_t resume(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_BOSS_COLOUR, rd8(fm, GM_BOSS_SAVED_COLOUR));
    zq_push32(fm, r, BOSS_BURST_RETURN);
    if (h_0B9E0E(fm, r) < 0) return -1;
    zq_rts(r);
    wr32(fm, r->a[4], rd32(fm, GM_BOSS_NEXT_STATE));
    return 0;
}
} // namespace

int32_t Zq_0B9382(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    if (boss_frame(fm, r, FRAME_RETURN, BossFrame::copy) < 0) return -1;
    if (boss_count_down(fm, boss, BOSS_COUNTER)) {
        boss_shake(fm, boss);
        zq_rts(r);
        return 0;
    }
    wr16(fm, GM_BOSS_SHAKE_SCROLL, rd16(fm, GM_BOSS_SCROLL_SAVE));
    if (boss_search_player(fm, r)) {
        if (resume(fm, r) < 0) return -1;
        zq_rts(r);
        return 0;
    }
    boss_pattern(fm, boss, BOSS_SCRIPT_WAIT);
    wr32(fm, r->a[4], BOSS_STATE_WAIT);
    // The waiting state's first frame.
    if (boss_search_player(fm, r)) {
        wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER);
        if (resume(fm, r) < 0) return -1;
        zq_rts(r);
        return 0;
    }
    if (boss_frame(fm, r, WAIT_FRAME_RETURN, BossFrame::copy) < 0) return -1;
    const uint32_t status = get(fm, boss, SPR_STATUS);
    set(fm, boss, SPR_STATUS, status & ~uint32_t(SPR_STATUS_SCRIPT_END));
    if ((status & SPR_STATUS_SCRIPT_END) && resume(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
