// The whole fill of a display record that the status HUD and the score row set up, compiled once.
#include "recompiled/text_hud/gm_status_hud.h"

void hud_record(native_mem_t* fm, uint32_t rec, uint32_t flags, uint32_t x, uint32_t y, uint32_t sprite,
                uint32_t colour, uint32_t depth) {
    set(fm, rec, SPR_FLAGS, flags);
    set(fm, rec, SPR_X_INT, x);
    set(fm, rec, SPR_Y_INT, y);
    set(fm, rec, SPR_SPRITE, sprite);
    set(fm, rec, SPR_COLOUR, colour);
    set(fm, rec, SPR_ATTR, 0);
    set(fm, rec, SPR_DEPTH, depth);
}
