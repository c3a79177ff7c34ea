// Rank counter cleared.
#include "recompiled/zq.h"

// Zeroes the rank counter, so Zq_0B2B60 next adds its table's first entry.
int32_t Zq_0B2B46(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_RANK_COUNTER, 0);
    zq_rts(r);
    return 0;
}
