// The selection panel's set-up: position, 660 frames of selection time, the player's character and
// palette, and its five records; then the first select step.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t PANEL_XS = 0x00E0B2;
constexpr uint32_t COLOUR_0 = 0x00E0B6;
constexpr uint32_t COLOUR_1 = 0x00E0B8;
constexpr uint32_t DX_1_4 = 0x00E0BC;
constexpr uint32_t DX_3 = 0x00E0C0;
constexpr uint32_t PALETTE_RETURN = 0x00DFBE;
// 660 frames are 11 seconds at the 60 frames per second that the countdown panel counts with.
constexpr uint32_t SELECT_TIME = 660;
} // namespace

int32_t Zq_00DF80(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t p = r->d[7] & 0xFFFF;
    r->a[0] = a6;
    set(fm, a6, PANEL_X_INT, rd16(fm, PANEL_XS + 2 * p));
    set(fm, a6, PANEL_Y_INT, PANEL_Y_ROW);
    set(fm, a6, OBJ_PANEL_DELAY, 0);
    set(fm, a6, OBJ_PANEL_INDEX, PANEL_NO_INDEX);
    set(fm, a6, PANEL_SELECT_TIMER, SELECT_TIME);
    // The palette call below takes D0 as it stands after this call, so nothing that changes D0 may
    // come between the two.
    panel_take_character(fm, r, a6);
    if (panel_palette(fm, r, PALETTE_RETURN, p, r->d[0]) < 0) return -1;
    // The records are placed relative to the panel's own position: record 1 at y - 24, records 3
    // and 4 at y, with x offsets chosen by p. Record 2 gets only flags, colour and depth here.
    // Depths straddle the panel's 0x0400: 0x03FF for records 1 to 3 and 0x0401 for record 4.
    const uint32_t x = get(fm, a6, PANEL_X_INT), y = get(fm, a6, PANEL_Y_INT);
    const uint32_t r1 = panel_rec(a6, 1), r2 = panel_rec(a6, 2), r3 = panel_rec(a6, 3), r4 = panel_rec(a6, 4);
    set(fm, a6, SPR_FLAGS, 0x84 | panel_mirror(p, PANEL_FLAG_DRAWN_MIRRORED));
    set(fm, a6, SPR_DEPTH, 0x0400);
    set(fm, a6, SPR_COLOUR, rd8(fm, COLOUR_0 + p));
    set(fm, a6, SPR_X_INT, x);
    set(fm, a6, SPR_Y_INT, y);
    set(fm, r1, SPR_FLAGS, 0x84);
    set(fm, r1, SPR_COLOUR, rd8(fm, COLOUR_1 + get(fm, a6, PANEL_CHOICE)));
    set(fm, r1, SPR_DEPTH, 0x03FF);
    set(fm, r1, SPR_X_INT, x + rd16(fm, DX_1_4 + 2 * p));
    set(fm, r1, SPR_Y_INT, y - 24);
    set(fm, r2, SPR_FLAGS, 0x84);
    set(fm, r2, SPR_COLOUR, 108);
    set(fm, r2, SPR_DEPTH, 0x03FF);
    set(fm, r3, SPR_FLAGS, 0x84);
    set(fm, r3, SPR_COLOUR, 0);
    set(fm, r3, SPR_SPRITE, 0x113F);
    set(fm, r3, SPR_ATTR_HIGH, 0);
    set(fm, r3, SPR_DEPTH, 0x03FF);
    set(fm, r3, SPR_X_INT, x + rd16(fm, DX_3 + 2 * p));
    set(fm, r3, SPR_Y_INT, y);
    set(fm, r4, SPR_FLAGS, 0x84);
    set(fm, r4, SPR_COLOUR, 110);
    set(fm, r4, SPR_SPRITE, 0x0C20);
    set(fm, r4, SPR_DEPTH, 0x0401);
    set(fm, r4, SPR_X_INT, x + rd16(fm, DX_1_4 + 2 * p));
    set(fm, r4, SPR_Y_INT, y);
    // The set-up fills records 1 to 4 only; the rest are hidden so that nothing set in them
    // earlier stays on screen.
    for (uint32_t k = 5; k < PANEL_RECORDS; k++) panel_hide(fm, panel_rec(a6, k));
    // Written before the select step runs, so even if that step returns -1 the set-up has already
    // left sub-state 0.
    wr8(fm, panel_sub_addr(p), 1);
    if (panel_select_step(fm, r, a6) < 0) return -1;
    zq_rts(r);
    return 0;
}
