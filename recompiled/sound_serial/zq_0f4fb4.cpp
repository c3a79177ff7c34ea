// Number to decimal digits: the unsigned long value as characters without leading zeros, right
// aligned in a field of the given width by the fill character, ending in a 0 byte. The registers
// keep their values.
#include "recompiled/sound_serial/gm_serial.h"

namespace {

constexpr uint32_t GROUP = 10000; // the value is split into two groups of four digits
constexpr int GROUP_DIGITS = 4;
constexpr int DIGITS = 2 * GROUP_DIGITS;
constexpr uint32_t DIGIT_BASE = 0x30;

// The four digits of a group, most significant first. A group above 9999 leaves a first "digit"
// of 10 or more, which becomes a character above '9', as in the game.
void group_digits(uint32_t group, uint32_t* out) {
    out[0] = group / 1000;
    out[1] = group / 100 % 10;
    out[2] = group / 10 % 10;
    out[3] = group % 10;
}

} // namespace

int32_t Zq_0F4FB4(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t value = a.l(SER_DIGITS_VALUE);
    uint32_t at = a.l(SER_DIGITS_BUFFER);
    const uint32_t fill = a.b(SER_DIGITS_FILL + 1);
    const int32_t width = a.sw(SER_DIGITS_WIDTH);

    // DIVU by 10000: a quotient that does not fit a word leaves the value as it was, so its low word
    // is taken as the upper group and its high word as the lower one.
    uint32_t split = value;
    native_regs_t scratch = *r;
    if (!zq_divu(&scratch, &split, GROUP)) return -1; // cannot happen: the divisor is a constant
    uint32_t digits[DIGITS];
    group_digits(split & 0xFFFF, digits);
    group_digits(split >> 16, digits + GROUP_DIGITS);

    int first = 0;
    while (first < DIGITS - 1 && digits[first] == 0) first++;
    const int count = DIGITS - first;
    for (int i = 0; i < width - count; i++) wr8(fm, at++, fill);
    for (int i = first; i < DIGITS; i++) wr8(fm, at++, digits[i] | DIGIT_BASE);
    wr8(fm, at, 0);
    zq_rts(r);
    return 0;
}
