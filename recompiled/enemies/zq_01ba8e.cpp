// Descent of a newly placed enemy (A6): one pixel a frame down to its rest y, where its state
// animation ends. D0.w is left holding the new y.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

int32_t Zq_01BA8E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    const uint32_t y = (get(fm, e, SPR_Y_INT) + 1) & 0xFFFF;
    set(fm, e, SPR_Y_INT, y);
    zq_set_low16(&r->d[0], y);
    const uint32_t rest = get(fm, e, GM_ESET_REST_Y);
    zq_cmp<16>(r, y, rest);
    if (zq_bge(r)) {
        set(fm, e, SPR_Y_INT, rest);
        set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) & ~GM_ESET_STATUS_STATE_ANIM);
    }
    zq_rts(r);
    return 0;
}
