// The join panel's sprite and position: the frame of the character's join table, drawn mirrored
// with the panel, at the panel's position.
#include "recompiled/panels_displays/gm_panels.h"

int32_t Zq_00D766(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint8_t flags = get(fm, a6, SPR_FLAGS);
    set(fm, a6, SPR_FLAGS,
        (flags & ~PANEL_FLAG_DRAWN_MIRRORED) |
            ((flags & PANEL_FLAG_MIRRORED) ? PANEL_FLAG_DRAWN_MIRRORED : 0));
    r->d[0] = panel_frame_sprite(fm, r, a6, GM_ROM_JOIN_FRAMES);
    panel_place(fm, a6);
    zq_rts(r);
    return 0;
}
