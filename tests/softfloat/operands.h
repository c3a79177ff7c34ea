// Seeded operand generators for the floating-point tests: encodings biased towards zeros,
// subnormals, the edges of the exponent range, equal and neighbouring exponents, and fraction
// patterns that make rounding ties, so that bounded random runs reach the rare paths.
#pragma once

#include "cpu/softfloat.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sftest {

using u128 = unsigned __int128;

// Case counts stay small for the suite; QV_SOFTFLOAT_SCALE multiplies them for a deep local run.
inline int scaled(int cases) {
    const char* s = std::getenv("QV_SOFTFLOAT_SCALE");
    int k = s ? std::atoi(s) : 1;
    return cases * (k > 0 ? k : 1);
}

struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    u128 wide() { return (u128(next()) << 64) | next(); }
};

// A fraction of `bits` bits in one of several patterns.
inline u128 gen_fraction(Rng& r, int bits) {
    u128 mask = bits >= 128 ? ~u128(0) : (u128(1) << bits) - 1;
    switch (r.below(8)) {
        case 0: return mask;                                        // all ones
        case 1: return 0;                                           // power of two
        case 2: return u128(1) << r.below(bits);                    // one bit
        case 3: return mask & ~((u128(1) << r.below(bits)) - 1);    // ones on top
        case 4: return (u128(1) << r.below(bits)) - 1;              // ones at the bottom
        case 5: return (r.wide() & mask) | (u128(1) << (bits - 1)); // high bit set
        default: return r.wide() & mask;
    }
}

// Biased exponent field in [0, max]: `near` >= 0 pulls it next to another operand's exponent.
inline int32_t gen_exponent(Rng& r, int32_t max, int32_t bias, int prec, int32_t near) {
    if (near >= 0 && r.below(3) == 0) {
        static const int deltas[] = {0, 0, 0, 1, -1, 2, -2, 3};
        int32_t d = deltas[r.below(8)];
        if (r.below(4) == 0) d = (r.below(2) ? 1 : -1) * (prec + int32_t(r.below(3)) - 1);
        int32_t e = near + d;
        if (e > 0 && e < max) return e;
    }
    switch (r.below(10)) {
        case 0: return 0;                             // zero or subnormal
        case 1: return 1 + int32_t(r.below(3));       // smallest normals
        case 2: return max - 1 - int32_t(r.below(3)); // near overflow
        case 3: return max;                           // infinity or NaN
        case 4:
        case 5: return bias - 4 + int32_t(r.below(9));    // around one
        case 6: return bias / 2 + int32_t(r.below(bias)); // results that stay in range
        default: return 1 + int32_t(r.below(uint32_t(max - 1)));
    }
}

// Binary interchange encodings as 128-bit words (float32, float64, float128 layouts).
struct BinFormat {
    int frac;
    int expw;
    int32_t max() const { return (1 << expw) - 1; }
    int32_t bias() const { return (1 << (expw - 1)) - 1; }
    int32_t exp_of(u128 v) const { return int32_t((v >> frac) & u128(max())); }
};

constexpr BinFormat FMT32{23, 8}, FMT64{52, 11}, FMT128{112, 15};

inline u128 gen_binary(Rng& r, const BinFormat& f, int32_t near = -1, bool allow_nan = true) {
    int32_t e = gen_exponent(r, f.max(), f.bias(), f.frac + 1, near);
    u128 fr = gen_fraction(r, f.frac);
    if (e == f.max()) {
        if (!allow_nan || r.below(2))
            fr = 0;
        else if (fr == 0)
            fr = 1;
    }
    u128 sign = r.below(2);
    return (sign << (f.frac + f.expw)) | (u128(uint32_t(e)) << f.frac) | fr;
}

inline float128 to_q(u128 v) {
    return float128{uint64_t(v >> 64), uint64_t(v)};
}
inline u128 from_q(float128 q) {
    return (u128(q.upper) << 64) | q.lower;
}

// Canonical extended encodings: integer bit set for exponents 1-0x7FFE, clear for exponent 0.
inline floatx80 gen_x80(Rng& r, int32_t near = -1, bool allow_nan = true) {
    int32_t e = gen_exponent(r, 0x7FFF, 16383, 64, near);
    uint64_t fr = uint64_t(gen_fraction(r, 63));
    uint64_t sig = (e == 0 ? 0 : 0x8000000000000000ull) | fr;
    if (e == 0x7FFF) sig = (!allow_nan || r.below(2)) ? 0x8000000000000000ull : (sig | (fr ? 0 : 1));
    return floatx80{uint16_t((r.below(2) ? 0x8000 : 0) | e), sig};
}

inline int32_t x80_exp(floatx80 a) {
    return a.sign_exponent & 0x7FFF;
}

inline std::string hex(floatx80 a) {
    char b[40];
    std::snprintf(b, sizeof b, "%04X:%016llX", a.sign_exponent, (unsigned long long)a.significand);
    return b;
}
inline std::string hex(u128 v) {
    char b[40];
    std::snprintf(b, sizeof b, "%016llX%016llX", (unsigned long long)(v >> 64), (unsigned long long)v);
    return b;
}
inline std::string hex(float128 q) {
    return hex(from_q(q));
}

// Runs f with the package state set to a rounding mode and cleared flags; returns the flags.
struct ModeGuard {
    ModeGuard(int mode, int precision = 80, int tininess = float_tininess_after_rounding) {
        float_rounding_mode = uint8_t(mode);
        floatx80_rounding_precision = int8_t(precision);
        float_detect_tininess = uint8_t(tininess);
        float_exception_flags = 0;
    }
    ~ModeGuard() {
        float_rounding_mode = float_round_nearest_even;
        floatx80_rounding_precision = 80;
        float_detect_tininess = float_tininess_after_rounding;
        float_exception_flags = 0;
    }
};

} // namespace sftest
