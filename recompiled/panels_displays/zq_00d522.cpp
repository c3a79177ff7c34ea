// Panel kind 0: the eight records are hidden once (sub-state 0); sub-state 1 shows nothing.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D522(native_mem_t* fm, native_regs_t* r) {
    const uint32_t sub = rd8(fm, panel_sub_addr(r->d[7] & 0xFFFF));
    r->d[0] = sub;
    if (sub == 0) {
        for (uint32_t k = 0; k < PANEL_RECORDS; k++) panel_hide(fm, panel_rec(r->a[6], k));
        r->a[6] = panel_rec(r->a[6], PANEL_RECORDS);
    } else if (sub != 1) {
        return -1;
    }
    zq_rts(r);
    return 0;
}
