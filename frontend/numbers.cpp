// Clamped number parsing.
#include "frontend/numbers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

long qv_parse_long(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text) return 0;
    return v; // strtol already gives LONG_MIN / LONG_MAX on overflow
}

int qv_parse_int(const char* text) {
    long v = qv_parse_long(text);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

bool qv_parse_double(const char* text, double* out) {
    if (!text) return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

long qv_env_long(const char* name, long fallback, long lo, long hi) {
    const char* v = std::getenv(name);
    if (!v) return fallback;
    long n = qv_parse_long(v);
    if (n < lo) n = lo;
    if (n > hi) n = hi;
    return n;
}

bool qv_has_number(const char* text) {
    if (!text) return false;
    while (std::isspace(static_cast<unsigned char>(*text))) text++;
    if (*text == '+' || *text == '-') text++;
    return std::isdigit(static_cast<unsigned char>(*text)) != 0;
}

std::string qv_visible(const std::string& text) {
    if (text.empty()) return "''";
    if (text.size() <= QV_VISIBLE_MAX) return qv_escaped(text);
    // The cut is made before the escapes, so it never splits one; a character of several UTF-8
    // bytes is kept whole or left out whole.
    size_t cut = QV_VISIBLE_MAX;
    while (cut > QV_VISIBLE_MAX - 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = QV_VISIBLE_MAX; // no UTF-8 there
    return qv_escaped(text.substr(0, cut)) + "...";
}

std::string qv_escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[5];
                    std::snprintf(esc, sizeof esc, "\\x%02x", c);
                    out += esc;
                } else {
                    out += ch;
                }
        }
    }
    return out;
}
