// The countdown panel's second sprite (record 3), placed and mirrored by the frame. D2 holds the
// two mirror words.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E596(native_mem_t* fm, native_regs_t* r) {
    panel_second_sprite(fm, r, r->a[6], 3, 0x00E5E6, 0x00E5D8, &r->d[2]);
    zq_rts(r);
    return 0;
}
