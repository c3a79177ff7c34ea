// Hides display records 41 and 42.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_01005E(native_mem_t* fm, native_regs_t* r) {
    // The two records are neighbours, so the second is one record size further on.
    for (uint32_t rec : {HUD_EXTRA_RECORDS, HUD_EXTRA_RECORDS + DISPLAY_RECORD_SIZE})
        hud_set_visible(fm, rec, false);
    zq_rts(r);
    return 0;
}
