// Positioned string output: a string at a column and row from the text origin, at most
// text_max_len - 1 characters, with the attribute byte rotated into place.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EE97E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    zq_save(fm, r, ZQ_D1 | ZQ_A1);
    const uint32_t column = (f.w(20) + rd16(fm, GM_TEXT_ORIGIN_COL)) & 0xFFFF;
    const uint32_t row = (f.w(18) + rd16(fm, GM_TEXT_ORIGIN_ROW)) & 0xFFFF;
    zq_set_low16(&r->d[0], column & 0x3F);
    uint32_t out = gm_text_cursor_at(column, row);
    const uint32_t b = f.w(16) & 0xFF;
    const uint32_t attribute = ((b << 1) | (b >> 7)) & 0xFF;
    // The limit is a 16-bit count: a text_max_len of 0 allows 65,535 characters.
    const uint32_t limit = (rd16(fm, GM_TEXT_MAX_LEN) - 1) & 0xFFFF;
    uint32_t s = f.l(12);
    for (uint32_t n = 0; n < limit; n++) {
        const uint32_t c = rd8(fm, s++);
        if (c == 0) break;
        wr16(fm, out, attribute << 8 | c);
        out += 2;
    }
    wr32(fm, GM_TEXT_CURSOR, out);
    r->a[0] = s;
    zq_restore(fm, r, ZQ_D1 | ZQ_A1);
    zq_rts(r);
    return 0;
}
