// Hides the twelve panel records of the two players.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00E9DA(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 0; i < HUD_PANEL_RECORDS_USED; i++) hud_set_visible(fm, gm_panel_record(i), false);
    r->d[0] = 0x0000FFFF;
    r->a[0] = gm_panel_record(HUD_PANEL_RECORDS_USED);
    zq_rts(r);
    return 0;
}
