// Palette cycles off: the slot count goes to 0 (the slots themselves are left as they are).
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_045DD2(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_CYCLE_COUNT, 0);
    zq_tst<16>(r, 0);
    zq_rts(r);
    return 0;
}
