// The blinking sign of display record 40, shown on the title screens once the score row is on:
// one of two sprites by the ROM's switches, its attribute word stepping with the frame counter.
#include "recompiled/panels_displays/gm_palette_markers.h"

namespace {
constexpr uint8_t TITLE_MODE = 3;
constexpr uint8_t SIGN_FLAGS = 0x8C;
constexpr uint16_t SIGN_X = 246;
constexpr uint16_t SIGN_Y = 222;
constexpr uint8_t SIGN_COLOUR = 6;
constexpr uint16_t SIGN_DEPTH = 0xF830;
constexpr uint32_t REGION_WITH_SIGN = 3;
constexpr uint32_t ATTR_STEP_RETURN = 0x04671E;
} // namespace

int32_t Zq_0466BE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = GM_MARKER_SIGN_RECORD;
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) & ~GM_MARKER_VISIBLE_BIT);
    if (rd8(fm, GM_GAME_MODE) == TITLE_MODE && rd8(fm, GM_HUD_ENABLED) != 0 &&
        rd8(fm, GM_MARKER_SIGN_OFF) == 0) {
        wr8(fm, r->a[4], SIGN_FLAGS);
        set(fm, rec, SPR_X_INT, SIGN_X);
        set(fm, rec, SPR_Y_INT, SIGN_Y);
        const uint32_t f =
            (rd32(fm, GM_ROM_REGION_3_SWITCH) == 0 || rd16(fm, GM_ROM_REGION_WORD) != REGION_WITH_SIGN) ? 1
                                                                                                        : 0;
        zq_set_low16(&r->d[0], f);
        set(fm, rec, SPR_SPRITE, rd16(fm, GM_ROM_SIGN_SPRITES + 2 * f));
        set(fm, rec, SPR_COLOUR, SIGN_COLOUR);
        set(fm, rec, SPR_DEPTH, SIGN_DEPTH);
        set(fm, rec, SPR_ATTR, 0);
        // The attribute step is a subroutine of its own; its return address stays below the stack.
        wr32(fm, r->a[7] - 4, ATTR_STEP_RETURN);
        const uint32_t tick = rd16(fm, GM_GAME_TICK);
        set(fm, rec, SPR_ATTR, rd16(fm, GM_ROM_SIGN_ATTRS + (tick & 0x3E)));
        r->d[0] = (tick >> 1) & 31;
    }
    zq_rts(r);
    return 0;
}
