// The join panel's second sprite (record 2), placed and mirrored by the frame. D7 holds the two
// mirror words.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D88E(native_mem_t* fm, native_regs_t* r) {
    panel_second_sprite(fm, r, r->a[6], 2, 0x00D8EC, 0x00D8D0, &r->d[7]);
    zq_rts(r);
    return 0;
}
