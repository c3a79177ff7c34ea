// Set-up of a plorb created floating: the caller's colour index and drift value, the float time,
// and a place in the ring of newest floating plorbs (its slot in D0).
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {
// The creation routine's parameter words, seen from this routine's entry A7.
constexpr int32_t ARG_COLOUR = 66;
constexpr int32_t ARG_DRIFT = 68;
} // namespace

int32_t Zq_042DB6(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t p = r->a[6], i = plorb_index(r);
    set(fm, p, SPR_STATUS, get(fm, p, SPR_STATUS) | SPR_STATUS_NO_MOVE_TEST);
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) | PLORB_MISC_FLOATING);
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_FLOATING);
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLOATING);
    set(fm, p, SPR_COLOUR, rd8(fm, PLORB_ROM_COLOUR + a.w(ARG_COLOUR)));
    wr16(fm, plorb_timer(i), rd16(fm, PLORB_FLOAT_TIME));
    set(fm, p, OBJ_DRIFT_BITS, a.w(ARG_DRIFT) & 0xFF);
    const uint32_t index = rd16(fm, GM_PLORB_RING_INDEX);
    const uint32_t slot = index % PLORB_RING_SLOTS;
    wr32(fm, GM_PLORB_RING + 4 * slot, p);
    wr16(fm, GM_PLORB_RING_INDEX, index + 1);
    r->d[0] = slot;
    r->d[2] = 0;
    zq_rts(r);
    return 0;
}
