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
