// Copies one counted list of 10-byte records (a word and two longs): the count word n, then
// n + 1 records. Stack: destination, source.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0039EA(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0 | ZQ_A0 | ZQ_A1);
    const uint32_t dst = a.l(4), src = a.l(8);
    const uint32_t n = rd16(fm, src);
    wr16(fm, dst, n);
    for (uint32_t i = 0; i <= n; i++) {
        const uint32_t from = src + 2 + 10 * i, to = dst + 2 + 10 * i;
        wr16(fm, to, rd16(fm, from));
        wr32(fm, to + 2, rd32(fm, from + 2));
        wr32(fm, to + 6, rd32(fm, from + 6));
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_A0 | ZQ_A1);
    zq_rts(r);
    return 0;
}
