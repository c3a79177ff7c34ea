// Panel records built from the ROM record list: live, attribute 0, the entry's place, sprite and
// colour, and its depth less 0x800; the other flag bits are kept.
#include "recompiled/text_hud/gm_status_hud.h"

int32_t Zq_00E8D0(native_mem_t* fm, native_regs_t* r) {
    uint32_t entry = HUD_ROM_PANEL_LIST, rec = GM_PANEL_TABLE;
    for (uint32_t n = 0;; n++, entry += HUD_LIST_ENTRY_BYTES, rec += DISPLAY_RECORD_SIZE) {
        const uint32_t x = get(fm, entry, HUD_LIST_X);
        if (x == HUD_LIST_END) break;
        if (n == GM_PANEL_COUNT) return -1; // a list that runs past panel_table has lost its end
        set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) | SPR_FLAG_LIVE);
        set(fm, rec, SPR_ATTR, 0);
        set(fm, rec, SPR_X_INT, x);
        set(fm, rec, SPR_Y_INT, get(fm, entry, HUD_LIST_Y));
        set(fm, rec, SPR_SPRITE, get(fm, entry, HUD_LIST_SPRITE));
        set(fm, rec, SPR_COLOUR, get(fm, entry, HUD_LIST_COLOUR));
        set(fm, rec, SPR_DEPTH, get(fm, entry, HUD_LIST_DEPTH) - HUD_DEPTH_BIAS);
    }
    zq_set_low16(&r->d[0], HUD_LIST_END);
    r->a[0] = rec;
    r->a[1] = entry + 2;
    zq_rts(r);
    return 0;
}
