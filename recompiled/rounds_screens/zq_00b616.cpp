// Stage special code: the code of the stage's row in the special spawn table, 0 for a stage it
// does not list.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr Field<uint8_t> ROW_CODE{5};
// A table that runs past the program ROM has lost its end row.
constexpr uint32_t TABLE_ROWS_MAX = (GM_ROM_END - GM_ROUNDS_ROM_SPECIAL_TABLE) / GM_ROUNDS_SPECIAL_ROW;
} // namespace

int32_t Zq_00B616(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_ROUNDS_SPECIAL_CODE, 0);
    wr8(fm, GM_STAGE_SPECIAL_ARMED, 0);
    const uint32_t area = rd16(fm, GM_STAGE_AREA), stage = rd16(fm, GM_STAGE_NUMBER);
    zq_set_low16(&r->d[0], area);
    zq_set_low16(&r->d[1], stage);
    uint32_t row = GM_ROUNDS_ROM_SPECIAL_TABLE;
    for (uint32_t n = 0;; n++, row += GM_ROUNDS_SPECIAL_ROW) {
        if (n == TABLE_ROWS_MAX) return -1;
        const uint32_t row_area = rd16(fm, row);
        zq_set_low16(&r->d[2], row_area);
        if (row_area == 0) break;
        if (row_area == area && rd16(fm, row + 2) == stage) {
            wr8(fm, GM_ROUNDS_SPECIAL_CODE, get(fm, row, ROW_CODE));
            break;
        }
    }
    r->a[0] = row;
    zq_rts(r);
    return 0;
}
