// Panel records shown or hidden by each player's panel bits, one bit per record, low bit first.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00E93C(native_mem_t* fm, native_regs_t* r) {
    uint32_t rec = GM_PANEL_TABLE;
    bool last = false;
    uint32_t b = 0;
    for (uint32_t p = 0; p < 2; p++) {
        b = rd8(fm, HUD_PANEL_BITS + p);
        for (uint32_t i = 0; i < HUD_PANEL_RECORDS_PER_PLAYER; i++, rec += DISPLAY_RECORD_SIZE) {
            last = (b & 1) != 0;
            hud_set_visible(fm, rec, last);
            b = zq_ror<8>(r, b, 1);
        }
    }
    zq_set_low8(&r->d[0], b);
    zq_set_low8(&r->d[2], last ? 0xFF : 0x00);
    r->d[1] = 0x0000FFFF;
    r->d[3] = 0x0000FFFF;
    r->a[0] = HUD_PANEL_BITS + 2;
    r->a[1] = rec;
    zq_rts(r);
    return 0;
}
