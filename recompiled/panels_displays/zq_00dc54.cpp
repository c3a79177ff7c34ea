// The credit panel's sprite: shown, with the frame of the character's credit table.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00DC54(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, SPR_FLAGS, get(fm, a6, SPR_FLAGS) | PANEL_FLAG_VISIBLE);
    panel_frame_sprite(fm, r, a6, GM_ROM_CREDIT_FRAMES);
    zq_rts(r);
    return 0;
}
