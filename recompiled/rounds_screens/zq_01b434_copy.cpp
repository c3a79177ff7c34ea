// Tile-map copy: a ROM tile map into playfield cells, row by row, forwards or mirrored by the
// attribute; a null map clears 8 KB from the destination instead. Every register is kept.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t ROW_RETURN = 0x01B470;
constexpr uint16_t KEPT = ZQ_DN(0, 3) | ZQ_AN(0, 3);
} // namespace

int32_t Zq_01B434_copy(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t destination = a.l(4), attribute = a.w(8), source = a.l(10);
    zq_save(fm, r, KEPT);
    if (source == 0) {
        pf_clear(fm, destination, PF_MAP_CLEAR_BYTES);
    } else {
        const uint32_t w = rd8(fm, source), h = rd8(fm, source + 1);
        r->a[0] = source + PF_MAP_TILES;
        r->d[1] = w;
        r->d[2] = h;
        zq_set_low16(&r->d[0], attribute + PF_ATTRIBUTE_BIAS);
        const bool mirrored = (r->d[0] & PF_ATTRIBUTE_MIRRORED) != 0;
        // Mirrored rows are written from their right end down to the row's first cell.
        uint32_t row = mirrored ? destination + PF_CELL_BYTES * w + PF_CELL_BYTES : destination;
        for (uint32_t y = 0; y <= h; y++, row += PF_ROW_BYTES) {
            r->a[2] = row;
            zq_set_low16(&r->d[3], w);
            if (zq_call(fm, r, ROW_RETURN, mirrored ? Zq_01B496 : Zq_01B48C) < 0) return -1;
        }
    }
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
