// The countdown panel's sprite and position: the frame of the character's countdown table at the
// panel's position.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00E4CA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    panel_frame_sprite(fm, r, a6, GM_ROM_COUNT_FRAMES);
    panel_place(fm, a6);
    zq_rts(r);
    return 0;
}
