// Text printer: byte strings from a list drawn as glyph patterns into pivot RAM, with the
// attribute word of each cell in text RAM.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

int32_t Zq_005F16(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t kept = ZQ_DN(0, 3) | ZQ_AN(0, 3);
    zq_save(fm, r, kept);
    uint32_t list = a.l(4);
    for (int steps = 0; rd8(fm, list) != GM_TEXT_LIST_END;) {
        const uint32_t x = rd8(fm, list), y = rd8(fm, list + 1);
        const uint32_t word = (rd8(fm, list + 2) << GM_TEXT_ATTRIBUTE_SHIFT) & 0xFFFF;
        list += 3;
        uint32_t line_p = gm_pivot_cell(x, y), line_t = gm_text_cell(x, y);
        uint32_t p = line_p, t = line_t;
        for (;;) {
            if (++steps > GM_DRAW_LIST_LIMIT) return -1; // no terminator: corrupt list
            const uint32_t c = rd8(fm, list++);
            if (c == GM_TEXT_STRING_END) break;
            if (c == GM_TEXT_NEW_LINE) {
                line_p += GM_PIVOT_CELL_SIZE;
                line_t += GM_TEXT_ROW_STRIDE;
                p = line_p;
                t = line_t;
                continue;
            }
            const uint32_t glyph = GM_ROM_GLYPHS + GM_PIVOT_CELL_SIZE * c;
            for (uint32_t i = 0; i < GM_PIVOT_CELL_SIZE; i++) wr8(fm, p + i, rd8(fm, glyph + i));
            wr16(fm, t, word);
            p += GM_PIVOT_CELL_STRIDE_X;
            t += 2;
        }
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
