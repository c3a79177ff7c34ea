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
        if (mover_column_inside(fm, v, column)) {
            int32_t top = mover_cell8(v.yi + v.top);
            int32_t bottom = mover_cell8(v.yi + v.bottom);
            if (top < GM_MOVER_LAST_ROW + 1 && bottom >= 3) {
                if (top < GM_MOVER_FIRST_ROW) top = GM_MOVER_FIRST_ROW;
                if (bottom > GM_MOVER_LAST_ROW) bottom = GM_MOVER_LAST_ROW;
                const int32_t rating =
                    mover_rate_column(fm, r, v, left, column, top, bottom, COLUMN_TEST_RETURN);
                if (rating < 0) return -1;
                if (static_cast<uint32_t>(rating) >= GM_MOVER_COLUMN_JOINED)
                    set(fm, v.rec, SPR_X, static_cast<uint32_t>(v.px));
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
