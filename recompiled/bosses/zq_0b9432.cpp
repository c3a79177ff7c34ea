// One fall step of the boss's jump; below its starting height it lands and starts the volley state.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9432(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    if (boss_frame(fm, r, BOSS_JUMP_FRAME_RETURN, BossFrame::copy) < 0) return -1;
    boss_gravity(fm, boss, BOSS_VY);
    set(fm, boss, SPR_Y, get(fm, boss, SPR_Y) + get(fm, boss, BOSS_VY));
    const uint32_t y = get(fm, boss, SPR_Y_INT);
    zq_set_low16(&r->d[0], y);
    if (static_cast<int16_t>(y) > static_cast<int16_t>(get(fm, boss, BOSS_FLOOR_Y))) {
        wr32(fm, GM_BOSS_SHOT_VY, BOSS_VOLLEY_VY);
        set(fm, boss, SPR_STATUS, get(fm, boss, SPR_STATUS) & ~uint32_t(BOSS_STATUS_JUMPING));
        wr16(fm, GM_BOSS_WORD_EE34, 0);
        boss_pattern(fm, boss, BOSS_SCRIPT_VOLLEY);
        set(fm, boss, BOSS_COUNTER, BOSS_VOLLEY_FRAMES);
        wr32(fm, r->a[4], BOSS_STATE_VOLLEY);
        // The volley state's first frame, without its firing step.
        if (boss_search_player(fm, r)) {
            wr32(fm, r->a[4], rd32(fm, GM_BOSS_NEXT_STATE));
        } else {
            if ((get(fm, boss, BOSS_COUNTER) & BOSS_VOLLEY_PERIOD_MASK) == 0) return -1;
            (void)boss_count_down(fm, boss, BOSS_COUNTER);
            if (boss_frame(fm, r, BOSS_VOLLEY_FRAME_RETURN, BossFrame::copy) < 0) return -1;
        }
    }
    zq_rts(r);
    return 0;
}
