// Playfield row writer, forwards: D3.w + 1 cells from A2, each the attribute in D0.w and the next
// tile word from A0.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

int32_t Zq_01B48C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t attribute = r->d[0] & 0xFFFF;
    for (;;) {
        wr16(fm, r->a[2], attribute);
        const uint32_t tile = rd16(fm, r->a[0]);
        wr16(fm, r->a[2] + 2, tile);
        zq_tst<16>(r, tile);
        r->a[0] += 2;
        r->a[2] += PF_CELL_BYTES;
        if (!zq_dbf(&r->d[3])) break;
    }
    zq_rts(r);
    return 0;
}
