// The next plorb depth for the object at A6: the counter steps down by 4 from 1152 and starts
// again after 900, so newer plorbs are drawn over older ones.
#include "recompiled/plorbs_shots/gm_plorb.h"

int32_t Zq_044D7C(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0);
    const uint32_t next = rd16(fm, PLORB_DEPTH_NEXT);
    set(fm, r->a[6], SPR_DEPTH, next);
    const bool wrap = static_cast<int16_t>(next) < PLORB_DEPTH_LAST;
    wr16(fm, PLORB_DEPTH_NEXT, wrap ? PLORB_DEPTH_FIRST : next - PLORB_DEPTH_STEP);
    zq_restore(fm, r, ZQ_D0);
    zq_rts(r);
    return 0;
}
