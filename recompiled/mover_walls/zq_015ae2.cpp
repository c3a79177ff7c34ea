// Movement kind of walking along ledges: a horizontal test that stops the record at a walled column
// (any solid cell in the rows of its box), then a landing test that lands only where no solid cell
// of the row under the box has another solid cell on top of it.
#include "recompiled/mover_walls/gm_mover.h"

namespace {

constexpr uint32_t HORIZONTAL_RETURN = 0x015AE6;
constexpr uint32_t LEDGE_RETURN = 0x015AEA;
constexpr uint32_t COLUMN_TEST_RETURN = 0x015DB2;
// The horizontal test rates only boxes reaching below this row.
constexpr int32_t HORIZONTAL_FIRST_ROW = 4;

int32_t horizontal(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x != v.px) {
        const bool left = v.x < v.px;
        const int32_t offset = left ? v.left : v.right;
        const int32_t column = mover_cell8(v.xi + offset);
        if (mover_column_inside(fm, v, column)) {
            int32_t top = mover_cell8(v.yi + v.top);
            int32_t bottom = mover_cell8(v.yi + v.bottom);
            if (top >= HORIZONTAL_FIRST_ROW && bottom >= HORIZONTAL_FIRST_ROW) {
                if (top > GM_MOVER_LAST_ROW) top = GM_MOVER_LAST_ROW;
                if (bottom > GM_MOVER_LAST_ROW) bottom = GM_MOVER_LAST_ROW;
                // The registers the column test is given come back with this test's own restore.
                const int32_t rating =
                    mover_rate_column(fm, r, v, left, column, top, bottom, COLUMN_TEST_RETURN);
                if (rating < 0) return -1;
                if (static_cast<uint32_t>(rating) != GM_MOVER_COLUMN_OPEN) {
                    if (column != mover_cell8(v.pxi + offset)) {
                        if (left) {
                            mover_stop_left(fm, v.rec, 8 * column + 8 - v.left);
                        } else {
                            mover_stop_right(fm, v.rec, 8 * column - 1 - v.right);
                        }
                    } else {
                        set(fm, v.rec, SPR_X, static_cast<uint32_t>(v.px));
                    }
                }
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}

// A1 is left where the scan ended: at the cell above the column that ended it, or one past the
// last cell above the row after a full scan.
int32_t ledge_landing(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    const int32_t row = mover_floor_row(v);
    int32_t first = 0, last = 0;
    if (row != mover_prev_floor_row(v) && row >= 4 && row <= GM_MOVER_LAST_ROW &&
        mover_landing_columns(v, &first, &last)) {
        const uint32_t start = mover_cell(row, first), n = mover_span(first, last);
        bool may_land = false, blocked = false;
        uint32_t i = 0;
        for (; i < n; i++) {
            const uint32_t at = start + i;
            if (rd8(fm, at) != 0) continue;
            if (rd8(fm, at - GM_STAGE_MAP_ROW_BYTES) != 0) {
                may_land = true;
            } else {
                blocked = true;
                break;
            }
        }
        r->a[1] = start - GM_STAGE_MAP_ROW_BYTES + i;
        if (!blocked && may_land) {
            set(fm, v.rec, SPR_Y_INT, static_cast<uint32_t>(8 * row - 3 - v.bottom));
            mover_or_status(fm, v.rec, SPR_STATUS_LANDED);
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}

} // namespace

int32_t Zq_015AE2(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, HORIZONTAL_RETURN, horizontal) < 0) return -1;
    if (zq_call(fm, r, LEDGE_RETURN, ledge_landing) < 0) return -1;
    zq_rts(r);
    return 0;
}
