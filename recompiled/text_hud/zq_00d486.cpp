// Hides the player icons and the HUD frame.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00D486(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t rec : {HUD_ICON_RECORDS, HUD_ICON_RECORDS + DISPLAY_RECORD_SIZE, HUD_FRAME_RECORD})
        hud_set_visible(fm, rec, false);
    zq_rts(r);
    return 0;
}
