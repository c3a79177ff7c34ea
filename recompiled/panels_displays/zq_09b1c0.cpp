// Colour display: the palette number, a label and four colours of a palette, each in palette RAM
// and in ROM, written as hexadecimal glyphs into their cells.
#include "recompiled/panels_displays/gm_palette_blocks.h"

namespace {

constexpr uint32_t ROWS_RETURN = 0x09B1F2;
constexpr uint32_t HIGH_DIGIT_CELL = 0x405A80;
constexpr uint32_t LOW_DIGIT_CELL = 0x405A8A;
constexpr uint32_t LABEL_CELL = 0x405A9A;
constexpr uint32_t LABELS = 0x09B742;       // ROM words by selector
constexpr uint32_t ROM_PALETTES = 0x09B2AC; // ROM longs: each palette's ROM colours
constexpr uint32_t CELL_LIST = 0x09B27C;    // ROM longs: three cells per shown colour
constexpr uint32_t ROW_GLYPHS = 0x09B74A;   // ROM: two glyph longs per row, 8 bytes apart
constexpr uint32_t SWATCH = 0x444204;       // palette RAM the shown colours are copied into
constexpr uint32_t CELL_STEP = 10;
constexpr uint32_t SHOWN = 4;
constexpr uint32_t DIGITS = 6;

uint32_t glyph(native_mem_t* fm, uint32_t digit) {
    return rd32(fm, GM_PALBLOCK_DIGITS + 8 * (digit & 15));
}

uint32_t sext16(uint32_t v) {
    return static_cast<uint32_t>(int32_t(int16_t(v & 0xFFFF)));
}

// Six digits of a colour, bits 20-23 first, into the cells from the next long of A1.
void digits(native_mem_t* fm, native_regs_t* r, uint32_t colour) {
    r->a[3] = rd32(fm, r->a[1]);
    r->a[1] += 4;
    r->d[0] = zq_rol<32>(r, colour, 12);
    for (uint32_t k = 0; k < DIGITS; k++) {
        zq_set_low16(&r->d[1], r->d[0] & 15);
        wr32(fm, r->a[3], glyph(fm, r->d[0]));
        r->a[3] += CELL_STEP;
        r->d[0] = zq_rol<32>(r, r->d[0], 4);
    }
    zq_set_low16(&r->d[6], 0xFFFF);
}

} // namespace

int32_t Zq_09B1C0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t palette = rd16(fm, GM_PALBLOCK_VIEW_PALETTE);
    const uint32_t select = rd16(fm, GM_PALBLOCK_VIEW_SELECT);
    wr32(fm, HIGH_DIGIT_CELL, glyph(fm, palette >> 4));
    wr32(fm, LOW_DIGIT_CELL, glyph(fm, palette));
    zq_set_low16(&r->d[1], select);
    wr16(fm, LABEL_CELL, rd16(fm, LABELS + 2 * sext16(select)));

    zq_push32(fm, r, ROWS_RETURN);
    const uint32_t p = sext16(palette);
    const uint32_t d = sext16(rd16(fm, GM_PALBLOCK_VIEW_ENTRY) - select);
    r->a[4] = rd32(fm, ROM_PALETTES + 4 * p) + 4 * d;
    r->a[2] = GM_PALETTE_BASE + PALBLOCK_BYTES * p + 4 * d;
    r->a[1] = CELL_LIST;
    r->a[6] = SWATCH;
    r->a[0] = ROW_GLYPHS + 8 * d;
    for (uint32_t row = 0; row < SHOWN; row++) {
        zq_set_low16(&r->d[7], SHOWN - 1 - row);
        r->a[3] = rd32(fm, r->a[1]);
        r->a[1] += 4;
        wr32(fm, r->a[3], rd32(fm, r->a[0]));
        wr32(fm, r->a[3] + CELL_STEP, rd32(fm, r->a[0] + 4));
        r->a[0] += 8;
        const uint32_t live = rd32(fm, r->a[2]);
        r->a[2] += 4;
        wr32(fm, r->a[6], live);
        r->a[6] += PALBLOCK_BYTES;
        digits(fm, r, live);
        const uint32_t rom = rd32(fm, r->a[4]);
        r->a[4] += 4;
        digits(fm, r, rom);
    }
    zq_set_low16(&r->d[7], 0xFFFF);
    r->a[7] += 8;
    return 0;
}
