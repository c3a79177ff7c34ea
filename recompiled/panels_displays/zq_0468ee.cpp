// The overlay drawn on a player hit by shots of kind 8, for the first 132 bytes of his animation.
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_0468EE(native_mem_t* fm, native_regs_t* r) {
    return gm_overlay_run(fm, r, {gm_display_record(45), 8, 0x046962, false, true});
}
