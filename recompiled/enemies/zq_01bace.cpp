// End of a caught or stopped state (A6 = the enemy): once the plorb lets go, the enemy restarts
// as its kind, or stops where it is while the freeze runs. A0 is left holding the behaviour table
// after a restart.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr eset_restart_returns_t RESTART = {0x01BB04, 0x01BB12, 0x01BB22};
} // namespace

int32_t Zq_01BACE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    if (get(fm, e, SPR_MISC) & GM_ESET_MISC_HELD) {
        zq_rts(r);
        return 0;
    }
    set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) & ~GM_ESET_STATUS_STATE_ANIM);
    if (rd16(fm, GM_FREEZE_TIMER) != 0) {
        set(fm, e, ACT_HIT_KIND, GM_ESET_HIT_FROZEN);
        if (bhv_set_behaviour(fm, r, GM_ESET_FROZEN_RETURN, e, 0) < 0) return -1;
    } else if (eset_restart(fm, r, RESTART, false) < 0) {
        return -1;
    }
    zq_rts(r);
    return 0;
}
