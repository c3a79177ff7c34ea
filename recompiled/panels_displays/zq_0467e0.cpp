// The overlay drawn on a player hit by shots of kind 6.
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_0467E0(native_mem_t* fm, native_regs_t* r) {
    return gm_overlay_run(fm, r, {gm_display_record(41), 6, 0x04684E, false, false});
}
