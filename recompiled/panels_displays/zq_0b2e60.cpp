// Line-RAM zoom of playfield 4: the zoom factors and the playfield's scroll position turned into
// the zoom and offset entries of one scanline, about a fixed point of the screen.
#include "recompiled/zq.h"

namespace {

constexpr uint32_t ZOOM_OFFSET_X = 0x40ED58;
constexpr uint32_t SPECIAL_STAGE_AREA = 16;
// The unflipped centres are plain positions; the flipped ones are negative words, -299 and -193.
constexpr uint32_t CENTRE_X = 43, CENTRE_Y = 34;
constexpr uint32_t CENTRE_X_FLIPPED = 0xFED5, CENTRE_Y_FLIPPED = 0xFF3F;
constexpr uint32_t LINE_UNFLIPPED = 0x3E, LINE_FLIPPED = 0x1C0;
constexpr uint32_t LINE_X_ZOOM = 0x628600;
constexpr uint32_t LINE_Y_ZOOM = 0x628201;
constexpr uint32_t LINE_X_OFFSET = 0x62A600;

} // namespace

int32_t Zq_0B2E60(native_mem_t* fm, native_regs_t* r) {
    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    // A centre already in RAM survives only in area 16 while the previous and current stage
    // numbers match; otherwise it is rewritten on each call.
    const bool keep_centre = rd16(fm, GM_STAGE_AREA) == SPECIAL_STAGE_AREA &&
                             rd16(fm, GM_STAGE_NUMBER_PREV) == rd16(fm, GM_STAGE_NUMBER);
    if (!keep_centre) {
        wr16(fm, GM_ZOOM_CENTRE_X, CENTRE_X);
        wr16(fm, GM_ZOOM_CENTRE_Y, CENTRE_Y);
        if (flipped) {
            wr16(fm, GM_ZOOM_CENTRE_X, CENTRE_X_FLIPPED);
            wr16(fm, GM_ZOOM_CENTRE_Y, CENTRE_Y_FLIPPED);
        }
    }
    const uint32_t vx = (rd16(fm, GM_ZOOM_CENTRE_X) - rd16(fm, GM_SCROLL_X3_INT)) & 0xFFFF;
    wr16(fm, GM_ZOOM_ORIGIN_X, vx);
    const uint32_t v = (rd16(fm, GM_ZOOM_CENTRE_Y) - 1 - rd16(fm, GM_SCROLL_Y3_INT)) & 0xFFFF;
    wr16(fm, GM_ZOOM_ORIGIN_Y, v);
    zq_set_low16(&r->d[3], v);
    const uint32_t m = rd8(fm, GM_ZOOM_PARAM), n = rd8(fm, GM_ZOOM_PARAM + 1);
    // The wrapped difference is read as signed, the factor as an unsigned byte. With vx 43 and m
    // 64 the product is 2752, a quarter of it 0x2B0, and the XOR gives 0x28F.
    const uint32_t px = static_cast<uint32_t>(static_cast<int16_t>(vx) * static_cast<int32_t>(m));
    uint32_t x_word = ((px >> 2) ^ 0x3F) & 0xFFFF;
    // The unmasked value is kept because its high word ends up in D0.
    const uint32_t t = static_cast<uint32_t>(static_cast<int16_t>(v) * static_cast<int32_t>(n)) >> 1;
    uint32_t y_word = t & 0xFFFF;
    uint32_t line = LINE_UNFLIPPED;
    if (flipped) {
        line = LINE_FLIPPED;
        // Negation comes after the XOR and wraps in 16 bits; swapping the two steps would change
        // the word.
        x_word = (0u - x_word) & 0xFFFF;
        y_word = (0u - y_word) & 0xFFFF;
    }
    wr16(fm, ZOOM_OFFSET_X, x_word);
    wr16(fm, ZOOM_OFFSET_X + 2, 0);
    wr16(fm, GM_ZOOM_SCROLL_OFFSET, y_word);
    wr16(fm, GM_ZOOM_SCROLL_OFFSET + 2, 0);
    // This equals 128 - n / 2 rounded down: n = 0 gives 128, n = 255 gives 1.
    const uint32_t y_zoom = (((n >> 1) ^ 0x7F) + 1) & 0xFF;
    wr8(fm, LINE_X_ZOOM + line, m);
    wr8(fm, LINE_Y_ZOOM + line, y_zoom);
    wr16(fm, LINE_X_OFFSET + line, x_word);
    // D0, D1 and the low word of D3 stay changed for the caller, with D1 holding the Y zoom.
    r->d[0] = (t & 0xFFFF0000u) | line;
    r->d[1] = ((n >> 1) ^ 0x7F) + 1;
    zq_rts(r);
    return 0;
}
