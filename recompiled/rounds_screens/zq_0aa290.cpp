// Side marker: player n's marker bit set and its pending bit cleared in the round end bits.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_0AA290(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t n = a.w(4) & 1;
    const uint32_t bits = rd8(fm, GM_ROUND_END_BITS);
    wr8(fm, GM_ROUND_END_BITS, (bits | (1u << (6 + n))) & ~(1u << (4 + n)));
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    zq_rts(r);
    return 0;
}
