// Face the target x: the record (A6) is drawn mirrored when its target lies to the right of it and
// plain when it lies to the left; at the same x it keeps its facing. D0 is left holding x.
#include "recompiled/zq.h"

int32_t Zq_01D31A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = get(fm, a6, SPR_X), target = get(fm, a6, ACT_TARGET_POS_X);
    r->d[0] = x;
    zq_cmp<32>(r, x, target);
    if (x != target) {
        const uint32_t flags = get(fm, a6, SPR_FLAGS);
        zq_cc_bit(r, (flags & SPR_FLAG_DRAWN_MIRRORED) != 0);
        const bool right = static_cast<int32_t>(x) < static_cast<int32_t>(target);
        set(fm, a6, SPR_FLAGS,
            right ? (flags | SPR_FLAG_DRAWN_MIRRORED) : (flags & ~SPR_FLAG_DRAWN_MIRRORED));
    }
    zq_rts(r);
    return 0;
}
