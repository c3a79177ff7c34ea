// The script step of the credit and countdown panels. Their marker pairs are not handled here:
// which of a marker's two meanings each value has for these scripts is left to the game's code, so
// a marker bails.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E824(native_mem_t* fm, native_regs_t* r) {
    if (panel_script_step(fm, r, r->a[6], false) < 0) return -1;
    zq_rts(r);
    return 0;
}
