// The one reader of numbers a user types: a setting's value, a command-line word, an environment
// variable. It reads the way the C library's atol and atof do (leading blanks, a sign, the digits;
// what follows is not part of the number) and also says where the number ended, so that a caller
// can name a value that was not read whole instead of taking "5O" for 5 without a word. Kept in a
// header so that the board video and the sound board, which link nothing of the board core, read
// their variables with it too. A number too large for a long is told as well, as it is then not the
// number typed.
#pragma once

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

// A number read from the start of a text. The text is taken whole, a NUL byte included, so that a
// value with a NUL inside ("50", NUL, "text") shows its text after the number.
struct qv_number_t {
    long value = 0;     // the number, limited to long's range; 0 when there is none
    bool found = false; // blanks, an optional sign and at least one digit begin the text
    bool whole = false; // found, and nothing follows the number
    bool fits = true;   // the number is within long's range (else `value` is the end it passed)
};

struct qv_real_t {
    double value = 0;   // as strtod reads it (a fraction, an exponent, hexadecimal, inf, nan)
    bool found = false; // the text begins with a floating-point number
    bool whole = false; // found, and nothing follows it
    bool fits = true;   // strtod could hold it: not too large for a double (it gave an infinity)
                        // nor too small (it gave 0 or a number of less precision)
};

namespace qv_number_detail {
// The blanks atol skips, as the "C" locale has them.
inline bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool digit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace qv_number_detail

// The decimal number at the start of `text`; `used`, when not null, gets the count of bytes it
// took (its blanks and sign too), 0 when there is none.
inline qv_number_t qv_read_long(std::string_view text, size_t* used = nullptr) {
    using namespace qv_number_detail;
    qv_number_t n;
    size_t p = 0;
    while (p < text.size() && blank(text[p])) p++;
    const bool negative = p < text.size() && text[p] == '-';
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) p++;
    const size_t digits = p;
    // Gathered as a negative number, whose range reaches LONG_MIN.
    long v = 0;
    bool over = false;
    for (; p < text.size() && digit(text[p]); p++) {
        const int d = text[p] - '0';
        if (v < (LONG_MIN + d) / 10) over = true;
        if (!over) v = v * 10 - d;
    }
    if (p == digits) {
        if (used) *used = 0;
        return n;
    }
    n.found = true;
    n.whole = p == text.size();
    n.fits = !over && !(v == LONG_MIN && !negative);
    if (over)
        n.value = negative ? LONG_MIN : LONG_MAX;
    else
        n.value = negative ? v : v == LONG_MIN ? LONG_MAX : -v;
    if (used) *used = p;
    return n;
}

// The floating-point number at the start of `text`, as atof reads it.
inline qv_real_t qv_read_double(std::string_view text) {
    qv_real_t r;
    // strtod needs the text's end marked; a NUL inside stops it there, and that NUL then counts as
    // text after the number.
    const std::string s(text);
    char* end = nullptr;
    const int saved = errno;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    const bool range_error = errno == ERANGE;
    errno = saved;
    if (end == s.c_str()) return r;
    r.value = v;
    r.found = true;
    r.fits = !range_error;
    r.whole = size_t(end - s.c_str()) == s.size();
    return r;
}
