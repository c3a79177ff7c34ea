// Growth of the hit-point bar: one half cell every ninth frame until the drawn halves reach the hit
// points, then the bar state moves on with the cell pointer back on the last full cell.
#include "recompiled/bosses/gm_hp_bar.h"

namespace {
constexpr uint32_t HALF_RETURN = 0x0D1826;
constexpr uint32_t FULL_RETURN = 0x0D184E;

int32_t draw_tile(native_mem_t* fm, native_regs_t* r, uint32_t map, uint32_t return_pc) {
    if (hp_bar_copy(fm, r, rd32(fm, GM_HP_BAR_CELL), map, return_pc) < 0) return -1;
    hp_bar_flip_half(fm);
    wr8(fm, GM_HP_BAR_COUNT, rd8(fm, GM_HP_BAR_COUNT) + 1);
    return 0;
}
} // namespace

int32_t Zq_0D17D4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t t = (rd8(fm, GM_HP_BAR_TIMER) - 1) & 0xFF;
    wr8(fm, GM_HP_BAR_TIMER, t);
    if (!(t & 0x80)) {
        zq_rts(r);
        return 0;
    }
    wr8(fm, GM_HP_BAR_TIMER, HP_BAR_GROW_RELOAD);
    r->d[0] = hp_bar_value(r, rd8(fm, GM_HP_BAR_COUNT));
    const bool below = static_cast<int16_t>(r->d[0]) < static_cast<int16_t>(rd16(fm, GM_BOSS_HIT_POINTS));
    if (below) {
        if (rd8(fm, GM_HP_BAR_HALF) == 0) {
            if (draw_tile(fm, r, GM_ROM_HP_BAR_HALF_MAP, HALF_RETURN) < 0) return -1;
        } else {
            if (draw_tile(fm, r, GM_ROM_HP_BAR_FULL_MAP, FULL_RETURN) < 0) return -1;
            wr32(fm, GM_HP_BAR_CELL, rd32(fm, GM_HP_BAR_CELL) + HP_BAR_CELL_BYTES);
        }
    } else {
        if (rd8(fm, GM_HP_BAR_HALF) == 0)
            wr32(fm, GM_HP_BAR_CELL, rd32(fm, GM_HP_BAR_CELL) - HP_BAR_CELL_BYTES);
        wr8(fm, GM_HP_BAR_STATE, rd8(fm, GM_HP_BAR_STATE) + 1);
    }
    zq_rts(r);
    return 0;
}
