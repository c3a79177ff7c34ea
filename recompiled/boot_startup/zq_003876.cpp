// Copies the counted record lists that the ROM copy list names, one pair at a time.
#include "recompiled/boot_startup/gm_startup.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x00388A;
// The copy list names a handful of lists; a walk this long has run past its end marker.
constexpr int COPY_LIST_LIMIT = 256;
} // namespace

int32_t Zq_003876(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_D1 | ZQ_A0);
    for (int n = 0;; n++) {
        if (n == COPY_LIST_LIMIT) return -1;
        const uint32_t src = rd32(fm, GS_COPY_LIST + 8 * n);
        if (src == 0) break;
        zq_push32(fm, r, src);
        zq_push32(fm, r, rd32(fm, GS_COPY_LIST + 8 * n + 4));
        if (zq_call(fm, r, COPY_RETURN, Zq_0039EA) < 0) return -1;
        r->a[7] += 8;
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1 | ZQ_A0);
    zq_rts(r);
    return 0;
}
