// Column solidity test: rates a segment of one stage-map column (n + 1 cells downward) by how many
// of its cells are solid, and whether a single solid cell joins a solid cell just outside it. The
// answer goes into the argument word; the caller removes the arguments.
#include "recompiled/mover_walls/gm_mover.h"

int32_t Zq_016510(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t SAVED = ZQ_D0 | ZQ_DN(5, 7) | ZQ_AN(0, 3);
    zq_save(fm, r, SAVED);
    const uint32_t n = a.w(4), first = a.l(6);
    const uint32_t last = first + GM_STAGE_MAP_ROW_BYTES * n;
    // n is a word, so a segment is at most 65,536 cells: the loop is bounded by the argument.
    uint32_t solid = 0, last_solid = 0;
    for (uint32_t i = 0; i <= n; i++) {
        const uint32_t at = first + GM_STAGE_MAP_ROW_BYTES * i;
        if (rd8(fm, at) == 0) {
            solid++;
            last_solid = at;
        }
    }
    uint32_t rating;
    if (solid == n + 1) {
        rating = GM_MOVER_COLUMN_SOLID;
    } else if (solid >= 2) {
        rating = GM_MOVER_COLUMN_SEVERAL;
    } else if (solid == 0) {
        rating = GM_MOVER_COLUMN_OPEN;
    } else {
        // One solid cell: it counts as part of a wall when the cell beyond it outside the segment
        // is solid too, but only where that cell is still inside the map.
        rating = GM_MOVER_COLUMN_ONE;
        if (last_solid == first) {
            if (first >= GM_MOVER_MAP_ROW1 && rd8(fm, first - GM_STAGE_MAP_ROW_BYTES) == 0)
                rating = GM_MOVER_COLUMN_JOINED;
        } else if (last < GM_MOVER_MAP_ROW25 && rd8(fm, last + GM_STAGE_MAP_ROW_BYTES) == 0) {
            rating = GM_MOVER_COLUMN_JOINED;
        }
    }
    zq_restore(fm, r, SAVED);
    a.set_w(4, rating);
    zq_rts(r);
    return 0;
}
