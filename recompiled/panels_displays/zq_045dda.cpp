// Appends a cycle list to the palette cycle slots: each 12-byte entry up to a zero period word
// becomes a slot with its tick and index at 0. The count is checked only against a full table at
// the start, so a list that does not fit would run past the 16th slot into the sound timer and the
// demo input bytes; such a list is left to the interpreter.
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_045DDA(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    uint32_t count = rd16(fm, GM_CYCLE_COUNT);
    if (static_cast<int16_t>(count) < static_cast<int16_t>(GM_CYCLE_SLOT_COUNT)) {
        uint32_t entry = a.l(4);
        while (get(fm, entry, CYCLE_PERIOD) != 0) {
            if (count >= GM_CYCLE_SLOT_COUNT) return -1;
            const uint32_t slot = gm_cycle_slot(count);
            for (uint32_t i = 0; i < CYCLE_ENTRY_SIZE; i += 4) wr32(fm, slot + i, rd32(fm, entry + i));
            set(fm, slot, CYCLE_TICK_AND_INDEX, 0);
            count++;
            wr16(fm, GM_CYCLE_COUNT, count);
            entry += CYCLE_ENTRY_SIZE;
        }
    }
    // The routine returns past its argument.
    r->a[7] += 8;
    return 0;
}
