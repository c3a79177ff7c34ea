// All six high-score entries into their display records.
#include "recompiled/hiscores/gm_hiscore.h"

namespace {
constexpr uint32_t ENTRY_RETURN = 0x0B66D0;
} // namespace

// Zq_0B66D8 takes the entry index from D6, which must survive each call. D7 is only kept in step:
// after six passes it stands at 0xFFFF and D6 at 6.
int32_t Zq_0B66C0(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[7], 5);
    zq_set_low16(&r->d[6], 0);
    for (uint32_t n = 0; n < GM_HISCORE_ENTRIES; n++) {
        r->a[0] = rd32(fm, GM_HISCORE_RECORDS + 4 * (r->d[6] & 0xFFFF));
        if (zq_call(fm, r, ENTRY_RETURN, Zq_0B66D8) < 0) return -1;
        zq_set_low16(&r->d[6], r->d[6] + 1);
        zq_set_low16(&r->d[7], r->d[7] - 1);
    }
    zq_rts(r);
    return 0;
}
