// Horizontal move undone at walls: the screen edges clamp the box in every frame; inside them the
// column the leading edge entered is rated, and a wall there (a rating of 2 or more) puts the
// record back where it was. A single isolated solid cell lets it through.
#include "recompiled/mover_walls/gm_mover.h"

namespace {
constexpr uint32_t COLUMN_TEST_RETURN = 0x015CEC;
} // namespace

int32_t Zq_015C7A(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x != v.px) {
        const bool left = v.x < v.px;
        const int32_t column = mover_cell8(v.xi + (left ? v.left : v.right));
        if (column >= GM_MOVER_LAST_COLUMN + 1) {
            mover_stop_right(fm, v.rec, GM_MOVER_RIGHT_LIMIT - v.right);
        } else if (column < GM_MOVER_FIRST_COLUMN) {
            mover_stop_left(fm, v.rec, GM_MOVER_LEFT_LIMIT - v.left);
        } else {
            int32_t top = mover_cell8(v.yi + v.top);
            int32_t bottom = mover_cell8(v.yi + v.bottom);
            if (top < GM_MOVER_LAST_ROW + 1 && bottom >= 3) {
                if (top < GM_MOVER_FIRST_ROW) top = GM_MOVER_FIRST_ROW;
                if (bottom > GM_MOVER_LAST_ROW) bottom = GM_MOVER_LAST_ROW;
                // The registers as the column test saves them: the swapped x with the column in
                // its low word, the direction word and the row count.
                r->d[7] = (static_cast<uint32_t>(v.x) << 16) | (static_cast<uint32_t>(column) & 0xFFFF);
                zq_set_low16(&r->d[6], left ? 0xFFFF : 0);
                zq_set_low16(&r->d[5], static_cast<uint32_t>(bottom - top));
                r->a[0] = mover_cell(top, column);
                zq_push32(fm, r, r->a[0]);
                zq_push16(fm, r, r->d[5]);
                if (zq_call(fm, r, COLUMN_TEST_RETURN, Zq_016510) < 0) return -1;
                const uint32_t rating = rd16(fm, r->a[7]);
                r->a[7] += 6;
                if (rating >= GM_MOVER_COLUMN_JOINED) set(fm, v.rec, SPR_X, static_cast<uint32_t>(v.px));
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
