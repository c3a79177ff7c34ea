// Damage on the hit-point bar: halves are taken off from the end until the bar is back below the
// hit points, an emptied bar moves the bar state on, and the sweep step of the current sweep state
// runs.
#include "recompiled/bosses/gm_hp_bar.h"

namespace {
constexpr uint32_t HALF_RETURN = 0x0D18A6;
} // namespace

int32_t Zq_0D1866(native_mem_t* fm, native_regs_t* r) {
    const uint32_t sweep = rd8(fm, GM_HP_BAR_SWEEP_STATE);
    if (sweep > 1) return -1; // the sweep step knows states 0 and 1 only
    const int16_t hp = static_cast<int16_t>(rd16(fm, GM_BOSS_HIT_POINTS));
    for (int pass = 0;; pass++) {
        r->d[0] = hp_bar_value(r, (rd8(fm, GM_HP_BAR_COUNT) - 1) & 0xFFFF);
        if (static_cast<int16_t>(r->d[0]) < hp) break;
        // With a scale of 16 or more every value is 0, so hit points of 0 or fewer never stop it.
        if (pass == HP_BAR_DAMAGE_PASS_LIMIT) return -1;
        const uint32_t cell = rd32(fm, GM_HP_BAR_CELL);
        r->a[0] = cell;
        if (rd8(fm, GM_HP_BAR_HALF) != 0) {
            wr32(fm, cell, 0);
            hp_bar_flip_half(fm);
            wr8(fm, GM_HP_BAR_COUNT, rd8(fm, GM_HP_BAR_COUNT) - 1);
            wr32(fm, GM_HP_BAR_CELL, cell - HP_BAR_CELL_BYTES);
        } else {
            if (hp_bar_copy(fm, r, cell, GM_ROM_HP_BAR_HALF_MAP, HALF_RETURN) < 0) return -1;
            hp_bar_flip_half(fm);
            wr8(fm, GM_HP_BAR_COUNT, rd8(fm, GM_HP_BAR_COUNT) - 1);
        }
    }
    if (static_cast<int8_t>(rd8(fm, GM_HP_BAR_COUNT)) <= 0)
        wr8(fm, GM_HP_BAR_STATE, rd8(fm, GM_HP_BAR_STATE) + 1);
    r->d[0] = sweep;
    if (sweep == 0) {
        hp_bar_sweep_setup(fm);
    } else if (hp_bar_sweep_run(fm, r) < 0) {
        return -1;
    }
    zq_rts(r);
    return 0;
}
