// Ceiling and floor stop, deferred: when the box's top or bottom edge enters a new row, the first
// column under the box where that row meets the underside of a ceiling (moving up) or the top of a
// floor (moving down) gives the stopping integer y, kept in mover_stop_y for the apply step.
#include "recompiled/mover_walls/gm_mover.h"

namespace {
// Moving up, the column after which exactly this many columns are left to test is asked only
// whether its cell is solid: the game's own count test, kept as it is.
constexpr uint32_t CEILING_LONE_REMAINING = 27;
} // namespace

int32_t Zq_016152(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    const int32_t first = mover_left_column(v), last = mover_right_column(v);
    const uint32_t n = mover_span(first, last);
    if (v.y < v.py) {
        const int32_t row = mover_cell8(v.yi + v.top);
        if (row != (v.pyi >> 3) && row >= GM_MOVER_FIRST_ROW && row <= GM_MOVER_LAST_ROW - 1) {
            const uint32_t start = mover_cell(row, first);
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t at = start + i;
                if (rd8(fm, at) != 0) continue;
                if (n - 1 - i != CEILING_LONE_REMAINING && rd8(fm, at + GM_STAGE_MAP_ROW_BYTES) == 0)
                    continue;
                wr16(fm, GM_MOVER_STOP_Y, static_cast<uint32_t>(8 * row + 8 - v.top));
                mover_or_status(fm, v.rec, SPR_STATUS_CEILING);
                mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
                break;
            }
        }
    } else if (v.y > v.py) {
        const int32_t row = mover_floor_row(v);
        if (row != mover_prev_floor_row(v) && row >= 3 && row <= GM_MOVER_LAST_ROW) {
            const uint32_t start = mover_cell(row, first);
            for (uint32_t i = 0; i < n; i++) {
                const uint32_t at = start + i;
                if (rd8(fm, at) != 0 || rd8(fm, at - GM_STAGE_MAP_ROW_BYTES) == 0) continue;
                wr16(fm, GM_MOVER_STOP_Y, static_cast<uint32_t>(8 * row - 4 - v.bottom));
                mover_or_status(fm, v.rec, SPR_STATUS_LANDED);
                mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
                break;
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
