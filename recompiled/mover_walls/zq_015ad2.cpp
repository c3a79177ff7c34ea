// Movement kind of landing and walking: the landing test, then a wall test at the box's bottom row
// that stops the leading edge at the side of a solid cell (or at the screen borders).
#include "recompiled/mover_walls/gm_mover.h"

namespace {

constexpr uint32_t LANDING_RETURN = 0x015AD6;
constexpr uint32_t WALL_RETURN = 0x015ADA;
// The wall test looks at the bottom row only while it lies in these pixels.
constexpr int32_t BOTTOM_ROW_FIRST = 24;
constexpr int32_t BOTTOM_ROW_LAST = 223;

int32_t bottom_row_wall(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7);
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x != v.px) {
        const bool left = v.x < v.px;
        const int32_t edge = mover_w(v.xi + (left ? v.left : v.right));
        if (edge >= GM_MOVER_RIGHT_BORDER) {
            mover_stop_right(fm, v.rec, GM_MOVER_RIGHT_LIMIT - v.right);
        } else if (edge < GM_MOVER_LEFT_LIMIT) {
            mover_stop_left(fm, v.rec, GM_MOVER_LEFT_LIMIT - v.left);
        } else {
            const int32_t bottom = mover_w(v.yi + v.bottom);
            if (bottom >= BOTTOM_ROW_FIRST && bottom <= BOTTOM_ROW_LAST &&
                rd8(fm, mover_cell(bottom >> 3, edge >> 3)) == 0) {
                const int32_t side = edge & ~7;
                if (left) {
                    mover_stop_left(fm, v.rec, side + 8 - v.left);
                } else {
                    mover_stop_right(fm, v.rec, side - 1 - v.right);
                }
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}

} // namespace

int32_t Zq_015AD2(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, LANDING_RETURN, mover_landing_test) < 0) return -1;
    if (zq_call(fm, r, WALL_RETURN, bottom_row_wall) < 0) return -1;
    zq_rts(r);
    return 0;
}
