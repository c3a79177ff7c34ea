// The selection panel's choice display: the chosen character's picture, palette, name colour and
// name (the name table is shifted by 8 in region 1).
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t PICTURES = 0x00E210;
constexpr uint32_t NAMES = 0x00E232;
constexpr uint32_t NAME_COLOURS = 0x00E242;
constexpr uint32_t PALETTE_RETURN = 0x00E1E6;
constexpr uint32_t REGION_SHIFTED = 1;
constexpr uint32_t REGION_SHIFT = 8;
} // namespace

int32_t Zq_00E1CE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t n = static_cast<uint32_t>(panel_character(fm, a6));
    set(fm, a6, SPR_SPRITE, rd16(fm, PICTURES + 2 * n));
    if (panel_palette(fm, r, PALETTE_RETURN, r->d[7] & 0xFFFF, n) < 0) return -1;
    const uint32_t r1 = panel_rec(a6, 1);
    set(fm, r1, SPR_COLOUR, rd8(fm, NAME_COLOURS + get(fm, a6, PANEL_CHOICE)));
    const bool shifted = rd16(fm, GM_ROM_REGION_WORD) == REGION_SHIFTED;
    const uint32_t index = (shifted ? n - REGION_SHIFT : n) & 0xFFFF;
    set(fm, r1, SPR_SPRITE, rd16(fm, NAMES + 2 * static_cast<uint32_t>(static_cast<int16_t>(index))));
    zq_set_low16(&r->d[0], index);
    zq_set_low16(&r->d[1], shifted ? 0xFFF8 : 0);
    zq_rts(r);
    return 0;
}
