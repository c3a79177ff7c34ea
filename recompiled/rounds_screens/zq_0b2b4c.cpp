// Rank counter counted up, to at most 31.
#include "recompiled/rounds_screens/gm_rank.h"
#include "recompiled/zq.h"

int32_t Zq_0B2B4C(native_mem_t* fm, native_regs_t* r) {
    uint32_t v = (rd16(fm, GM_RANK_COUNTER) + 1) & 0xFFFF;
    if (static_cast<int16_t>(v) >= 32) v = GM_RANK_COUNTER_TOP;
    wr16(fm, GM_RANK_COUNTER, v);
    zq_rts(r);
    return 0;
}
