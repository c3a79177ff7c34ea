// The credit panel: set up on sub-state 0 (position, script, palette and four records), then its
// frame every frame while credits exist; with none left panel_state turns to 0x0100.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t SUB_STATES = 0x00DA80;
constexpr uint32_t SETUP = 0x00DA92;
constexpr uint32_t STEP = 0x00DBDA;
constexpr uint32_t PANEL_XS = 0x00DBC4;
// One byte per choice: four fit before COLOUR_0 begins, so the choice must stay within 0 to 3.
constexpr uint32_t COLOUR_1 = 0x00DBC8;
constexpr uint32_t COLOUR_0 = 0x00DBCC;
constexpr uint32_t SPRITE_1 = 0x00DBCE;
constexpr uint32_t DX_1_3 = 0x00DBD2;
constexpr uint32_t DX_2 = 0x00DBD6;
constexpr uint32_t SCRIPT = 0x00DC40;
constexpr uint32_t WATCHED = 0x00DC4C; // record long per player whose ended script stops the panel
constexpr uint32_t SIGN_SPRITES = 0x00DCEA;
constexpr uint32_t PALETTE_RETURN = 0x00DAD2;

// The character is taken before the palette and the colours, because panel_palette gets the D0
// that panel_take_character leaves and record 1's colour follows the copied choice. A4 must hold
// the player's record.
int32_t setup(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p) {
    r->a[0] = a6;
    set(fm, a6, PANEL_X_INT, rd16(fm, PANEL_XS + 2 * p));
    set(fm, a6, PANEL_Y_INT, PANEL_Y_ROW);
    panel_restart(fm, a6, SCRIPT);
    panel_take_character(fm, r, a6);
    if (panel_palette(fm, r, PALETTE_RETURN, p, r->d[0]) < 0) return -1;
    const uint32_t x = get(fm, a6, PANEL_X_INT), y = get(fm, a6, PANEL_Y_INT);
    const uint32_t r1 = panel_rec(a6, 1), r2 = panel_rec(a6, 2), r3 = panel_rec(a6, 3);
    set(fm, a6, SPR_FLAGS, 0x84 | panel_mirror(p, PANEL_FLAG_DRAWN_MIRRORED));
    set(fm, a6, SPR_DEPTH, 0x0400);
    set(fm, a6, SPR_COLOUR, rd8(fm, COLOUR_0 + p));
    set(fm, a6, SPR_X_INT, x);
    set(fm, a6, SPR_Y_INT, y);
    set(fm, r1, SPR_FLAGS, 0x84);
    set(fm, r1, SPR_COLOUR, rd8(fm, COLOUR_1 + get(fm, a6, PANEL_CHOICE)));
    set(fm, r1, SPR_SPRITE, rd16(fm, SPRITE_1 + 2 * p));
    set(fm, r1, SPR_X_INT, x + rd16(fm, DX_1_3 + 2 * p));
    set(fm, r1, SPR_Y_INT, y - 24);
    set(fm, r1, SPR_DEPTH, 0x03FF);
    set(fm, r2, SPR_FLAGS, 0x84);
    set(fm, r2, SPR_COLOUR, 108);
    set(fm, r2, SPR_X_INT, x + rd16(fm, DX_2 + 2 * p));
    set(fm, r2, SPR_Y_INT, y);
    set(fm, r2, SPR_DEPTH, 0x03FF);
    set(fm, r3, SPR_FLAGS, 0x84 | panel_mirror(p, PANEL_FLAG_DRAWN_MIRRORED));
    set(fm, r3, SPR_SPRITE, 0x0FE0);
    set(fm, r3, SPR_COLOUR, 110);
    set(fm, r3, SPR_X_INT, x + rd16(fm, DX_1_3 + 2 * p));
    set(fm, r3, SPR_Y_INT, y - 16);
    set(fm, r3, SPR_DEPTH, 0x0401);
    for (uint32_t k = 4; k < PANEL_RECORDS; k++) panel_hide(fm, panel_rec(a6, k));
    r->a[0] = panel_rec(a6, 7);
    // Leaves sub-state 0, so later frames look up another entry of SUB_STATES.
    wr8(fm, panel_sub_addr(p), 1);
    return 0;
}

// The credit panel frame: script step, the panel's sprite and the sign beside it (record 2).
int32_t h_00DBDA(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p) {
    const uint32_t watched = rd32(fm, WATCHED + 4 * p);
    r->a[0] = watched;
    // The test comes before the script step, so a bail here leaves the script where it was.
    if ((get(fm, watched, SPR_STATUS) & PANEL_STATUS_ENDED) && rd16(fm, GM_CREDITS) != 0) return -1;
    if (zq_call(fm, r, 0x00DC36, Zq_00E824) < 0) return -1;
    if (zq_call(fm, r, 0x00DC3A, Zq_00DC54) < 0) return -1;
    wr32(fm, r->a[7] - 4, 0x00DC3E);
    // Read after the script step, so the sign matches the frame that record 0 has just been given.
    const uint32_t f = panel_frame(fm, a6);
    const uint32_t r2 = panel_rec(a6, 2);
    set(fm, r2, SPR_FLAGS, get(fm, r2, SPR_FLAGS) | PANEL_FLAG_VISIBLE);
    set(fm, r2, SPR_SPRITE, rd16(fm, SIGN_SPRITES + 2 * f));
    r->a[4] = r2;
    r->a[0] = get(fm, a6, OBJ_PANEL_SCRIPT);
    zq_set_low16(&r->d[0], f);
    return 0;
}
} // namespace

// Expects the panel's record 0 in A6 and the player number in the low word of D7.
int32_t Zq_00DA6C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t p = r->d[7] & 0xFFFF;
    if (rd16(fm, GM_CREDITS) == 0) {
        // 0x0100 is kind 1 with sub-state 0, so the join panel starts again from its set-up.
        wr16(fm, panel_state_addr(p), PANEL_STATE_NO_CREDIT);
        zq_rts(r);
        return 0;
    }
    // The sub-state picks a routine address from ROM, and that address chooses the branch. An
    // address other than these two returns -1 before anything is written.
    const uint32_t target = rd32(fm, SUB_STATES + 4 * rd8(fm, panel_sub_addr(p)));
    if (target != SETUP && target != STEP) return -1;
    // Set-up runs on into the frame in the same call, because it makes record 0 and the sign
    // visible but leaves their sprites to the frame.
    if (target == SETUP && setup(fm, r, a6, p) < 0) return -1;
    if (h_00DBDA(fm, r, a6, p) < 0) return -1;
    zq_rts(r);
    return 0;
}
