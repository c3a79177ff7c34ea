// Number to digit cells: a value shown right-aligned in `count` display cells, leading zeros
// blank and at least the digit 0.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

namespace {

// Ten powers of ten in the ROM table; a count beyond them reads whatever lies before the table,
// which the game never asks for: past this many the routine bails rather than walk on.
constexpr uint32_t MAX_POWERS = 32;

// How many times p can be taken from v while the 32-bit difference stays non-negative, as the
// game's subtraction loop counts, worked out without the loop (a large value with a small power
// would take billions of steps). p is positive.
uint32_t digit_of(uint32_t* v, uint32_t p) {
    uint32_t d = 0;
    if (static_cast<int32_t>(*v) < 0) {
        // A negative value takes p only when the difference wraps round to a non-negative one.
        if (static_cast<int32_t>(*v - p) < 0) return 0;
        *v -= p;
        d = 1;
    }
    d += *v / p;
    *v %= p;
    return d;
}

} // namespace

int32_t Zq_0062D4_draw(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    // The eight registers the 68000 code works with are saved below the stack and come back as
    // they were.
    constexpr uint16_t kept = ZQ_DN(0, 4) | ZQ_AN(0, 2);
    zq_save(fm, r, kept);
    zq_restore(fm, r, kept);
    const uint32_t attribute = a.w(4) & 0xFF;
    uint32_t value = a.l(6);
    const uint32_t count = a.w(10);
    const uint32_t digits = a.l(12);
    uint32_t cell = a.l(16);

    uint32_t power_at = GM_ROM_POWERS_ONE - 4 * (count - 1);
    bool shown = false;
    uint32_t last = 0;
    bool wrote = false;
    for (uint32_t n = 0;; n++, power_at += 4) {
        const uint32_t p = rd32(fm, power_at);
        if (p == 0) break;
        if (n == MAX_POWERS || static_cast<int32_t>(p) < 0) return -1;
        const uint32_t d = digit_of(&value, p);
        if (d != 0) shown = true;
        wr32(fm, cell, shown ? rd32(fm, digits + 4 * d) : GM_BLANK_DIGIT_IMAGE);
        if (attribute != 0) set(fm, cell, CELL_ATTRIBUTE, attribute);
        last = cell;
        wrote = true;
        cell += DISPLAY_CELL_SIZE;
    }
    if (!shown && wrote) wr32(fm, last, rd32(fm, digits));
    zq_rts(r);
    return 0;
}
