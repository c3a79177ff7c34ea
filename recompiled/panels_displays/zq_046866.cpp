// The overlay drawn on a player hit by shots of kind 7, only during the pose that carries it.
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_046866(native_mem_t* fm, native_regs_t* r) {
    return gm_overlay_run(fm, r, {gm_display_record(43), 7, 0x0468DC, true, false});
}
