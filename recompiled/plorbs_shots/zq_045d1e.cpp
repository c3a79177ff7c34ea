// Crowd guard: with 20 or more plorbs alive, the newest floating plorbs (those of the ring) that
// hold no enemy and have not started to burst are told to burst; the ring is emptied.
#include "recompiled/plorbs_shots/gm_plorb.h"

int32_t Zq_045D1E(native_mem_t* fm, native_regs_t* r) {
    if (rd16s(fm, GM_PLORB_LIVE_COUNT) >= PLORB_BURST_CROWD) {
        r->a[0] = GM_PLORB_RING;
        for (uint32_t s = 0; s < PLORB_RING_SLOTS; s++) {
            const uint32_t p = rd32(fm, r->a[0]);
            r->a[1] = p;
            if (p != 0 && (get(fm, p, SPR_FLAGS) & SPR_FLAG_LIVE) && get(fm, p, OBJ_HELD_ENEMY) == 0 &&
                get_signed(fm, p, OBJ_PLORB_STATE) < PLORB_BURST_REQUESTED)
                set(fm, p, OBJ_PLORB_STATE, PLORB_BURST_REQUESTED);
            wr32(fm, r->a[0], 0);
            r->a[0] += 4;
        }
        zq_set_low16(&r->d[0], 0xFFFF);
    }
    zq_rts(r);
    return 0;
}
