// Sum of two records' position words: the record at the frame's +8 and the one at its -10.
#include "recompiled/zq.h"

int32_t Zq_0EC830(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a = rd32(fm, r->a[6] + 8), b = rd32(fm, r->a[6] - 10);
    zq_set_low16(&r->d[0], rd16(fm, a + 8) + rd16(fm, b + 8));
    zq_set_low16(&r->d[1], zq_add<16>(r, rd16(fm, a + 10), rd16(fm, b + 10)));
    zq_rts(r);
    return 0;
}
