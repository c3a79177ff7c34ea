// The join panel's label (record 1): by the frame hidden, a fixed sign, or the coins-needed sign.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D92C(native_mem_t* fm, native_regs_t* r) {
    if (panel_label(fm, r, r->a[6], GM_PANEL_JOIN_LABEL) < 0) return -1;
    zq_rts(r);
    return 0;
}
