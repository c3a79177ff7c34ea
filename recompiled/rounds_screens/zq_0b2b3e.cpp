// Rank counter set to its start value.
#include "recompiled/rounds_screens/gm_rank.h"
#include "recompiled/zq.h"

int32_t Zq_0B2B3E(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_RANK_COUNTER, GM_RANK_START_COUNTER);
    zq_rts(r);
    return 0;
}
