// Tables of the floating-point package's defined corner cases: signed zeros, invalid
// operations and the all-ones default NaN, NaN choice and quieting, overflow and tininess,
// rounding precisions, integer conversion limits, and the exact results the FPU depends on.
#include "operands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace sftest;

namespace {

// As a whole significand this bit encodes a power of two, so X(0x3FFF + n, I) is 2^n. The
// quadruple comparison further down also uses it as the sign bit of a float128's high word.
constexpr uint64_t I = 0x8000000000000000ull; // extended integer bit

// The first argument holds the sign in bit 15 and the exponent, biased by 0x3FFF, in the low 15
// bits. Nothing is normalized or checked, so the tables can build encodings such as a NaN whose
// integer bit is clear.
floatx80 X(uint16_t se, uint64_t sig) {
    return floatx80{se, sig};
}
// The overloads bring every result format to one u128, so a single row type and a bitwise
// comparison serve them all. Comparing bits rather than values tells -0 from +0 and one NaN from
// another. Here the sign and exponent land in bits 64 to 79.
u128 bits(floatx80 a) {
    return (u128(a.sign_exponent) << 64) | a.significand;
}
u128 bits(float128 a) {
    return from_q(a);
}
// Doubles arrive here directly. A 32-bit argument would convert equally well to this overload and
// to the int64_t one, which is ambiguous, so the rows cast single results to uint64_t and int32
// results to int64_t first.
u128 bits(uint64_t a) {
    return a;
}
// Going through uint64_t stops the sign from spreading into the upper half: -2 becomes
// 0xFFFFFFFFFFFFFFFE with 64 zero bits above it.
u128 bits(int64_t a) {
    return u128(uint64_t(a));
}

// An exponent field equal to the bias with only the integer bit set is 1, and adding 0x8000 to the
// field negates it, giving 0xBFFF. Zero needs both the exponent and the significand clear.
const floatx80 ONE = X(0x3FFF, I), MONE = X(0xBFFF, I), TWO = X(0x4000, I), ZERO = X(0, 0),
               MZERO = X(0x8000, 0);
// An infinity has the top exponent, the integer bit and no fraction. DNAN is the pattern expected
// when an invalid operation has no NaN operand to pass on, and its sign bit is set whatever the
// operands' signs.
const floatx80 INF = X(0x7FFF, I), MINF = X(0xFFFF, I), DNAN = X(0xFFFF, ~0ull);
// Bit 62 is the quiet bit: set in QNAN, clear in SNAN. The differing low digits, 0x123 and 0x456,
// show which operand a result was taken from.
const floatx80 QNAN = X(0x7FFF, 0xC000000000000123ull), SNAN = X(0x7FFF, 0x8000000000000456ull);
// Largest finite value: the highest exponent below the infinities and NaNs, with a full
// significand.
const floatx80 MAXX = X(0x7FFE, ~0ull);
// A double always fits in the extended format, so the conversion neither rounds nor raises
// inexact. That matters because some expected values call this while the table is being built,
// outside any mode guard. A literal such as -2.9 stands for the nearest double, not the exact
// decimal.
floatx80 dbl(double v) { // exact small values through the double conversion
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return float64_to_floatx80(b);
}

// One case: the settings to run under, the operation, and the exact bits and flags it must leave
// behind.
struct Row {
    const char* what;
    // 0 rounds to nearest with ties to even, 1 toward zero, 2 down and 3 up.
    int mode;
    // Applies to extended results: 80 keeps all 64 significand bits, 64 keeps 53 and 32 keeps 24.
    int precision;
    // 0 judges tininess after rounding, 1 before rounding. The choice shows only when rounding
    // lifts a result to the smallest normal.
    int tininess;
    // Deferred so that the operation executes under the row's own settings, not those in force
    // when the table is built.
    std::function<u128()> run;
    u128 want;
    // The complete set of expected flags. The comparison is for equality, so an extra flag fails
    // the row just as a missing one does.
    int flags;
};

// Runs the rows in order, and a failing row does not stop the later ones.
void run_table(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        // Scoped to the loop body, so the result and flags must be checked before it goes out of
        // scope. The loop never clears the flags itself and relies on the guard to start each row
        // with none raised.
        ModeGuard g(r.mode, r.precision, r.tininess);
        u128 got = r.run();
        EXPECT_TRUE(got == r.want && float_exception_flags == r.flags)
            << r.what << " (mode " << r.mode << ", precision " << r.precision << "): got " << hex(got)
            << " flags " << int(float_exception_flags) << ", want " << hex(r.want) << " flags " << r.flags;
    }
}

// Short names that can be joined with |, as in OV | NX for an overflow, which is also inexact.
const int INV = float_flag_invalid, DZ = float_flag_divbyzero, OV = float_flag_overflow,
          UF = float_flag_underflow, NX = float_flag_inexact;

} // namespace

TEST(SoftfloatEdges, SignedZerosAndInvalidOperations) {
    std::vector<Row> rows;
    // An exact zero sum of opposite-signed operands is +0 in every mode except 2, rounding down,
    // where it is -0. The expected value is therefore chosen per mode.
    for (int mode = 0; mode < 4; mode++) {
        rows.push_back({"1 + -1", mode, 80, 0, [] { return bits(floatx80_add(ONE, MONE)); },
                        bits(mode == 2 ? MZERO : ZERO), 0});
        // With both operands negative the sign is not in doubt, so the mode must not matter.
        rows.push_back(
            {"-0 + -0", mode, 80, 0, [] { return bits(floatx80_add(MZERO, MZERO)); }, bits(MZERO), 0});
        rows.push_back({"1 - 1 (single)", mode, 80, 0,
                        [] { return bits(uint64_t(float32_sub(0x3F800000, 0x3F800000))); },
                        mode == 2 ? 0x80000000 : 0, 0});
        // The sign of a quadruple is bit 127 of the packed value, so -0 is that bit alone.
        rows.push_back({"1 - 1 (quadruple)", mode, 80, 0,
                        [] { return bits(float128_sub(int32_to_float128(1), int32_to_float128(1))); },
                        mode == 2 ? u128(1) << 127 : 0, 0});
    }
    rows.push_back({"inf + -inf", 0, 80, 0, [] { return bits(floatx80_add(INF, MINF)); }, bits(DNAN), INV});
    rows.push_back({"inf - inf", 0, 80, 0, [] { return bits(floatx80_sub(INF, INF)); }, bits(DNAN), INV});
    rows.push_back({"0 * inf", 0, 80, 0, [] { return bits(floatx80_mul(ZERO, INF)); }, bits(DNAN), INV});
    // Invalid takes the place of divide-by-zero here, because the dividend is zero too.
    rows.push_back({"0 / 0", 0, 80, 0, [] { return bits(floatx80_div(ZERO, MZERO)); }, bits(DNAN), INV});
    rows.push_back({"inf / inf", 0, 80, 0, [] { return bits(floatx80_div(INF, MINF)); }, bits(DNAN), INV});
    rows.push_back({"sqrt(-1)", 0, 80, 0, [] { return bits(floatx80_sqrt(MONE)); }, bits(DNAN), INV});
    // Negative zero is the one negative operand whose root is valid: it comes back unchanged and
    // raises nothing.
    rows.push_back({"sqrt(-0)", 0, 80, 0, [] { return bits(floatx80_sqrt(MZERO)); }, bits(MZERO), 0});
    rows.push_back({"sqrt(-inf)", 0, 80, 0, [] { return bits(floatx80_sqrt(MINF)); }, bits(DNAN), INV});
    rows.push_back({"rem(inf, 1)", 0, 80, 0, [] { return bits(floatx80_rem(INF, ONE)); }, bits(DNAN), INV});
    // A zero divisor makes a remainder invalid. Only division of a finite nonzero value reports
    // divide-by-zero, as the next rows show.
    rows.push_back({"rem(1, 0)", 0, 80, 0, [] { return bits(floatx80_rem(ONE, ZERO)); }, bits(DNAN), INV});
    rows.push_back({"1 / 0", 0, 80, 0, [] { return bits(floatx80_div(ONE, ZERO)); }, bits(INF), DZ});
    rows.push_back({"-1 / 0", 0, 80, 0, [] { return bits(floatx80_div(MONE, ZERO)); }, bits(MINF), DZ});
    // The dividend is already infinite, so the infinity is exact and the divide-by-zero flag stays
    // clear.
    rows.push_back({"inf / 0", 0, 80, 0, [] { return bits(floatx80_div(INF, ZERO)); }, bits(INF), 0});
    rows.push_back({"1 / -inf", 0, 80, 0, [] { return bits(floatx80_div(ONE, MINF)); }, bits(MZERO), 0});
    rows.push_back({"single inf + -inf", 0, 80, 0,
                    [] { return bits(uint64_t(float32_add(0x7F800000, 0xFF800000))); }, 0xFFFFFFFF, INV});
    rows.push_back({"single sqrt(-0)", 0, 80, 0, [] { return bits(uint64_t(float32_sqrt(0x80000000))); },
                    0x80000000, 0});
    rows.push_back({"single sqrt(-1)", 0, 80, 0, [] { return bits(uint64_t(float32_sqrt(0xBF800000))); },
                    0xFFFFFFFF, INV});
    // The shift leaves 64 one bits, the double default NaN, with the upper half clear as the
    // uint64_t overload of bits produces it.
    rows.push_back({"double 0 / 0", 0, 80, 0, [] { return bits(float64_div(0, 0)); }, ~u128(0) >> 64, INV});
    rows.push_back({"quadruple 0 * inf", 0, 80, 0,
                    [] {
                        // 0x7FFF in the top 16 bits with everything else zero is the quadruple
                        // infinity.
                        return bits(float128_mul(float128{0, 0}, float128{0x7FFF000000000000ull, 0}));
                    },
                    ~u128(0), INV});
    run_table(rows);
}

TEST(SoftfloatEdges, NaNRecognitionChoiceAndConversion) {
    // NaN recognition ignores the integer bit. This value has it clear but has a nonzero fraction,
    // so it is a NaN, and its quiet bit keeps it from being signaling.
    EXPECT_EQ(floatx80_is_nan(X(0x7FFF, 0x4000000000000000ull)), 1);
    EXPECT_EQ(floatx80_is_signaling_nan(X(0x7FFF, 0x4000000000000000ull)), 0);
    // With no fraction bits the value is not a NaN, even though the integer bit is missing.
    EXPECT_EQ(floatx80_is_nan(X(0x7FFF, 0)), 0);
    EXPECT_EQ(floatx80_is_signaling_nan(SNAN), 1);
    EXPECT_EQ(float32_is_signaling_nan(0x7F800001), 1);
    EXPECT_EQ(float32_is_signaling_nan(0x7FC00000), 0);
    EXPECT_EQ(float64_is_nan(0x7FF0000000000000ull), 0);
    // Only the low word is nonzero, so the test has to look at both halves of the fraction.
    EXPECT_EQ(float128_is_signaling_nan(float128{0x7FFF000000000000ull, 1}), 1);
    EXPECT_EQ(float128_is_nan(float128{0x7FFF800000000000ull, 0}), 1);
    const floatx80 QS = X(0x7FFF, SNAN.significand | 0x4000000000000000ull); // SNAN quieted
    // A lone NaN operand is returned quieted. When one operand is signaling and the other quiet,
    // the quiet one wins on either side, and invalid is still raised. With two quiet NaNs the row
    // expects the first.
    std::vector<Row> rows = {
        {"sNaN + 1", 0, 80, 0, [] { return bits(floatx80_add(SNAN, ONE)); }, bits(QS), INV},
        {"1 * sNaN", 0, 80, 0, [] { return bits(floatx80_mul(ONE, SNAN)); }, bits(QS), INV},
        {"sNaN a, qNaN b", 0, 80, 0, [] { return bits(floatx80_sub(SNAN, QNAN)); }, bits(QNAN), INV},
        {"qNaN a, sNaN b", 0, 80, 0, [=] { return bits(floatx80_div(QNAN, SNAN)); }, bits(QNAN), INV},
        {"qNaN a, qNaN b", 0, 80, 0,
         [] { return bits(propagateFloatx80NaN(QNAN, X(0xFFFF, I | 0x4000000000000001ull))); }, bits(QNAN),
         0},
        {"1, qNaN b", 0, 80, 0, [] { return bits(floatx80_rem(ONE, QNAN)); }, bits(QNAN), 0},
        {"sqrt(sNaN)", 0, 80, 0, [] { return bits(floatx80_sqrt(SNAN)); }, bits(QS), INV},
        {"NaN without integer bit gets it", 0, 80, 0,
         [] { return bits(floatx80_add(X(0x7FFF, 0x4000000000000001ull), ONE)); },
         bits(X(0x7FFF, 0xC000000000000001ull)), 0},
        {"single sNaN + 1", 0, 80, 0, [] { return bits(uint64_t(float32_add(0xFF800001, 0x3F800000))); },
         0xFFC00001, INV},
        {"double qNaN a, sNaN b", 0, 80, 0,
         [] { return bits(float64_mul(0x7FF8000000000002ull, 0x7FF0000000000001ull)); },
         0x7FF8000000000002ull, INV},
        {"quadruple sNaN a, qNaN b", 0, 80, 0,
         [] {
             // The quiet second operand is chosen complete with its sign and payload 7, while the
             // signaling first operand accounts for the invalid flag.
             return bits(propagateFloat128NaN(float128{0x7FFF000000000000ull, 5},
                                              float128{0xFFFF800000000000ull, 7}));
         },
         bits(float128{0xFFFF800000000000ull, 7}), INV},
        // Conversions keep sign and top fraction bits, set the quiet (and integer) bit.
        {"single NaN to extended", 0, 80, 0, [] { return bits(float32_to_floatx80(0xFF800001)); },
         bits(X(0xFFFF, 0xC000010000000000ull)), INV},
        {"extended NaN to single", 0, 80, 0,
         [] { return bits(uint64_t(floatx80_to_float32(X(0x7FFF, 0x8000030000000000ull)))); },
         0x7FC00001 | 0x2, INV},
        {"extended NaN to double", 0, 80, 0,
         [] { return bits(floatx80_to_float64(X(0xFFFF, 0xC000000000000800ull))); }, 0xFFF8000000000001ull,
         0},
        {"double sNaN to single", 0, 80, 0,
         [] { return bits(uint64_t(float64_to_float32(0x7FF0000000000001ull))); }, 0x7FC00000, INV},
        {"extended NaN to quadruple", 0, 80, 0,
         [] { return bits(floatx80_to_float128(X(0x7FFF, 0xC000000000000001ull))); },
         (u128(0x7FFF8000) << 96) | (u128(1) << 49), 0},
    };
    // Payloads in the conversion rows move with the fraction's top end. Single fraction 1 shifts
    // left 40 bits into the extended one; extended 0x8000030000000000 shifts right 40 to fraction
    // 3, and the quiet bit makes 0x7FC00003. Extended to quadruple shifts left 49. A double
    // payload of 1 is below single's reach and vanishes, so the quiet bit alone keeps the result a
    // NaN.
    run_table(rows);
}

TEST(SoftfloatEdges, OverflowTininessAndPrecision) {
    // Exponent field 1 with the integer bit set; values with a smaller magnitude are subnormal.
    const floatx80 MIN_NORMAL = X(0x0001, I);
    // (largest subnormal) * (1 + 2^-63) rounds up to the smallest normal in mode 0.
    const floatx80 ONE_PLUS = X(0x3FFF, I | 1);
    // In units of the last subnormal place, the largest subnormal times ONE_PLUS is 2^63 - 2^-63.
    // Rounded to 64 bits with no exponent limit it reaches 2^63, so it is tiny only when judged
    // before rounding. The tie row gives 2^63 - 0.5, which 64 bits hold exactly, so it is tiny
    // even after rounding. On overflow, a mode that rounds away from the infinity yields the
    // largest finite value at the current precision: 24 one bits at 32, 53 at 64.
    std::vector<Row> rows = {
        {"overflow, toward zero", 1, 80, 0, [] { return bits(floatx80_add(MAXX, MAXX)); }, bits(MAXX),
         OV | NX},
        {"overflow, nearest", 0, 80, 0, [] { return bits(floatx80_add(MAXX, MAXX)); }, bits(INF), OV | NX},
        {"negative overflow, toward +inf", 3, 80, 0, [] { return bits(floatx80_mul(X(0xFFFE, I), TWO)); },
         bits(X(0xFFFE, ~0ull)), OV | NX},
        {"overflow at precision 32", 1, 32, 0, [] { return bits(floatx80_mul(MAXX, TWO)); },
         bits(X(0x7FFE, 0xFFFFFF0000000000ull)), OV | NX},
        {"overflow at precision 64", 2, 64, 0, [] { return bits(floatx80_mul(MAXX, TWO)); },
         bits(X(0x7FFE, 0xFFFFFFFFFFFFF800ull)), OV | NX},
        {"tie into the smallest normal stays tiny", 0, 80, 0,
         [] { return bits(floatx80_mul(X(0x3FFF, ~0ull), X(0x0000, 0x4000000000000000ull))); },
         bits(MIN_NORMAL), UF | NX},
        {"rounds to smallest normal, after", 3, 80, 0,
         [=] { return bits(floatx80_mul(X(0x0000, ~0ull >> 1 | 0), ONE_PLUS)); }, bits(MIN_NORMAL), NX},
        {"rounds to smallest normal, before", 3, 80, 1,
         [=] { return bits(floatx80_mul(X(0x0000, ~0ull >> 1 | 0), ONE_PLUS)); }, bits(MIN_NORMAL), UF | NX},
        {"single rounds to smallest normal, after", 0, 80, 0,
         [] { return bits(uint64_t(float32_mul(0x007FFFFF, 0x3F800001))); }, 0x00800000, NX},
        {"single rounds to smallest normal, before", 0, 80, 1,
         [] { return bits(uint64_t(float32_mul(0x007FFFFF, 0x3F800001))); }, 0x00800000, UF | NX},
        {"exact subnormal raises nothing", 0, 80, 1,
         [] { return bits(floatx80_mul(X(0x0001, I), X(0x3FFE, I))); },
         bits(X(0x0000, 0x4000000000000000ull)), 0},
        {"1 + 2^-30 at precision 32", 0, 32, 0, [] { return bits(floatx80_add(ONE, X(0x3FE1, I))); },
         bits(ONE), NX},
        {"1 + 2^-30 at precision 80", 0, 80, 0, [] { return bits(floatx80_add(ONE, X(0x3FE1, I))); },
         bits(X(0x3FFF, I | (1ull << 33))), 0},
        {"precision 64 clears the low 11 bits", 0, 64, 0,
         [] { return bits(floatx80_add(ONE, X(0x3FFF, I | 0xFFF))); }, bits(X(0x4000, I | 0x800)), NX},
        {"precision 32 tie to even", 0, 32, 0, [] { return bits(floatx80_add(ONE, X(0x3FE7, I))); },
         bits(ONE), NX},
        {"precision 32 carry out", 3, 32, 0,
         [] { return bits(floatx80_add(X(0x3FFF, 0xFFFFFF0000000000ull), X(0x3FC0, I))); }, bits(TWO), NX},
        {"remainder ignores the precision", 0, 32, 0,
         [] { return bits(floatx80_rem(X(0x3FFF, I | 1), X(0x4000, I))); },
         bits(X(0xBFFE, 0xFFFFFFFFFFFFFFFEull)), 0},
        {"round_to_int ignores the precision", 0, 32, 0,
         [] { return bits(floatx80_round_to_int(X(0x4027, I | (3ull << 22)))); },
         bits(X(0x4027, I | (1ull << 24))), NX},
        {"int32 to extended ignores the precision", 0, 32, 0,
         [] { return bits(int32_to_floatx80(0x7FFFFFFF)); }, bits(X(0x401D, 0xFFFFFFFE00000000ull)), 0},
        {"sqrt(2)", 0, 80, 0, [] { return bits(floatx80_sqrt(TWO)); }, bits(X(0x3FFF, 0xB504F333F9DE6484ull)),
         NX},
        {"extended exponent 0 to single", 0, 80, 0,
         [] { return bits(uint64_t(floatx80_to_float32(X(0, I)))); }, 0, UF | NX},
        {"extended exponent 0 to single, up", 3, 80, 0,
         [] { return bits(uint64_t(floatx80_to_float32(X(0, 1)))); }, 1, UF | NX},
        {"largest double to single, nearest", 0, 80, 0,
         [] { return bits(uint64_t(float64_to_float32(0x7FEFFFFFFFFFFFFFull))); }, 0x7F800000, OV | NX},
        {"largest double to single, toward zero", 1, 80, 0,
         [] { return bits(uint64_t(float64_to_float32(0x7FEFFFFFFFFFFFFFull))); }, 0x7F7FFFFF, OV | NX},
        {"round-and-pack single", 0, 80, 0,
         [] { return bits(uint64_t(roundAndPackFloat32(0, 0x7E, 0x40000040))); }, 0x3F800000, NX},
        {"round-and-pack single subnormal", 0, 80, 0,
         [] { return bits(uint64_t(roundAndPackFloat32(1, 0, 0x200))); }, 0x80000004, 0},
        {"round-and-pack double", 3, 80, 0,
         [] { return bits(roundAndPackFloat64(0, 0x3FE, 0x4000000000000001ull)); }, 0x3FF0000000000001ull,
         NX},
        {"round-and-pack extended", 0, 80, 0, [] { return bits(roundAndPackFloatx80(80, 1, 0x3FFF, I, I)); },
         bits(X(0xBFFF, I)), NX},
    };
    // The round-and-pack rows pass significands with extra low bits: 7 for single, 10 for double,
    // a second word for extended. Single 0x40000040 ends in exactly half a unit, so the tie goes
    // to even. The leading bit carries into the exponent when packed, which is why 0x7E gives
    // 0x3F800000, whose exponent field is 0x7F.
    run_table(rows);
}

TEST(SoftfloatEdges, IntegerConversions) {
    // Out-of-range values saturate by sign and raise invalid without inexact; a NaN gives the
    // positive limit whatever its sign. The range is judged after rounding: 2^31 - 0.5 rounds up
    // to 2^31 and is invalid, but toward zero it is 0x7FFFFFFF and merely inexact. Likewise -2^31
    // - 0.5 truncates to a valid INT32_MIN. For the smallest single subnormal, 2^-149, the
    // extended exponent is 16383 - 149 = 16234.
    std::vector<Row> rows = {
        {"NaN to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(QNAN))); },
         bits(int64_t(0x7FFFFFFF)), INV},
        {"-NaN to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(DNAN))); },
         bits(int64_t(0x7FFFFFFF)), INV},
        {"-inf to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(MINF))); },
         bits(int64_t(INT32_MIN)), INV},
        {"2^31 to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(X(0x401E, I)))); },
         bits(int64_t(0x7FFFFFFF)), INV},
        {"-2^31 to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(X(0xC01E, I)))); },
         bits(int64_t(INT32_MIN)), 0},
        {"2.5 nearest", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(dbl(2.5)))); }, bits(int64_t(2)),
         NX},
        {"2.5 up", 3, 80, 0, [] { return bits(int64_t(floatx80_to_int32(dbl(2.5)))); }, bits(int64_t(3)), NX},
        {"-2.5 down", 2, 80, 0, [] { return bits(int64_t(floatx80_to_int32(dbl(-2.5)))); }, bits(int64_t(-3)),
         NX},
        {"3e9 to int32", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32(dbl(3e9)))); },
         bits(int64_t(0x7FFFFFFF)), INV},
        {"-2.9 truncated", 0, 80, 0, [] { return bits(int64_t(floatx80_to_int32_round_to_zero(dbl(-2.9)))); },
         bits(int64_t(-2)), NX},
        {"-2^31 - 0.5 truncated", 0, 80, 0,
         [] { return bits(int64_t(floatx80_to_int32_round_to_zero(dbl(-2147483648.5)))); },
         bits(int64_t(INT32_MIN)), NX},
        {"-2^63 to int64", 0, 80, 0, [] { return bits(floatx80_to_int64(X(0xC03E, I))); }, bits(INT64_MIN),
         0},
        {"2^63 to int64", 0, 80, 0, [] { return bits(floatx80_to_int64(X(0x403E, I))); }, bits(INT64_MAX),
         INV},
        {"single -2^31 truncated", 0, 80, 0,
         [] { return bits(int64_t(float32_to_int32_round_to_zero(0xCF000000))); }, bits(int64_t(INT32_MIN)),
         0},
        {"single below -2^31 truncated", 0, 80, 0,
         [] { return bits(int64_t(float32_to_int32_round_to_zero(0xCF000001))); }, bits(int64_t(INT32_MIN)),
         INV},
        {"single NaN truncated", 0, 80, 0,
         [] { return bits(int64_t(float32_to_int32_round_to_zero(0xFFC00000))); }, bits(int64_t(0x7FFFFFFF)),
         INV},
        {"int32 -2^31 to extended", 0, 80, 0, [] { return bits(int32_to_floatx80(INT32_MIN)); },
         bits(X(0xC01E, I)), 0},
        {"int32 1 to extended", 0, 80, 0, [] { return bits(int32_to_floatx80(1)); }, bits(ONE), 0},
        {"int32 0 to extended", 2, 80, 0, [] { return bits(int32_to_floatx80(0)); }, bits(ZERO), 0},
        {"int64 -2^63 to extended", 0, 80, 0, [] { return bits(int64_to_floatx80(INT64_MIN)); },
         bits(X(0xC03E, I)), 0},
        {"2^24 + 1 to single, nearest", 0, 80, 0, [] { return bits(uint64_t(int32_to_float32(16777217))); },
         0x4B800000, NX},
        {"2^24 + 1 to single, up", 3, 80, 0, [] { return bits(uint64_t(int32_to_float32(16777217))); },
         0x4B800001, NX},
        {"-2^31 to single", 0, 80, 0, [] { return bits(uint64_t(int32_to_float32(INT32_MIN))); }, 0xCF000000,
         0},
        {"-2^63 to double", 0, 80, 0, [] { return bits(int64_to_float64(INT64_MIN)); }, 0xC3E0000000000000ull,
         0},
        {"int64 to quadruple is exact", 0, 80, 0, [] { return bits(int64_to_float128(INT64_MAX)); },
         (u128(0x403DFFFFFFFFFFFFull) << 64) | (u128(0xFFFCull) << 48), 0},
        {"quadruple 2^31 - 0.5 to int32, up", 3, 80, 0,
         [] { return bits(int64_t(float128_to_int32(float64_to_float128(0x41DFFFFFFFE00000ull)))); },
         bits(int64_t(0x7FFFFFFF)), INV},
        {"quadruple 2^31 - 0.5 to int32, toward zero", 1, 80, 0,
         [] { return bits(int64_t(float128_to_int32(float64_to_float128(0x41DFFFFFFFE00000ull)))); },
         bits(int64_t(0x7FFFFFFF)), NX},
        {"single subnormal to extended", 0, 80, 0, [] { return bits(float32_to_floatx80(0x00000001)); },
         bits(X(16234, I)), 0},
    };
    run_table(rows);
}

TEST(SoftfloatEdges, RemainderRoundToIntAndComparisons) {
    const float128 Q2_64 = float128{0x403F000000000000ull, 0};
    // Quadruple has 112 fraction bits, so at 2^64 the units bit is 112 - 64 = 48, and bit 47 is
    // worth one half.
    const float128 Q2_64_HALF = float128{0x403F000000000000ull, 1ull << 47}; // units bit is lower bit 48
    // The remainder uses the quotient rounded to nearest, ties to even, so it can be negative. 5/2
    // = 2.5 goes to 2 and leaves 1; 7/2 = 3.5 goes to 4 and leaves -1. A zero remainder keeps the
    // dividend's sign. Even powers of two are 1 more than a multiple of 3 and odd ones 1 less,
    // which gives 1 for 2^16000 and -1 for 2^16001 and checks that a long reduction loses no
    // quotient parity.
    std::vector<Row> rows = {
        {"rem(5, 2)", 0, 80, 0, [] { return bits(floatx80_rem(dbl(5), TWO)); }, bits(ONE), 0},
        {"rem(7, 2)", 0, 80, 0, [] { return bits(floatx80_rem(dbl(7), TWO)); }, bits(MONE), 0},
        {"rem(-4, 2)", 0, 80, 0, [] { return bits(floatx80_rem(dbl(-4), TWO)); }, bits(MZERO), 0},
        {"rem(1, inf)", 0, 80, 0, [] { return bits(floatx80_rem(ONE, INF)); }, bits(ONE), 0},
        {"rem(0.25, 2): far below", 0, 80, 0, [] { return bits(floatx80_rem(dbl(0.25), TWO)); },
         bits(dbl(0.25)), 0},
        {"rem(1.5, 2): one below", 0, 80, 0, [] { return bits(floatx80_rem(dbl(1.5), TWO)); },
         bits(dbl(-0.5)), 0},
        {"rem(2^16000, 3): long quotient", 0, 80, 0,
         [] { return bits(floatx80_rem(X(0x3FFF + 16000, I), dbl(3))); }, bits(ONE), 0},
        {"rem(2^16001, 3)", 0, 80, 0, [] { return bits(floatx80_rem(X(0x3FFF + 16001, I), dbl(3))); },
         bits(MONE), 0},
        {"double rem(7, 2)", 0, 80, 0,
         [] { return bits(float64_rem(0x401C000000000000ull, 0x4000000000000000ull)); },
         0xBFF0000000000000ull, 0},
        {"double rem(5, 2)", 0, 80, 0,
         [] { return bits(float64_rem(0x4014000000000000ull, 0x4000000000000000ull)); },
         0x3FF0000000000000ull, 0},
        {"round 0.5 nearest", 0, 80, 0, [] { return bits(floatx80_round_to_int(dbl(0.5))); }, bits(ZERO), NX},
        {"round 0.75 nearest", 0, 80, 0, [] { return bits(floatx80_round_to_int(dbl(0.75))); }, bits(ONE),
         NX},
        {"round -0.25 down", 2, 80, 0, [] { return bits(floatx80_round_to_int(dbl(-0.25))); }, bits(MONE),
         NX},
        {"round -0.25 up", 3, 80, 0, [] { return bits(floatx80_round_to_int(dbl(-0.25))); }, bits(MZERO), NX},
        {"round 0.25 up", 3, 80, 0, [] { return bits(floatx80_round_to_int(dbl(0.25))); }, bits(ONE), NX},
        {"round 2.5 nearest", 0, 80, 0, [] { return bits(floatx80_round_to_int(dbl(2.5))); }, bits(TWO), NX},
        {"round 2^64 - 0.5 carries out", 3, 80, 0,
         [] { return bits(floatx80_round_to_int(X(0x403E - 1, ~0ull))); }, bits(X(0x403E, I)), NX},
        {"round leaves 2^63 + 1", 0, 80, 0, [] { return bits(floatx80_round_to_int(X(0x403E, I | 1))); },
         bits(X(0x403E, I | 1)), 0},
        {"round sNaN", 0, 80, 0, [] { return bits(floatx80_round_to_int(SNAN)); },
         bits(X(0x7FFF, SNAN.significand | 0x4000000000000000ull)), INV},
        {"quadruple 2^64 + 0.5 nearest", 0, 80, 0, [=] { return bits(float128_round_to_int(Q2_64_HALF)); },
         bits(Q2_64), NX},
        {"quadruple 2^64 + 0.5 up", 3, 80, 0, [=] { return bits(float128_round_to_int(Q2_64_HALF)); },
         bits(Q2_64) | (u128(1) << 48), NX},
    };
    run_table(rows);

    struct Cmp {
        const char* what;
        int got;
        int want;
        int flags;
    };
    // Checks one comparison. These run without a mode guard, since ordering involves no rounding,
    // and the result must be exactly 0 or 1.
    auto cmp = [](const char* what, std::function<int()> f, int want, int flags) {
        // Flags accumulate, so without this reset one comparison's invalid would show up in the
        // next check.
        float_exception_flags = 0;
        int got = f();
        EXPECT_TRUE(got == want && float_exception_flags == flags)
            << what << ": got " << got << " flags " << int(float_exception_flags);
    };
    // The zeros compare equal although their bits differ; the next two checks follow from that,
    // with lt false and le true.
    cmp(
        "x80 eq(+0, -0)", [] { return floatx80_eq(ZERO, MZERO); }, 1, 0);
    cmp(
        "x80 lt(-0, +0)", [] { return floatx80_lt(MZERO, ZERO); }, 0, 0);
    cmp(
        "x80 le(-0, +0)", [] { return floatx80_le(MZERO, ZERO); }, 1, 0);
    // For two negative values the order of magnitudes is reversed, so the larger exponent means
    // the smaller number.
    cmp(
        "x80 lt(-2, -1)", [] { return floatx80_lt(X(0xC000, I), MONE); }, 1, 0);
    cmp(
        "x80 lt(-1, -2)", [] { return floatx80_lt(MONE, X(0xC000, I)); }, 0, 0);
    // The plain le and lt forms raise invalid for any NaN, quiet ones included, and return 0.
    cmp(
        "x80 le(qNaN, 1)", [] { return floatx80_le(QNAN, ONE); }, 0, INV);
    cmp(
        "x80 le_quiet(qNaN, 1)", [] { return floatx80_le_quiet(QNAN, ONE); }, 0, 0);
    // The quiet forms stay silent only for quiet NaNs; a signaling one still raises invalid.
    cmp(
        "x80 lt_quiet(1, sNaN)", [] { return floatx80_lt_quiet(ONE, SNAN); }, 0, INV);
    // Equality is quiet by default, unlike le and lt, and a NaN is unequal even to itself.
    cmp(
        "x80 eq(qNaN, qNaN)", [] { return floatx80_eq(QNAN, QNAN); }, 0, 0);
    cmp(
        "x80 eq_signaling(qNaN, 1)", [] { return floatx80_eq_signaling(QNAN, ONE); }, 0, INV);
    cmp(
        "x80 eq(sNaN, 1)", [] { return floatx80_eq(SNAN, ONE); }, 0, INV);
    cmp(
        "x80 lt(1, inf)", [] { return floatx80_lt(ONE, INF); }, 1, 0);
    cmp(
        "single eq(-0, +0)", [] { return float32_eq(0x80000000, 0); }, 1, 0);
    cmp(
        "single lt(-0, +0)", [] { return float32_lt(0x80000000, 0); }, 0, 0);
    cmp(
        "single le(qNaN, 1)", [] { return float32_le(0x7FC00000, 0x3F800000); }, 0, INV);
    cmp(
        "single le_quiet(qNaN, 1)", [] { return float32_le_quiet(0x7FC00000, 0x3F800000); }, 0, 0);
    // As unsigned integers the pattern of -1 is the larger one, so the signs have to be examined
    // before the magnitudes.
    cmp(
        "double lt(-1, 1)", [] { return float64_lt(0xBFF0000000000000ull, 0x3FF0000000000000ull); }, 1, 0);
    cmp(
        "quadruple le(-0, +0)",
        [] {
            return float128_le(float128{I, 0}, float128{0, 0});
        },
        1, 0);
    cmp(
        "quadruple lt(lower word decides)",
        [] {
            // The high words are equal, so the answer comes from the low words, 1 against 2.
            return float128_lt(float128{1, 1}, float128{1, 2});
        },
        1, 0);
    cmp(
        "quadruple eq_signaling(qNaN)",
        [] {
            return float128_eq_signaling(float128{0x7FFF800000000000ull, 0}, float128{0, 0});
        },
        0, INV);
}

TEST(SoftfloatEdges, StateStartsAtItsDefaults) {
    // Another test may have run first; the guard restores these values after each row.
    EXPECT_EQ(float_rounding_mode, 0);
    // Zero selects detection after rounding, as the paired smallest-normal rows show.
    EXPECT_EQ(float_detect_tininess, 0);
    EXPECT_EQ(floatx80_rounding_precision, 80);
    // Earlier tests can leave flags raised, as the last comparison above does, so the accumulation
    // check starts from a known state.
    float_exception_flags = 0;
    float_raise(float_flag_inexact);
    float_raise(float_flag_invalid);
    // The second raise must add to the first, not replace it.
    EXPECT_EQ(float_exception_flags, NX | INV);
    float_exception_flags = 0;
}
