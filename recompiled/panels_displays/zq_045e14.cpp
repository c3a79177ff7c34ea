// Runs the palette cycles: each slot counts its tick down and, once per period, steps its index
// round the cycle and asks the palette-fade service to copy the colours from there on.
#include "recompiled/panels_displays/gm_palette_markers.h"

namespace {
constexpr uint32_t FADE_RETURN = 0x045E62;
constexpr uint32_t FADE_PARAM_BYTES = 16;
} // namespace

int32_t Zq_045E14(native_mem_t* fm, native_regs_t* r) {
    const uint32_t count = rd16(fm, GM_CYCLE_COUNT);
    // The table has 16 slots; a larger count would walk the RAM beyond it.
    if (count > GM_CYCLE_SLOT_COUNT) return -1;
    for (uint32_t n = 0; n < count; n++) {
        const uint32_t slot = gm_cycle_slot(n);
        const uint32_t tick = get(fm, slot, CYCLE_TICK);
        if (tick != 0) {
            set(fm, slot, CYCLE_TICK, tick - 1);
            continue;
        }
        set(fm, slot, CYCLE_TICK, get(fm, slot, CYCLE_PERIOD));
        const uint32_t length = get(fm, slot, CYCLE_LENGTH);
        if (length == 0) return -1; // the index step divides by the length
        const uint32_t index = (get(fm, slot, CYCLE_INDEX) + 1) % length;
        set(fm, slot, CYCLE_INDEX, index);
        r->a[1] = get(fm, slot, CYCLE_SOURCE);
        zq_push32(fm, r, r->a[1] + 4 * index);
        zq_push32(fm, r, get(fm, slot, CYCLE_DEST));
        zq_push16(fm, r, length);
        for (int k = 0; k < 3; k++) zq_push16(fm, r, GM_CYCLE_COLOUR_FACTOR);
        if (line_a_a01f(fm, r, FADE_RETURN) < 0) return -1;
        r->a[7] += FADE_PARAM_BYTES;
    }
    zq_rts(r);
    return 0;
}
