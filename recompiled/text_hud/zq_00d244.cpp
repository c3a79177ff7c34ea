// Status marker set up (record 4).
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00D244(native_mem_t* fm, native_regs_t* r) {
    r->a[6] = HUD_MARKER_RECORD;
    hud_record(fm, HUD_MARKER_RECORD, SPR_FLAGS_DRAWN, 0, 20, 0x10CB, 0, 0);
    zq_rts(r);
    return 0;
}
