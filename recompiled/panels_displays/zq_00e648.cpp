// The countdown panel's label (record 1): by the frame hidden, a fixed sign, or the coins-needed
// sign while coins are still needed (the player's start sign once they are not).
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E648(native_mem_t* fm, native_regs_t* r) {
    if (panel_label(fm, r, r->a[6], GM_PANEL_COUNT_LABEL) < 0) return -1;
    zq_rts(r);
    return 0;
}
