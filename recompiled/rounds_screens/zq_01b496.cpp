// Playfield row writer, backwards: D3.w + 1 cells ending at A2, the first tile word in the last
// cell, so a tile map comes out mirrored.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

int32_t Zq_01B496(native_mem_t* fm, native_regs_t* r) {
    const uint32_t attribute = r->d[0] & 0xFFFF;
    for (;;) {
        wr16(fm, r->a[2] - 2, rd16(fm, r->a[0]));
        r->a[0] += 2;
        r->a[2] -= PF_CELL_BYTES;
        wr16(fm, r->a[2], attribute);
        zq_tst<16>(r, attribute);
        if (!zq_dbf(&r->d[3])) break;
    }
    zq_rts(r);
    return 0;
}
