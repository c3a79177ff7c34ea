// One climbing step of the boss: half a pixel up until level with the target, then walking again.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9028(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    r->a[1] = rd32(fm, GM_TARGET_ACTOR);
    if (!(get(fm, boss, SPR_STATUS) & BOSS_STATUS_CLIMB_STOP) && r->a[1] != GM_TARGET_NONE) {
        const uint32_t diff = (get(fm, r->a[1], SPR_Y_INT) - get(fm, boss, SPR_Y_INT)) & 0xFFFF;
        zq_set_low16(&r->d[0], diff);
        if (diff > BOSS_CLIMB_LEVEL) return boss_climb_up(fm, r);
    }
    return boss_walk_enter(fm, r, BossWalk::limit_turn_bail);
}
