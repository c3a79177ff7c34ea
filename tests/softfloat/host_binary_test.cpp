// Seeded differential runs of the single and double formats against the host's float and
// double in every rounding mode. NaN results are compared as NaNs only (the package's default
// NaN and NaN choice are its own), out-of-range integer conversions by their invalid flag only.
#include "operands.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>

using namespace sftest;

namespace {

// The same mode number indexes this table and is given to ModeGuard, so the order here has to
// follow the package's numbering: 0 nearest, 1 toward zero, 2 down, 3 up. Reordering it would
// compare results rounded in different directions.
const int kHostMode[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_DOWNWARD, FE_UPWARD};
const int kFlagMask = float_flag_invalid | float_flag_divbyzero | float_flag_overflow | float_flag_underflow |
                      float_flag_inexact;
const int kCases = scaled(8000);

// Host flag bits have platform-defined values, so they are mapped to the package's constants
// before the two sets are compared as integers.
int host_flags() {
    int f = std::fetestexcept(FE_ALL_EXCEPT);
    return ((f & FE_INVALID) ? float_flag_invalid : 0) | ((f & FE_DIVBYZERO) ? float_flag_divbyzero : 0) |
           ((f & FE_OVERFLOW) ? float_flag_overflow : 0) | ((f & FE_UNDERFLOW) ? float_flag_underflow : 0) |
           ((f & FE_INEXACT) ? float_flag_inexact : 0);
}

// The flags are read right after fn and before the mode is put back, so they belong to fn alone.
// Returning to nearest keeps later host arithmetic independent of the mode under test. fn must
// store its result in a volatile, or the compiler may move the computation out of the window
// between the two mode changes.
template <typename Fn> int on_host(int mode, Fn fn) {
    std::fesetround(kHostMode[mode]);
    std::feclearexcept(FE_ALL_EXCEPT);
    fn();
    int f = host_flags();
    std::fesetround(FE_TONEAREST);
    return f;
}

// The package's routines and the host's type for one format.
struct Single {
    using bits = uint32_t;
    using host = float;
    static constexpr const BinFormat& fmt = FMT32;
    static bits add(bits a, bits b) { return float32_add(a, b); }
    static bits sub(bits a, bits b) { return float32_sub(a, b); }
    static bits mul(bits a, bits b) { return float32_mul(a, b); }
    static bits div(bits a, bits b) { return float32_div(a, b); }
    static bits rem(bits a, bits b) { return float32_rem(a, b); }
    static bits sqrt(bits a) { return float32_sqrt(a); }
    static bits rint(bits a) { return float32_round_to_int(a); }
    // The integer conversions return int64_t, the 32-bit ones included, so that they share one
    // function pointer type in the table in run_format.
    static int64_t to_i32(bits a) { return float32_to_int32(a); }
    static int64_t to_i32z(bits a) { return float32_to_int32_round_to_zero(a); }
    static int64_t to_i64(bits a) { return float32_to_int64(a); }
    static int64_t to_i64z(bits a) { return float32_to_int64_round_to_zero(a); }
    static bits from_i32(int32_t v) { return int32_to_float32(v); }
    static bits from_i64(int64_t v) { return int64_to_float32(v); }
    static int eq(bits a, bits b) { return float32_eq(a, b); }
    static int lt(bits a, bits b) { return float32_lt_quiet(a, b); }
    static int le(bits a, bits b) { return float32_le_quiet(a, b); }
    static bool is_nan(bits a) { return float32_is_nan(a); }
};

struct Double {
    using bits = uint64_t;
    using host = double;
    static constexpr const BinFormat& fmt = FMT64;
    static bits add(bits a, bits b) { return float64_add(a, b); }
    static bits sub(bits a, bits b) { return float64_sub(a, b); }
    static bits mul(bits a, bits b) { return float64_mul(a, b); }
    static bits div(bits a, bits b) { return float64_div(a, b); }
    static bits rem(bits a, bits b) { return float64_rem(a, b); }
    static bits sqrt(bits a) { return float64_sqrt(a); }
    static bits rint(bits a) { return float64_round_to_int(a); }
    static int64_t to_i32(bits a) { return float64_to_int32(a); }
    static int64_t to_i32z(bits a) { return float64_to_int32_round_to_zero(a); }
    static int64_t to_i64(bits a) { return float64_to_int64(a); }
    static int64_t to_i64z(bits a) { return float64_to_int64_round_to_zero(a); }
    static bits from_i32(int32_t v) { return int32_to_float64(v); }
    static bits from_i64(int64_t v) { return int64_to_float64(v); }
    static int eq(bits a, bits b) { return float64_eq(a, b); }
    static int lt(bits a, bits b) { return float64_lt_quiet(a, b); }
    static int le(bits a, bits b) { return float64_le_quiet(a, b); }
    static bool is_nan(bits a) { return float64_is_nan(a); }
};

// memcpy copies the bit pattern, NaN payload and sign of zero included, where a cast would convert
// the numeric value. F::bits and F::host must have the same size.
template <typename F> typename F::host to_host(typename F::bits b) {
    typename F::host h;
    std::memcpy(&h, &b, sizeof h);
    return h;
}
template <typename F> typename F::bits from_host(typename F::host h) {
    typename F::bits b;
    std::memcpy(&b, &h, sizeof b);
    return b;
}

// Messages stop after ten so that one broken routine does not flood the log, while count goes on
// rising; the caller has to assert that it is zero at the end.
struct Failures {
    int count = 0;
    void add(const std::string& what) {
        if (++count <= 10) ADD_FAILURE() << what;
    }
};

template <typename F>
void check(Failures& f, const char* op, const std::string& operands, int mode, typename F::bits got,
           int got_flags, typename F::host want, int want_flags) {
    typename F::bits w = from_host<F>(want);
    // Two NaNs match whatever their bits. Other results must agree bit for bit, so +0 and -0 count
    // as different except in the rem case below.
    bool same = (F::is_nan(got) && std::isnan(want)) || got == w;
    // The host library's remainder gives an exact zero the sign of the rounding mode; the
    // package gives it the sign of the dividend, checked by the edge tables.
    if (std::string(op) == "rem" && want == 0 && (got << 1) == 0) same = true;
    if (!same || got_flags != want_flags)
        f.add(std::string(op) + "(" + operands + ") mode " + std::to_string(mode) + ": got " +
              hex(u128(got)) + " flags " + std::to_string(got_flags) + ", host " + hex(u128(w)) + " flags " +
              std::to_string(want_flags));
}

template <typename F> void run_format(uint64_t seed) {
    using bits = typename F::bits;
    using host = typename F::host;
    Failures fails;
    // A fixed seed gives the same operands on each run, so a failure can be reproduced. Cases draw
    // from one sequence, so an added or removed draw changes the operands that follow.
    Rng r(seed);
    for (int i = 0; i < kCases; i++) {
        bits a = bits(gen_binary(r, F::fmt));
        bits b = bits(gen_binary(r, F::fmt, F::fmt.exp_of(a)));
        int mode = int(r.below(4));
        // Volatile operands stop the compiler from evaluating the host operations at compile time
        // or sharing one result between modes.
        volatile host ha = to_host<F>(a), hb = to_host<F>(b);
        std::string ops = hex(u128(a)) + ", " + hex(u128(b));
        struct Binary {
            const char* name;
            bits (*soft)(bits, bits);
            host (*hostop)(host, host);
        };
        static const Binary binaries[] = {
            {"add", F::add, [](host x, host y) { return x + y; }},
            {"sub", F::sub, [](host x, host y) { return x - y; }},
            {"mul", F::mul, [](host x, host y) { return x * y; }},
            {"div", F::div, [](host x, host y) { return x / y; }},
            {"rem", F::rem, [](host x, host y) { return host(std::remainder(x, y)); }},
        };
        for (const Binary& op : binaries) {
            volatile host hz = 0;
            // The host runs first, and on_host puts its mode back before the guard sets up the
            // package for the same mode. The guard ends with the iteration, and its single soft
            // call is the one whose flags are read.
            int hf = on_host(mode, [&] { hz = op.hostop(ha, hb); });
            ModeGuard g(mode);
            bits z = op.soft(a, b);
            check<F>(fails, op.name, ops, mode, z, float_exception_flags & kFlagMask, hz, hf);
        }
        struct Unary {
            const char* name;
            bits (*soft)(bits);
            host (*hostop)(host);
        };
        static const Unary unaries[] = {
            {"sqrt", F::sqrt, [](host x) { return host(std::sqrt(x)); }},
            {"round_to_int", F::rint, [](host x) { return host(std::rint(x)); }},
        };
        for (const Unary& op : unaries) {
            volatile host hz = 0;
            int hf = on_host(mode, [&] { hz = op.hostop(ha); });
            ModeGuard g(mode);
            bits z = op.soft(a);
            check<F>(fails, op.name, hex(u128(a)), mode, z, float_exception_flags & kFlagMask, hz, hf);
        }
        {
            // Integer conversions: the host rounds, the range is checked here.
            volatile host rounded = 0, truncated = 0;
            // std::rint raises inexact when it changes the value, so fr doubles as the expected
            // flags of the two conversions that use the current mode.
            int fr = on_host(mode, [&] { rounded = std::rint(ha); });
            // The flags of this call are dropped: whether trunc raises inexact is not something to
            // rely on, so inexact is derived below from want != ha.
            on_host(mode, [&] { truncated = std::trunc(ha); });
            struct Conv {
                const char* name;
                int64_t (*soft)(bits);
                int width;
                bool trunc;
            } convs[] = {{"to_int32", F::to_i32, 32, false},
                         {"to_int32_round_to_zero", F::to_i32z, 32, true},
                         {"to_int64", F::to_i64, 64, false},
                         {"to_int64_round_to_zero", F::to_i64z, 64, true}};
            for (const Conv& c : convs) {
                host want = c.trunc ? truncated : rounded;
                // Both limits are powers of two and exact in either format, whereas 2147483647 has
                // no exact float; hence the upper bound is exclusive. The test is on the rounded
                // value: the double 2147483647.5 goes to 2147483648 in nearest mode and expects
                // invalid, but truncates to 2147483647 and expects inexact.
                host lim = c.width == 32 ? host(2147483648.0) : host(9223372036854775808.0);
                bool in_range = !std::isnan(want) && want >= -lim && want < lim;
                int want_flags =
                    in_range ? (c.trunc ? (want != ha ? float_flag_inexact : 0) : fr) : float_flag_invalid;
                ModeGuard g(mode);
                int64_t got = c.soft(a);
                int sf = float_exception_flags & kFlagMask;
                if ((in_range && host(got) != want) || sf != want_flags)
                    fails.add(std::string(c.name) + "(" + hex(u128(a)) + ") mode " + std::to_string(mode) +
                              ": got " + std::to_string(got) + " flags " + std::to_string(sf));
            }
        }
        {
            int64_t n = int64_t(r.next()) >> r.below(64);
            volatile int64_t hn = n;
            volatile int32_t hn32 = int32_t(n);
            volatile host h64 = 0, h32 = 0;
            int f64 = on_host(mode, [&] { h64 = host(hn); });
            int f32 = on_host(mode, [&] { h32 = host(hn32); });
            ModeGuard g(mode);
            bits z = F::from_i64(n);
            check<F>(fails, "from_int64", std::to_string(n), mode, z, float_exception_flags & kFlagMask, h64,
                     f64);
            // Package flags accumulate until they are cleared. With n = 2^40 + 1 the conversion to
            // float above is inexact, while the low 32 bits are just 1 and convert exactly;
            // without this reset the old inexact flag would fail the second check.
            float_exception_flags = 0;
            z = F::from_i32(int32_t(n));
            check<F>(fails, "from_int32", std::to_string(int32_t(n)), mode, z,
                     float_exception_flags & kFlagMask, h32, f32);
        }
        // A NaN operand makes all three host comparisons false, and the package must return 0
        // likewise. Flags are not compared here.
        if (F::eq(a, b) != (ha == hb) || F::lt(a, b) != std::isless(ha, hb) ||
            F::le(a, b) != std::islessequal(ha, hb))
            fails.add("compare(" + ops + ")");
    }
    EXPECT_EQ(fails.count, 0);
}

} // namespace

TEST(SoftfloatHostBinary, SingleMatchesHostFloat) {
    run_format<Single>(11);
}
TEST(SoftfloatHostBinary, DoubleMatchesHostDouble) {
    run_format<Double>(12);
}

TEST(SoftfloatHostBinary, ConversionsBetweenSingleAndDouble) {
    Failures fails;
    Rng r(13);
    for (int i = 0; i < kCases; i++) {
        uint64_t d = uint64_t(gen_binary(r, FMT64));
        uint32_t s = uint32_t(gen_binary(r, FMT32));
        // Doubles near the single range make the narrowing round, overflow and underflow.
        if (r.below(2)) {
            // Biased exponents 873 to 1152, that is 2^-150 to 2^129, reach past single's smallest
            // subnormal 2^-149 and its top binade 2^127. Sign and fraction stay as drawn, so a NaN
            // or an infinity turns into a finite double here.
            int32_t e = 1023 - 150 + int32_t(r.below(280));
            d = (d & ~(uint64_t(0x7FF) << 52)) | (uint64_t(e) << 52);
        }
        int mode = int(r.below(4));
        volatile double hd = to_host<Double>(d);
        volatile float hs = to_host<Single>(s);
        volatile float hn = 0;
        volatile double hw = 0;
        int fn = on_host(mode, [&] { hn = float(hd); });
        int fw = on_host(mode, [&] { hw = double(hs); });
        ModeGuard g(mode);
        uint32_t n = float64_to_float32(d);
        // The template argument names the result's format, since it selects the NaN test and the
        // bit width, while the operand goes in as text.
        check<Single>(fails, "float64_to_float32", hex(u128(d)), mode, n, float_exception_flags & kFlagMask,
                      hn, fn);
        float_exception_flags = 0;
        uint64_t w = float32_to_float64(s);
        check<Double>(fails, "float32_to_float64", hex(u128(s)), mode, w, float_exception_flags & kFlagMask,
                      hw, fw);
    }
    EXPECT_EQ(fails.count, 0);
}
