// Horizontal stop at wall faces, deferred: when the leading edge enters a new column that holds the
// face of a wall (a solid cell whose neighbour on the record's side is open), the stopping integer
// x goes to mover_stop_x for the mover's apply step. The outermost map columns have no neighbour
// inside the map, so any solid cell there stops the record at the border.
#include "recompiled/mover_walls/gm_mover.h"

int32_t Zq_015FD4(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x < v.px) {
        const int32_t edge = mover_w(v.xi + v.left), column = edge >> 3;
        if (column != mover_cell8(v.pxi + v.left)) {
            bool stops = true;
            int32_t stop = 0;
            if (edge < GM_MOVER_LEFT_LIMIT) {
                stop = GM_MOVER_LEFT_LIMIT;
            } else if (column == GM_MOVER_LAST_COLUMN) {
                stops = mover_solid_down(fm, column, mover_top_row(v), mover_bottom_row(v));
                stop = GM_MOVER_RIGHT_BORDER;
            } else {
                stops = mover_face_down(fm, column, mover_top_row(v), mover_bottom_row(v), 1);
                stop = 8 * column + 8;
            }
            if (stops) {
                wr16(fm, GM_MOVER_STOP_X, static_cast<uint32_t>(stop - v.left));
                mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_LEFT | SPR_MISC_STOPPED_H);
            }
        }
    } else if (v.x > v.px) {
        const int32_t edge = mover_w(v.xi + v.right), column = edge >> 3;
        if (column != mover_cell8(v.pxi + v.right)) {
            bool stops = true;
            int32_t stop = 0;
            if (edge >= GM_MOVER_RIGHT_BORDER) {
                stop = GM_MOVER_RIGHT_LIMIT;
            } else if (column == GM_MOVER_FIRST_COLUMN) {
                stops = mover_solid_down(fm, column, mover_top_row(v), mover_bottom_row(v));
                stop = GM_MOVER_LEFT_LIMIT - 1;
            } else {
                stops = mover_face_down(fm, column, mover_top_row(v), mover_bottom_row(v), -1);
                stop = 8 * column - 1;
            }
            if (stops) {
                wr16(fm, GM_MOVER_STOP_X, static_cast<uint32_t>(stop - v.right));
                mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_RIGHT | SPR_MISC_STOPPED_H);
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
