// The charging walker's hit reaction: a hit cancels a pending hop, and once per frame in the first
// two charge phases shortens the phase and restarts its animation.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9EF8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, CWALK_HOP_REQUEST, 0);
    if (get(fm, a6, CWALK_MOTION) == CWALK_MOTION_CHARGE && get(fm, a6, CWALK_PHASE) != CWALK_PHASE_LAST &&
        !(get(fm, a6, CWALK_PHASE_FLAGS) & CWALK_PHASE_HIT)) {
        cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, CWALK_PHASE_HIT | CWALK_PHASE_START_ANIM, 0);
        set(fm, a6, CWALK_PHASE_TIMER, get(fm, a6, CWALK_PHASE_TIMER) - CWALK_HIT_TIMER_CUT);
        r->d[0] = get(fm, a6, CWALK_PHASE);
        esteps_start_anim(fm, a6, rd32(fm, GM_CWALK_ROM_PHASE_SCRIPTS + 4 * r->d[0]));
    }
    zq_rts(r);
    return 0;
}
