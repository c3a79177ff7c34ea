// The colour step of the bonus item in D5.w: from the stage area's row of steps (a second set of
// rows on a repeated stage), indexed by the item's step byte.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROM_STEP_ROWS_NEW = 0x0AF084;  // long per stage area
constexpr uint32_t ROM_STEP_ROWS_SAME = 0x0AF104; // the same while the stage number has not changed
} // namespace

int32_t Zq_0AF058(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rows =
        rd16(fm, GM_STAGE_NUMBER) == rd16(fm, GM_STAGE_NUMBER_PREV) ? ROM_STEP_ROWS_SAME : ROM_STEP_ROWS_NEW;
    r->a[1] = rd32(fm, rows + 4 * rd16(fm, GM_STAGE_AREA));
    zq_set_low16(&r->d[5], rd8(fm, r->a[1] + (get(fm, r->a[4], ITEMS_TIMER_HI) & 3)) & 15);
    zq_rts(r);
    return 0;
}
