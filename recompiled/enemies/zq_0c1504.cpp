// Enemy kind initialiser, kind slot 14: the shared scheme with this kind's hit box, first
// behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t, uint32_t, uint32_t) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    gm_clear_bytes(fm, a6 + 96, a6 + 110);
}
int32_t after_behaviour(native_mem_t* fm, native_regs_t*, uint32_t a6, uint32_t) {
    // No period arguments arrive here, unlike in with_periods, so the period is read from the
    // record itself.
    const uint32_t p122 = get(fm, a6, ACT_PERIOD_A);
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) | 0x04);
    // The mask keeps the bit in place, so this byte becomes 0 or 2, not 0 or 1.
    wr8(fm, a6 + 96, get(fm, a6, SPR_FLAGS) & 0x02);
    wr32(fm, a6 + 100, 0);
    wr8(fm, a6 + 110, 255);
    wr8(fm, a6 + 105, 0);
    wr8(fm, a6 + 97, 0);
    wr16(fm, a6 + 98, p122);
    wr8(fm, a6 + 111, 48);
    // Same period as the word at +98; it fills +112 and +113, ending just before the byte at +114.
    wr16(fm, a6 + 112, p122);
    wr8(fm, a6 + 114, 23);
    wr8(fm, a6 + 109, 0);
    wr8(fm, a6 + 104, 255);
    return 0;
}
} // namespace

int32_t Zq_0C1504(native_mem_t* fm, native_regs_t* r) {
    // Both callbacks are reached only through this table, which is built once and shared by later
    // calls.
    static const enemy_init_t kind = {14,       0x8388, 4,     0x0C15FE,     0x0C1516,       0x0C1564,
                                      0x0C15A0, false,  false, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
