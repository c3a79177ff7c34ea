// Seeded differential runs of the extended format against the host's 80-bit long double at
// full precision, and of the single and double formats against the host's float and double.
// Left out because the package defines them differently: the NaN a result carries (only its
// being a NaN is compared) and the value of an out-of-range integer conversion (only invalid).
#include "operands.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>

using namespace sftest;

namespace {

// Entry order must match the mode numbers that ModeGuard takes, because one random index from 0 to
// 3 selects both.
const int kHostMode[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD};
const int kFlagMask = float_flag_invalid | float_flag_divbyzero | float_flag_overflow | float_flag_underflow |
                      float_flag_inexact;

// The ten value bytes are laid out as on x86: the 64-bit significand first, then sign and exponent
// in the next two. v starts as zero so that padding bytes beyond those ten hold no stray data.
long double to_ld(floatx80 a) {
    long double v = 0;
    static_assert(sizeof(long double) >= 10, "the host long double must be the 80-bit format");
    std::memcpy(&v, &a.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &a.sign_exponent, 2);
    return v;
}

// Copies just the ten value bytes. Padding in a long double has no defined content, so results are
// compared as floatx80 fields and not as raw long double memory.
floatx80 from_ld(long double v) {
    floatx80 a;
    std::memcpy(&a.significand, &v, 8);
    std::memcpy(&a.sign_exponent, reinterpret_cast<char*>(&v) + 8, 2);
    return a;
}

int host_flags() {
    int f = std::fetestexcept(FE_ALL_EXCEPT);
    return ((f & FE_INVALID) ? float_flag_invalid : 0) | ((f & FE_DIVBYZERO) ? float_flag_divbyzero : 0) |
           ((f & FE_OVERFLOW) ? float_flag_overflow : 0) | ((f & FE_UNDERFLOW) ? float_flag_underflow : 0) |
           ((f & FE_INEXACT) ? float_flag_inexact : 0);
}

// Runs the host computation in a mode with cleared flags.
template <typename Fn> int on_host(int mode, Fn fn) {
    std::fesetround(kHostMode[mode]);
    std::feclearexcept(FE_ALL_EXCEPT);
    fn();
    int f = host_flags();
    std::fesetround(FE_TONEAREST);
    return f;
}

// The destructor makes the final assertion, so a test needs no closing check, but the Tally has to
// stay in scope until its last case. Messages stop after eight; failures keeps counting for the
// summary.
struct Tally {
    const char* name;
    int cases = 0, failures = 0;
    void fail(const std::string& what) {
        if (++failures <= 8) ADD_FAILURE() << name << ": " << what;
    }
    ~Tally() { EXPECT_EQ(failures, 0) << name << " failed " << failures << " of " << cases; }
};

// A NaN matches any NaN. Everything else is compared by encoding, so zeros of opposite sign
// differ, which a long double == would miss.
bool same_x80(floatx80 a, floatx80 b) {
    if (floatx80_is_nan(a) || floatx80_is_nan(b)) return floatx80_is_nan(a) && floatx80_is_nan(b);
    return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

const int kCases = scaled(6000);

using X2 = floatx80 (*)(floatx80, floatx80);
using H2 = long double (*)(long double, long double);

long double h_add(long double a, long double b) {
    return a + b;
}
long double h_sub(long double a, long double b) {
    return a - b;
}
long double h_mul(long double a, long double b) {
    return a * b;
}
long double h_div(long double a, long double b) {
    return a / b;
}
// The quotient is rounded to the nearest integer, ties to even, whatever the rounding mode: 5 rem
// 2 is 1 (2.5 goes to 2), and 7 rem 2 is -1 (3.5 goes to 4).
long double h_rem(long double a, long double b) {
    return std::remainder(a, b);
}

// Host and package get the same operand pair and mode; the host's result is brought back to
// floatx80 so that both sides are compared and printed in one encoding. A separate seed for each
// operation keeps its cases the same when another operation's run changes.
void run_binary_x80(const char* name, X2 soft, H2 host, uint64_t seed) {
    Tally t{name};
    Rng r(seed);
    for (int i = 0; i < kCases; i++) {
        floatx80 a = gen_x80(r);
        floatx80 b = gen_x80(r, x80_exp(a));
        int mode = int(r.below(4));
        volatile long double ha = to_ld(a), hb = to_ld(b), hz = 0;
        int hf = on_host(mode, [&] { hz = host(ha, hb); });
        floatx80 z;
        int sf;
        {
            // The flags are copied while the guard is still alive, so the comparison after the
            // block does not depend on what its destructor leaves in float_exception_flags.
            ModeGuard g(mode);
            z = soft(a, b);
            sf = float_exception_flags;
        }
        floatx80 want = from_ld(hz);
        t.cases++;
        if (!same_x80(z, want) || (sf & kFlagMask) != hf)
            t.fail(hex(a) + " , " + hex(b) + " mode " + std::to_string(mode) + ": got " + hex(z) + " flags " +
                   std::to_string(sf) + ", host " + hex(want) + " flags " + std::to_string(hf));
    }
}

} // namespace

TEST(SoftfloatHostExtended, ArithmeticMatchesLongDouble) {
    run_binary_x80("add", floatx80_add, h_add, 1);
    run_binary_x80("sub", floatx80_sub, h_sub, 2);
    run_binary_x80("mul", floatx80_mul, h_mul, 3);
    run_binary_x80("div", floatx80_div, h_div, 4);
    run_binary_x80("rem", floatx80_rem, h_rem, 5);
}

TEST(SoftfloatHostExtended, UnaryOperationsMatchLongDouble) {
    Tally ts{"sqrt"}, tr{"round_to_int"}, t32{"to_float32"}, t64{"to_float64"};
    Rng r(6);
    for (int i = 0; i < kCases; i++) {
        floatx80 a = gen_x80(r);
        int mode = int(r.below(4));
        volatile long double ha = to_ld(a), hs = 0, hr = 0;
        volatile float h32 = 0;
        volatile double h64 = 0;
        // All four host results come before the guard, and on_host clears the host flags for each,
        // so one operand serves four independent checks.
        int fs = on_host(mode, [&] { hs = std::sqrt(ha); });
        int fr = on_host(mode, [&] { hr = std::rint(ha); });
        int f32 = on_host(mode, [&] { h32 = float(ha); });
        int f64 = on_host(mode, [&] { h64 = double(ha); });
        ModeGuard g(mode);
        std::string what = hex(a) + " mode " + std::to_string(mode);
        floatx80 s = floatx80_sqrt(a);
        int sf = float_exception_flags & kFlagMask;
        ts.cases++;
        if (!same_x80(s, from_ld(hs)) || sf != fs)
            ts.fail(what + ": got " + hex(s) + " host " + hex(from_ld(hs)));
        // Flags are sticky: without this reset an inexact square root, such as that of 2, would be
        // charged to round_to_int, which is exact for 2.
        float_exception_flags = 0;
        floatx80 z = floatx80_round_to_int(a);
        sf = float_exception_flags & kFlagMask;
        tr.cases++;
        if (!same_x80(z, from_ld(hr)) || sf != fr)
            tr.fail(what + ": got " + hex(z) + " flags " + std::to_string(sf) + " host " + hex(from_ld(hr)) +
                    " flags " + std::to_string(fr));
        float_exception_flags = 0;
        float32 x = floatx80_to_float32(a);
        sf = float_exception_flags & kFlagMask;
        float hx = h32;
        uint32_t hb32;
        std::memcpy(&hb32, &hx, 4);
        t32.cases++;
        bool nan32 = float32_is_nan(x) && std::isnan(hx);
        if ((!nan32 && x != hb32) || sf != f32)
            t32.fail(what + ": got " + std::to_string(x) + " flags " + std::to_string(sf) + " host " +
                     std::to_string(hb32) + " flags " + std::to_string(f32));
        float_exception_flags = 0;
        float64 y = floatx80_to_float64(a);
        sf = float_exception_flags & kFlagMask;
        double hy = h64;
        uint64_t hb64;
        std::memcpy(&hb64, &hy, 8);
        t64.cases++;
        bool nan64 = float64_is_nan(y) && std::isnan(hy);
        if ((!nan64 && y != hb64) || sf != f64)
            t64.fail(what + ": got " + hex(u128(y)) + " flags " + std::to_string(sf) + " host " +
                     hex(u128(hb64)) + " flags " + std::to_string(f64));
    }
}

TEST(SoftfloatHostExtended, IntegerConversionsMatchLongDouble) {
    Tally t32{"to_int32"}, t32z{"to_int32_round_to_zero"}, t64{"to_int64"}, t64z{"to_int64_round_to_zero"};
    Rng r(7);
    for (int i = 0; i < kCases; i++) {
        floatx80 a = gen_x80(r);
        // Pull most operands into the integer range, keeping the edges of both widths.
        if (r.below(4) != 0 && x80_exp(a) != 0x7FFF) {
            // Unbiased exponents -2, 0, 10, 30, 31, 62, 63 and 64. At 31 a positive value is
            // beyond int32 while -2^31 still fits; 63 does the same for int64, and 64 is out of
            // range for both. Infinities and NaNs skip this step and keep their exponent of
            // 0x7FFF.
            static const int32_t tops[] = {16383 - 2,  16383,      16383 + 10, 16383 + 30,
                                           16383 + 31, 16383 + 62, 16383 + 63, 16383 + 64};
            a.sign_exponent = uint16_t((a.sign_exponent & 0x8000) | tops[r.below(8)]);
            // With a nonzero exponent the integer bit has to be set, or the encoding is no valid
            // number for the host.
            a.significand |= 0x8000000000000000ull;
        }
        int mode = int(r.below(4));
        volatile long double ha = to_ld(a);
        // The host's rounding decides the integer; the range check needs no host help.
        volatile long double rounded = 0, truncated = 0;
        int fr = on_host(mode, [&] { rounded = std::rint(ha); });
        on_host(mode, [&] { truncated = std::trunc(ha); });
        struct Case {
            Tally& t;
            int width;
            bool trunc;
        } cases[] = {{t32, 32, false}, {t32z, 32, true}, {t64, 64, false}, {t64z, 64, true}};
        for (const Case& c : cases) {
            long double want = c.trunc ? truncated : rounded;
            long double lim = c.width == 32 ? 2147483648.0L : 9223372036854775808.0L;
            // Range is judged after rounding. 2^63 - 0.5 fits the 64-bit significand; nearest mode
            // takes it to 2^63, so invalid is expected, while truncation gives 2^63 - 1 and
            // expects inexact.
            bool in_range = !std::isnan(want) && want >= -lim && want < lim;
            int want_flags =
                in_range ? (c.trunc ? (want != ha ? float_flag_inexact : 0) : fr) : float_flag_invalid;
            ModeGuard g(mode);
            int64_t got = c.width == 32
                              ? (c.trunc ? floatx80_to_int32_round_to_zero(a) : floatx80_to_int32(a))
                              : (c.trunc ? floatx80_to_int64_round_to_zero(a) : floatx80_to_int64(a));
            int sf = float_exception_flags & kFlagMask;
            c.t.cases++;
            bool value_ok = !in_range || (long double)got == want;
            if (!value_ok || sf != want_flags)
                c.t.fail(hex(a) + " mode " + std::to_string(mode) + ": got " + std::to_string(got) +
                         " flags " + std::to_string(sf) + " want flags " + std::to_string(want_flags));
        }
    }
}

TEST(SoftfloatHostExtended, ComparisonsAndWideningMatchHost) {
    Tally tc{"compare"}, tw{"widen"};
    Rng r(8);
    for (int i = 0; i < kCases; i++) {
        floatx80 a = gen_x80(r), b = gen_x80(r, x80_exp(a));
        // Random pairs are rarely equal, so about one case in eight repeats a to exercise the
        // equal outcome of eq and le.
        if (r.below(8) == 0) b = a;
        long double ha = to_ld(a), hb = to_ld(b);
        tc.cases++;
        if (floatx80_eq(a, b) != (ha == hb) || floatx80_lt_quiet(a, b) != std::isless(ha, hb) ||
            floatx80_le_quiet(a, b) != std::islessequal(ha, hb))
            tc.fail(hex(a) + " , " + hex(b));
        u128 s = gen_binary(r, FMT32), d = gen_binary(r, FMT64);
        float hs;
        double hd;
        uint32_t s32 = uint32_t(s);
        uint64_t d64 = uint64_t(d);
        std::memcpy(&hs, &s32, 4);
        std::memcpy(&hd, &d64, 8);
        ModeGuard g(0);
        floatx80 ws = float32_to_floatx80(s32), wd = float64_to_floatx80(d64);
        tw.cases++;
        // Widening is exact, so the mode has no effect and a plain host cast gives the expected
        // encoding. NaN inputs are left out of the comparison.
        if (!float32_is_nan(s32) && !same_x80(ws, from_ld((long double)hs))) tw.fail("single " + hex(s));
        if (!float64_is_nan(d64) && !same_x80(wd, from_ld((long double)hd))) tw.fail("double " + hex(d));
        // The shift varies the magnitude. A long double with a 64-bit significand holds any
        // int64_t, so the host cast is an exact reference.
        int64_t n = int64_t(r.next()) >> r.below(64);
        if (!same_x80(int64_to_floatx80(n), from_ld((long double)n))) tw.fail("int64 " + std::to_string(n));
        if (!same_x80(int32_to_floatx80(int32_t(n)), from_ld((long double)int32_t(n))))
            tw.fail("int32 " + std::to_string(int32_t(n)));
        // Accounts for the double, int64 and int32 checks; the increment further up counts the
        // single one.
        tw.cases += 3;
    }
}
