// Redraws only the name of entry D6.w, while it is being entered. The colour index is masked with
// 7 here, not 15 as in the full drawing: colours 8-15 redraw their names in the colour of index - 8.
#include "recompiled/hiscores/gm_hiscore.h"

namespace {
constexpr uint32_t NAME_RETURN = 0x0B62D0;
} // namespace

int32_t Zq_0B62B0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t k = r->d[6];
    r->a[0] = rd32(fm, hiscore_index(GM_HISCORE_RECORDS, k, 4));
    r->a[2] = hiscore_index(GM_HISCORE_NAME, k, 8);
    r->d[0] = rd32(fm, hiscore_index(GM_HISCORE_SCORE, k, 4));
    zq_set_low16(&r->d[1], rd8(fm, hiscore_index(GM_HISCORE_COLOUR, k, 1)) & 7);
    if (zq_call(fm, r, NAME_RETURN, Zq_0B67D0_draw) < 0) return -1;
    zq_rts(r);
    return 0;
}
