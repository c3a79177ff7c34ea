// The game's printf-style formatter: a format string with %c %d %i %u %x %s %C and %% conversions,
// each with a byte width and precision, written as text words or plain bytes.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

namespace {

// The registers themselves are the working state: the helpers advance A1 and A2 in place, and the
// caller reads the final A2 as its new cursor.
struct fmt_t {
    native_mem_t* fm;
    native_regs_t* r; // A0 format, A1 arguments, A2 output, A6 frame
    bool text;        // mode 2: text words with the attribute byte
};

void put(fmt_t& f, uint32_t c) {
    native_mem_t* fm = f.fm;
    if (f.text) {
        // The attribute is read again for each character, so a %C colours whatever follows it in
        // the same string.
        wr16(fm, f.r->a[2], rd8(fm, GM_TEXT_ATTR) << 8 | (c & 0xFF));
        f.r->a[2] += 2;
    } else {
        wr8(fm, f.r->a[2], c);
        f.r->a[2] += 1;
    }
}

// Spaces in front of a field of `length` characters (the precision stands in for it when set).
void space_fill(fmt_t& f, uint32_t width, uint32_t precision, uint32_t length) {
    if (width == 0) return;
    // Signed, so a field longer than its width gets no spaces. Width 8, precision 5 and length 3
    // give 3 spaces, leaving room for the zeros a number adds.
    const int32_t n = static_cast<int32_t>(width) - static_cast<int32_t>(precision ? precision : length);
    for (int32_t i = 0; i < n; i++) put(f, ' ');
}

// Arguments are packed without padding: %d, %i, %u, %c and %C take 2 bytes, %x and %s take 4. A
// conversion of the wrong size shifts every argument after it.
uint32_t next_word(fmt_t& f) {
    const uint32_t v = rd16(f.fm, f.r->a[1]);
    f.r->a[1] += 2;
    return v;
}
uint32_t next_long(fmt_t& f) {
    const uint32_t v = rd32(f.fm, f.r->a[1]);
    f.r->a[1] += 4;
    return v;
}

void decimal_field(fmt_t& f, uint32_t value, bool is_signed, uint32_t width, uint32_t precision) {
    native_mem_t* fm = f.fm;
    const uint32_t a6 = f.r->a[6];
    uint32_t sign = 0;
    // Values are 16 bits: 0xFFFB prints as -5, and 0x8000 becomes 32768 behind its sign.
    if (is_signed && (value & 0x8000)) {
        sign = '-';
        value = (0x10000 - value) & 0xFFFF;
    }
    wr8(fm, a6 + FMT_SIGN, sign);
    char digits[5];
    // Five digits hold the largest value, 65535.
    for (int i = 4; i >= 0; i--, value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    for (uint32_t i = 0; i < 5; i++) wr8(fm, a6 + FMT_DECIMAL_DIGITS + i, static_cast<uint8_t>(digits[i]));
    // Leading zeros are skipped, but the last digit stays, so 0 prints as one 0.
    uint32_t first = 0;
    while (first < 4 && digits[first] == '0') first++;
    const uint32_t count = 5 - first;
    const uint32_t length = count + (sign ? 1 : 0);
    space_fill(f, width, precision, length);
    if (sign) put(f, sign);
    // The sign counts towards the precision: -5 with precision 4 has length 2 and prints -005. A
    // short precision never cuts digits.
    if (precision && precision > length)
        for (uint32_t i = 0; i < precision - length; i++) put(f, '0');
    for (uint32_t i = first; i < 5; i++) put(f, static_cast<uint8_t>(digits[i]));
}

void hex_field(fmt_t& f, uint32_t value, uint32_t width, uint32_t precision) {
    native_mem_t* fm = f.fm;
    const uint32_t a6 = f.r->a[6];
    uint32_t digits[8];
    for (int i = 7; i >= 0; i--, value >>= 4) digits[i] = rd8(fm, GM_ROM_HEX_DIGITS + (value & 0xF));
    for (uint32_t i = 0; i < 8; i++) wr8(fm, a6 + FMT_HEX_DIGITS + i, digits[i]);
    uint32_t first = 0;
    while (first < 7 && digits[first] == rd8(fm, GM_ROM_HEX_DIGITS)) first++;
    const uint32_t count = 8 - first;
    space_fill(f, width, precision, count);
    // Unlike in decimal_field, a short precision cuts from the left: 0x12345 with precision 4
    // prints its last four digits, 2345.
    if (precision && precision <= count) {
        for (uint32_t i = 8 - precision; i < 8; i++) put(f, digits[i]);
        return;
    }
    // Any precision left here exceeds count, so the subtraction cannot wrap.
    if (precision)
        for (uint32_t i = 0; i < precision - count; i++) put(f, '0');
    for (uint32_t i = first; i < 8; i++) put(f, digits[i]);
}

} // namespace

int32_t Zq_0EE4A4(native_mem_t* fm, native_regs_t* r) {
    fmt_t f{fm, r, rd8(fm, r->a[6] + FMT_MODE) == FMT_MODE_TEXT};
    const uint32_t a6 = r->a[6];
    for (int steps = 0;; steps++) {
        // One count covers both this loop and the inner one, so digits in a conversion use up the
        // limit too.
        if (steps > GM_TEXT_WALK_LIMIT) return -1; // the format string has lost its end
        const uint32_t c = rd8(fm, r->a[0]++);
        if (c == 0) break;
        if (c != '%') {
            put(f, c);
            continue;
        }
        uint32_t width = 0, precision = 0, flag = 0;
        // The frame bytes mirror the locals, which are what the code below works from.
        wr8(fm, a6 + FMT_WIDTH, 0);
        wr8(fm, a6 + FMT_PRECISION, 0);
        wr8(fm, a6 + FMT_PRECISION_FLAG, 0);
        uint32_t k;
        for (;;) {
            if (++steps > GM_TEXT_WALK_LIMIT) return -1;
            k = rd8(fm, r->a[0]++);
            // Digits before the point build the width, those after it the precision, each kept to
            // a byte (300 becomes 44). A leading 0 has no meaning of its own: %05d pads with
            // spaces.
            if (k == '.') {
                flag = 0xFF;
                wr8(fm, a6 + FMT_PRECISION_FLAG, flag);
            } else if (k >= '0' && k <= '9') {
                if (flag) {
                    precision = (precision * 10 + (k - '0')) & 0xFF;
                    wr8(fm, a6 + FMT_PRECISION, precision);
                } else {
                    width = (width * 10 + (k - '0')) & 0xFF;
                    wr8(fm, a6 + FMT_WIDTH, width);
                }
            } else {
                break;
            }
        }
        switch (k) {
            case '%': put(f, '%'); break;
            case 'C': {
                // With a point the value comes from the format itself and no argument is used:
                // %3.C stores 6 as the attribute.
                const uint32_t value = flag ? width : next_word(f);
                wr8(fm, GM_TEXT_ATTR, (value * 2) & 0xFF);
                break;
            }
            case 'd':
            case 'i': decimal_field(f, next_word(f), true, width, precision); break;
            case 'u': decimal_field(f, next_word(f), false, width, precision); break;
            case 'x': hex_field(f, next_long(f), width, precision); break;
            case 's': {
                const uint32_t s = next_long(f);
                uint32_t length = 0;
                while (rd8(fm, s + length) != 0)
                    if (++length > GM_TEXT_WALK_LIMIT) return -1;
                space_fill(f, width, precision, length);
                // Precision 3 prints the first three characters of a longer string.
                const uint32_t n = precision ? precision : length;
                for (uint32_t i = 0; i < n; i++) put(f, rd8(fm, s + i));
                break;
            }
            case 'c': put(f, next_word(f) & 0xFF); break;
            default: break; // any other character is consumed and prints nothing
        }
    }
    zq_rts(r);
    return 0;
}
