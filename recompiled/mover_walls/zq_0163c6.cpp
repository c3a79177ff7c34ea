// Horizontal wall stop applied at once: when the leading edge of the box enters a new column, the
// border or the first solid cell of that column (over the box's rows) stops it at the column's
// side. An object that stays inside a walled column is not pushed out.
#include "recompiled/mover_walls/gm_mover.h"

int32_t Zq_0163C6(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x < v.px) {
        const int32_t edge = mover_w(v.xi + v.left), column = edge >> 3;
        if (column != mover_cell8(v.pxi + v.left)) {
            if (edge < GM_MOVER_LEFT_LIMIT) {
                mover_stop_left(fm, v.rec, GM_MOVER_LEFT_LIMIT - v.left);
            } else if (mover_solid_down(fm, column, mover_top_row(v), mover_bottom_row(v))) {
                mover_stop_left(fm, v.rec, 8 * column + 8 - v.left);
            }
        }
    } else if (v.x > v.px) {
        const int32_t edge = mover_w(v.xi + v.right), column = edge >> 3;
        if (column != mover_cell8(v.pxi + v.right)) {
            if (edge >= GM_MOVER_RIGHT_BORDER) {
                mover_stop_right(fm, v.rec, GM_MOVER_RIGHT_LIMIT - v.right);
            } else if (mover_solid_down(fm, column, mover_top_row(v), mover_bottom_row(v))) {
                mover_stop_right(fm, v.rec, 8 * column - 1 - v.right);
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
