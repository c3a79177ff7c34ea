// Service svc_random: random_state times 5, wrapping at 32 bits.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

// Advances the shared state and returns the new value through the caller's saved D0 slot, leaving
// the old state in D1.
int32_t Zq_0E9B1E(native_mem_t* fm, native_regs_t* r) {
    r->d[1] = rd32(fm, GM_RANDOM_STATE);
    const uint32_t next = r->d[1] * 5u;
    wr32(fm, GM_RANDOM_STATE, next);
    wr32(fm, r->a[6] + ALINE_SAVED_D0, next);
    r->d[0] = next;
    zq_rts(r);
    return 0;
}
