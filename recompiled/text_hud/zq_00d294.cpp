// Hides the status marker; Z tells whether it was hidden already, as the bit clear reports it.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00D294(native_mem_t* fm, native_regs_t* r) {
    const bool was_visible = (get(fm, HUD_MARKER_RECORD, SPR_FLAGS) & SPR_FLAG_VISIBLE) != 0;
    hud_set_visible(fm, HUD_MARKER_RECORD, false);
    zq_cc_bit(r, was_visible);
    zq_rts(r);
    return 0;
}
