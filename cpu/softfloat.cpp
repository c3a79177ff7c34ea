// IEEE 754 arithmetic for the FPU: every operation unpacks its operands into one internal form
// (a 128-bit significand with its leading one at bit 127), computes the exact result or its
// leading bits with a sticky bit, and rounds once through the format's round-and-pack step.
// The four formats share the algorithms through small format descriptions (traits) below.
#include "cpu/softfloat.h"

// Caller-set control state. Operations read it when they round, so a change takes effect from the
// next operation on.
uint8_t float_rounding_mode = float_round_nearest_even;
// Sticky: the routines here only OR bits in, so a caller that wants the flags of one operation has
// to clear this first.
uint8_t float_exception_flags = 0;
// Decides whether an inexact result just below the smallest normal also reports underflow when
// rounding carries it up to that normal.
uint8_t float_detect_tininess = float_tininess_after_rounding;
// Read by fx80::pack alone. 32 and 64 shorten the significand of extended results, and any other
// value keeps all 64 bits.
int8_t floatx80_rounding_precision = 80;

void float_raise(uint8_t flags) {
    float_exception_flags |= flags;
}

namespace {

using u128 = unsigned __int128;

// Returns 128 for zero. The zero tests are needed because __builtin_clzll is undefined for 0.
int clz128(u128 v) {
    uint64_t hi = uint64_t(v >> 64), lo = uint64_t(v);
    if (hi) return __builtin_clzll(hi);
    return lo ? 64 + __builtin_clzll(lo) : 128;
}

// Shifts right, ORing every bit shifted out into bit 0 so that the discarded part stays known
// to be zero or not.
u128 shift_right_jam(u128 v, int32_t n) {
    // The early returns also keep both shift counts below 128, since n = 0 would make the left
    // shift 128 - 0, which is undefined. Example: v = 20 (binary 10100), n = 3 gives 2 with 100
    // shifted out, so the result is 3.
    if (n <= 0) return v;
    if (n >= 128) return v != 0;
    return (v >> n) | u128((v << (128 - n)) != 0);
}

// The 64-bit twin, used where extended results are rounded to reduced precision.
uint64_t shift64_right_jam(uint64_t v, int32_t n) {
    if (n <= 0) return v;
    if (n >= 64) return v != 0;
    return (v >> n) | uint64_t((v << (64 - n)) != 0);
}

// The mask limits the mode to four values, so the default branch in round_increment stands for
// exactly one mode, rounding up.
int rounding_mode() {
    return float_rounding_mode & 3;
}

// Whether a value whose kept part ends in lsb_odd and whose discarded part is rbits (half being
// exactly one half unit) is incremented in the current rounding mode.
bool round_increment(bool sign, bool lsb_odd, u128 rbits, u128 half) {
    // The kept part is a magnitude, so rounding down increments only negative values and rounding
    // up only positive ones. Example for nearest: a discarded part of exactly half takes a kept 5
    // to 6 but leaves a kept 4 alone.
    switch (rounding_mode()) {
        case float_round_nearest_even: return rbits > half || (rbits == half && lsb_odd);
        case float_round_to_zero: return false;
        case float_round_down: return sign && rbits != 0;
        default: return !sign && rbits != 0;
    }
}

// Overflow goes to infinity unless the mode rounds toward zero for this sign.
bool overflow_to_infinity(bool sign) {
    int m = rounding_mode();
    return m == float_round_nearest_even || (m == float_round_up && !sign) || (m == float_round_down && sign);
}

// Subnormal operands unpack as CLS_FINITE, because normalising gives them a leading one like any
// other value.
enum cls_t { CLS_ZERO, CLS_FINITE, CLS_INF, CLS_NAN };

// Unpacked value: for CLS_FINITE, sig / 2^127 * 2^exp with bit 127 of sig set.
struct unp {
    cls_t cls;
    bool sign;
    // Unbiased. For the other three classes exp and sig are 0 and carry no meaning, so cls has to
    // be tested first.
    int32_t exp;
    u128 sig;
};

// A finite value m * 2^k (m may carry a sticky bit 0), normalised.
unp make_finite(bool sign, int32_t k, u128 m) {
    // The leading one moves to bit 127 and the exponent makes up for the shift. Example: k = 0, m
    // = 6 has 125 leading zeros, giving exp 2 and sig 1.5 * 2^127, which is 1.5 * 4 = 6. A zero m
    // keeps its sign.
    if (m == 0) return unp{CLS_ZERO, sign, 0, 0};
    int lz = clz128(m);
    return unp{CLS_FINITE, sign, k + 127 - lz, m << lz};
}

unp make_special(cls_t cls, bool sign) {
    return unp{cls, sign, 0, 0};
}

// ---- the binary interchange formats --------------------------------------------------------

template <typename B, int FRAC, int EXPW> struct binfmt {
    using T = B;
    // Counts the implicit integer bit, so f32 has prec 24, exp_max 255, bias 127 and sign_shift
    // 31.
    static constexpr int prec = FRAC + 1;
    static constexpr int32_t exp_max = (1 << EXPW) - 1;
    static constexpr int32_t bias = (1 << (EXPW - 1)) - 1;
    static constexpr int sign_shift = FRAC + EXPW;
    static constexpr B frac_mask = (B(1) << FRAC) - 1;
    static constexpr B quiet_bit = B(1) << (FRAC - 1);

    static bool sign_of(B a) { return (a >> sign_shift) & 1; }
    static int32_t exp_of(B a) { return int32_t((a >> FRAC) & B(exp_max)); }
    // The fields are added, not ORed, because round_pack passes a fraction that still holds its
    // integer bit and relies on the carry into the exponent field.
    static B pack_raw(bool s, int32_t e, B f) { return (B(s) << sign_shift) + (B(uint32_t(e)) << FRAC) + f; }

    static bool is_nan(B a) { return exp_of(a) == exp_max && (a & frac_mask) != 0; }
    static bool is_snan(B a) { return is_nan(a) && !(a & quiet_bit) && (a & (quiet_bit - 1)) != 0; }
    static B quiet(B a) { return a | quiet_bit; }
    // All bits set: a quiet NaN with the sign bit on.
    static B default_nan() { return ~B(0); }
    static B inf(bool s) { return pack_raw(s, exp_max, 0); }
    static B zero(bool s) { return pack_raw(s, 0, 0); }

    // NaN fraction aligned to the top of 128 bits, and back.
    static u128 nan_frac(B a) { return u128(a & frac_mask) << (128 - FRAC); }
    // Setting the quiet bit also keeps the fraction nonzero when a narrower format cuts off the
    // whole payload; a zero fraction would encode infinity.
    static B nan_from(bool s, u128 f) { return pack_raw(s, exp_max, B(f >> (128 - FRAC)) | quiet_bit); }

    // Comparison key: the encoding, sign at key_sign.
    static u128 key(B a) { return u128(a); }
    // op_compare masks this bit off to recognise zeros and tests it to read the sign.
    static constexpr u128 key_sign = u128(1) << sign_shift;

    // Example for f32: 0x40400000 has e = 128 and f = 0x400000. With the implicit bit the
    // significand is 0xC00000, scaled by 2^(128 - 127 - 23) = 2^-22, which is 3.0.
    static unp unpack(B a) {
        bool s = sign_of(a);
        int32_t e = exp_of(a);
        B f = a & frac_mask;
        if (e == exp_max) return make_special(f ? CLS_NAN : CLS_INF, s);
        // Subnormals have no implicit bit and share the scale of exponent field 1. A zero fraction
        // comes back from make_finite as a signed zero.
        if (e == 0) return make_finite(s, 1 - bias - FRAC, u128(f));
        return make_finite(s, e - bias - FRAC, u128(f | (B(1) << FRAC)));
    }

    // Expects the leading one at bit 127, with anything lost earlier already jammed into the low
    // bits. The top prec bits are kept and the rest decides the rounding; for f32 that is 24 kept
    // and 104 discarded.
    static B round_pack(bool sign, int32_t exp, u128 sig) {
        constexpr int shift = 128 - prec;
        constexpr u128 half = u128(1) << (shift - 1);
        constexpr u128 mask = (u128(1) << shift) - 1;
        int32_t be = exp + bias; // biased exponent of the leading bit
        bool tiny = false;
        if (be <= 0) {
            // With be < 0 the value is more than one binade below the smallest normal, so no
            // rounding can lift it there. Only be == 0 needs the closer test.
            if (float_detect_tininess == float_tininess_before_rounding || be < 0) {
                tiny = true;
            } else {
                // Tiny unless rounding at full precision carries into the smallest normal.
                u128 q = sig >> shift;
                bool inc = round_increment(sign, q & 1, sig & mask, half);
                tiny = !(inc && q + 1 == (u128(1) << prec));
            }
            // Moves the significand to the fixed subnormal scale: be = 0 shifts by 1, be = -3 by
            // 4. The jam keeps the lost bits visible to the inexact test and to the tie test.
            sig = shift_right_jam(sig, 1 - be);
            be = 0;
        }
        u128 rb = sig & mask;
        u128 q = sig >> shift;
        if (round_increment(sign, q & 1, rb, half)) q++;
        // Underflow is reported only together with inexact, so an exact subnormal result raises
        // nothing.
        if (rb) float_exception_flags |= float_flag_inexact | (tiny ? float_flag_underflow : 0);
        if (be == 0) return pack_raw(sign, 0, B(q)); // a carry into the integer bit makes it normal
        // Rounding carried out of the top: for f32, 0xFFFFFF + 1 = 0x1000000 becomes 0x800000 with
        // the exponent one higher. The bit shifted out is zero.
        if (q >> prec) {
            q >>= 1;
            be++;
        }
        // Tested after rounding, so that a value whose carry takes it past the largest finite
        // number overflows too.
        if (be >= exp_max) {
            float_exception_flags |= float_flag_overflow | float_flag_inexact;
            return overflow_to_infinity(sign) ? inf(sign) : pack_raw(sign, exp_max - 1, frac_mask);
        }
        return pack_raw(sign, be - 1, B(q)); // the integer bit adds one to the exponent field
    }

    static B pack(const unp& u) {
        switch (u.cls) {
            case CLS_ZERO: return zero(u.sign);
            case CLS_INF: return inf(u.sign);
            // The payload is gone by this point, so the shared operations deal with NaN operands
            // before they pack.
            case CLS_NAN: return default_nan();
            default: return round_pack(u.sign, u.exp, u.sig);
        }
    }
    // Same as pack here. It exists so that the shared templates can ask fx80 to ignore the
    // precision setting.
    static B pack_exact(const unp& u) { return pack(u); }
};

using f32 = binfmt<uint32_t, 23, 8>;
using f64 = binfmt<uint64_t, 52, 11>;
using f128 = binfmt<u128, 112, 15>;

// ---- the extended format -------------------------------------------------------------------

constexpr uint64_t X80_INT_BIT = 0x8000000000000000ull;
// The integer bit is stored explicitly at bit 63, which puts the quiet bit at bit 62, the top of
// the fraction.
constexpr uint64_t X80_QUIET_BIT = 0x4000000000000000ull;
constexpr int32_t X80_EXP_MAX = 0x7FFF;
constexpr int32_t X80_BIAS = 16383;

floatx80 x80_pack_raw(bool s, int32_t e, uint64_t sig) {
    return floatx80{uint16_t((s ? 0x8000 : 0) + e), sig};
}

// Offers the same static members as binfmt that the shared templates use, so one op_ template
// serves all formats. Its rounding goes through roundAndPackFloatx80 instead of round_pack.
struct fx80 {
    using T = floatx80;
    static constexpr int prec = 64;

    static bool is_nan(floatx80 a) {
        // The shift drops the integer bit, so only the 63 fraction bits separate a NaN from an
        // infinity.
        return (a.sign_exponent & 0x7FFF) == X80_EXP_MAX && (a.significand << 1) != 0;
    }
    static bool is_snan(floatx80 a) {
        return (a.sign_exponent & 0x7FFF) == X80_EXP_MAX && !(a.significand & X80_QUIET_BIT) &&
               (a.significand << 2) != 0;
    }
    // The integer bit is set as well, so a NaN that arrived without it leaves in the normal
    // encoding.
    static floatx80 quiet(floatx80 a) {
        return floatx80{a.sign_exponent, a.significand | X80_INT_BIT | X80_QUIET_BIT};
    }
    static floatx80 default_nan() { return floatx80{0xFFFF, ~0ull}; }
    static floatx80 inf(bool s) { return x80_pack_raw(s, X80_EXP_MAX, X80_INT_BIT); }
    static floatx80 zero(bool s) { return x80_pack_raw(s, 0, 0); }
    // Drops the integer bit and aligns the 63 fraction bits to bit 127, the same layout as
    // binfmt::nan_frac. nan_from undoes this with its shift by 65.
    static u128 nan_frac(floatx80 a) { return u128(a.significand << 1) << 64; }
    static floatx80 nan_from(bool s, u128 f) {
        return x80_pack_raw(s, X80_EXP_MAX, X80_INT_BIT | X80_QUIET_BIT | uint64_t(f >> 65));
    }
    static u128 key(floatx80 a) { return (u128(a.sign_exponent) << 64) | a.significand; }
    static constexpr u128 key_sign = u128(0x8000) << 64;

    static unp unpack(floatx80 a) {
        bool s = a.sign_exponent >> 15;
        int32_t e = a.sign_exponent & 0x7FFF;
        // A nonzero exponent with a clear integer bit is accepted as well: make_finite below
        // normalises whatever significand is stored.
        if (e == X80_EXP_MAX) return make_special((a.significand << 1) ? CLS_NAN : CLS_INF, s);
        // Exponent 0 has the scale of exponent 1 whether the integer bit is set or not.
        return make_finite(s, (e ? e : 1) - X80_BIAS - 63, a.significand);
    }

    static floatx80 pack_prec(const unp& u, int8_t precision) {
        switch (u.cls) {
            case CLS_ZERO: return zero(u.sign);
            case CLS_INF: return inf(u.sign);
            case CLS_NAN: return default_nan();
            default:
                // The upper half has its leading one at bit 63, as the routine expects, and the
                // lower half holds the bits to round away.
                return roundAndPackFloatx80(precision, u.sign, u.exp + X80_BIAS, uint64_t(u.sig >> 64),
                                            uint64_t(u.sig));
        }
    }
    // Add, subtract, multiply, divide and square root come through here and obey the precision
    // setting. Conversions, remainder and round-to-integer use pack_exact.
    static floatx80 pack(const unp& u) { return pack_prec(u, floatx80_rounding_precision); }
    static floatx80 pack_exact(const unp& u) { return pack_prec(u, 80); }
};

// ---- shared algorithms ---------------------------------------------------------------------

template <class F> typename F::T propagate(typename F::T a, typename F::T b) {
    // At least one operand must be a NaN. The signaling tests have to run before the quieting
    // below, which would erase the difference.
    bool a_nan = F::is_nan(a), a_snan = F::is_snan(a), b_nan = F::is_nan(b), b_snan = F::is_snan(b);
    if (a_snan || b_snan) float_raise(float_flag_invalid);
    a = F::quiet(a);
    b = F::quiet(b);
    // The first operand wins, except when it is signaling and the second is also a NaN. Two quiet
    // NaNs give a; a signaling with b quiet gives b. Unary operations pass the same operand twice.
    if (a_nan) return (a_snan && b_nan) ? b : a;
    return b;
}

// For operations without a NaN operand that still have no meaningful result, such as infinity
// minus infinity or the root of a negative number.
template <class F> typename F::T invalid_nan() {
    float_raise(float_flag_invalid);
    return F::default_nan();
}

template <class F> typename F::T op_add(typename F::T a, typename F::T b, bool subtract) {
    unp x = F::unpack(a), y = F::unpack(b);
    if (x.cls == CLS_NAN || y.cls == CLS_NAN) return propagate<F>(a, b);
    // Subtraction is addition with the second sign flipped. Only the unpacked copy changes, so a
    // NaN returned above keeps the sign it came with.
    y.sign ^= subtract;
    if (x.cls == CLS_INF) {
        if (y.cls == CLS_INF && x.sign != y.sign) return invalid_nan<F>();
        return F::inf(x.sign);
    }
    if (y.cls == CLS_INF) return F::inf(y.sign);
    // Zeros of opposite effective sign sum to +0, or to -0 when rounding down.
    if (x.cls == CLS_ZERO && y.cls == CLS_ZERO)
        return F::zero(x.sign == y.sign ? x.sign : rounding_mode() == float_round_down);
    // Packed rather than returned as it came: y may have had its sign flipped, and an extended
    // operand may still need rounding to the current precision.
    if (x.cls == CLS_ZERO) return F::pack(y);
    if (y.cls == CLS_ZERO) return F::pack(x);
    // Puts the larger magnitude in x, so that p - q below cannot go negative and the result takes
    // the sign of x.
    if (y.exp > x.exp || (y.exp == x.exp && y.sig > x.sig)) {
        unp t = x;
        x = y;
        y = t;
    }
    // Two guard bits above the leading one leave room for the carry of a sum.
    u128 p = x.sig >> 2;
    // Aligns the smaller operand to the larger and jams what falls off. The initial shift by 2
    // loses nothing, since operands have at most 113 significant bits.
    u128 q = shift_right_jam(y.sig >> 2, x.exp - y.exp);
    u128 r = x.sign == y.sign ? p + q : p - q;
    // Exact cancellation, which follows the same zero sign rule as above.
    if (r == 0) return F::zero(rounding_mode() == float_round_down);
    // After the shift by 2 the leading one of x sits at bit 125, hence the 125. Example 1 + 1: r =
    // 2^126 with k = -125 normalises to exponent 1, which is 2.
    return F::pack(make_finite(x.sign, x.exp - 125, r));
}

// Full 256-bit product of two 128-bit values.
void mul128(u128 a, u128 b, u128* hi, u128* lo) {
    // Splits both operands into 64-bit halves and adds the four partial products. The middle
    // column sums three values below 2^64, so it fits, and its upper part carries into the high
    // half.
    uint64_t a1 = uint64_t(a >> 64), a0 = uint64_t(a), b1 = uint64_t(b >> 64), b0 = uint64_t(b);
    u128 p00 = u128(a0) * b0, p01 = u128(a0) * b1, p10 = u128(a1) * b0, p11 = u128(a1) * b1;
    u128 mid = (p00 >> 64) + uint64_t(p01) + uint64_t(p10);
    *lo = (mid << 64) | uint64_t(p00);
    *hi = p11 + (p01 >> 64) + (p10 >> 64) + (mid >> 64);
}

template <class F> typename F::T op_mul(typename F::T a, typename F::T b) {
    unp x = F::unpack(a), y = F::unpack(b);
    if (x.cls == CLS_NAN || y.cls == CLS_NAN) return propagate<F>(a, b);
    bool s = x.sign ^ y.sign;
    if (x.cls == CLS_INF || y.cls == CLS_INF) {
        // Zero times infinity is invalid, so it is caught before the plain infinity result.
        if (x.cls == CLS_ZERO || y.cls == CLS_ZERO) return invalid_nan<F>();
        return F::inf(s);
    }
    if (x.cls == CLS_ZERO || y.cls == CLS_ZERO) return F::zero(s);
    u128 hi, lo;
    // Both significands are in [2^127, 2^128), so the product is in [2^254, 2^256) and its leading
    // one is at bit 127 or 126 of hi.
    mul128(x.sig, y.sig, &hi, &lo);
    int32_t e = x.exp + y.exp;
    // The significand product is 2 or more, so the exponent rises. Example 1.5 * 1.5 = 2.25: e
    // becomes 1 and the significand 1.125.
    if (hi >> 127) {
        hi |= u128(lo != 0);
        e++;
    } else {
        // Moves the leading one up to bit 127, bringing in the top bit of lo; the rest of lo
        // becomes the sticky bit.
        hi = (hi << 1) | (lo >> 127) | u128((lo << 1) != 0);
    }
    return F::pack(unp{CLS_FINITE, s, e, hi});
}

template <class F> typename F::T op_div(typename F::T a, typename F::T b) {
    unp x = F::unpack(a), y = F::unpack(b);
    if (x.cls == CLS_NAN || y.cls == CLS_NAN) return propagate<F>(a, b);
    bool s = x.sign ^ y.sign;
    // Infinities are settled before zero divisors, so infinity divided by zero gives infinity
    // without the divide-by-zero flag.
    if (x.cls == CLS_INF) return y.cls == CLS_INF ? invalid_nan<F>() : F::inf(s);
    if (y.cls == CLS_INF) return F::zero(s);
    if (y.cls == CLS_ZERO) {
        if (x.cls == CLS_ZERO) return invalid_nan<F>();
        float_raise(float_flag_divbyzero);
        return F::inf(s);
    }
    if (x.cls == CLS_ZERO) return F::zero(s);
    int32_t e = x.exp - y.exp;
    u128 sig;
    // Holds for float32, float64 and extended operands, and for float128 operands whose low bits
    // happen to be zero.
    if (uint64_t(x.sig) == 0 && uint64_t(y.sig) == 0) {
        // Significands of at most 64 bits: two 128-by-64-bit divisions give 128 quotient bits.
        uint64_t n = uint64_t(x.sig >> 64), d = uint64_t(y.sig >> 64);
        u128 num = u128(n) << 64;
        // Scales the numerator so that q1 has its top bit set and still fits in 64 bits. With n >=
        // d the ratio is in [1, 2), so half the numerator is used; otherwise it is in (1/2, 1) and
        // the exponent drops by one.
        if (n >= d)
            num >>= 1;
        else
            e--;
        uint64_t q1 = uint64_t(num / d);
        // The remainder is below d and so below 2^64, which leaves room for this shift. The second
        // division then supplies the lower 64 quotient bits.
        u128 r1 = (num % d) << 64;
        uint64_t q2 = uint64_t(r1 / d);
        bool sticky = (r1 % d) != 0;
        sig = (u128(q1) << 64) | q2 | u128(sticky);
    } else {
        // Wide significands: restoring division, one quotient bit per step.
        u128 n = x.sig >> 2, d = y.sig >> 2;
        // Doubling a smaller numerator makes the first quotient bit 1, which places the leading
        // one of q at bit 127.
        if (n < d) {
            n <<= 1;
            e--;
        }
        u128 q = 0;
        // On entry to each step n < 2d. Subtracting restores n < d before the doubling, and the
        // shift by 2 above keeps n inside 128 bits.
        for (int i = 0; i < 128; i++) {
            q <<= 1;
            if (n >= d) {
                n -= d;
                q |= 1;
            }
            n <<= 1;
        }
        // A nonzero remainder means the quotient continues, so it is recorded as sticky.
        sig = q | u128(n != 0);
    }
    return F::pack(unp{CLS_FINITE, s, e, sig});
}

template <class F> typename F::T op_sqrt(typename F::T a) {
    unp x = F::unpack(a);
    if (x.cls == CLS_NAN) return propagate<F>(a, a);
    // Must precede the sign test, because the root of -0 is -0 and not an invalid operation.
    if (x.cls == CLS_ZERO) return F::zero(x.sign);
    if (x.sign) return invalid_nan<F>();
    if (x.cls == CLS_INF) return F::inf(false);
    // Root of N = sig * 2^s with s chosen so that N = value * 2^238 with an even power of the
    // value's exponent left over: 120 root bits, two radicand bits per step. The partial
    // remainder never exceeds twice the partial root, so it fits in 128 bits.
    int s = (x.exp & 1) ? 112 : 111;
    // q is the root found so far and r what is left of the radicand. Example sqrt(9): exponent 3
    // is odd, so the radicand is 1.125 * 2 = 2.25, its root 1.5, and the halved exponent 1 gives
    // 3.
    u128 q = 0, r = 0;
    for (int k = 119; k >= 0; k--) {
        unsigned pair = 0;
        for (int j = 2 * k + 1; j >= 2 * k; j--) {
            int bit = j - s;
            // Positions outside the stored significand, at either end of the radicand, read as
            // zero.
            pair = (pair << 1) | ((bit >= 0 && bit < 128) ? unsigned((x.sig >> bit) & 1) : 0u);
        }
        r = (r << 2) | pair;
        // Appending a 1 to the root turns 2q into 2q + 1, and the square grows by 4q + 1, which is
        // the amount to subtract.
        u128 t = (q << 2) | 1;
        if (r >= t) {
            r -= t;
            q = (q << 1) | 1;
        } else {
            q <<= 1;
        }
    }
    // The 120 root bits move up so that the leading one is at bit 127. The right shift floors a
    // negative odd exponent: -3 gives -2, matching the extra factor of 2 in the radicand.
    return F::pack(unp{CLS_FINITE, false, x.exp >> 1, (q << 8) | u128(r != 0)});
}

// IEEE remainder, exact. Quotient bits are developed in chunks that keep the shifted partial
// remainder within 128 bits; only the last quotient bit (its parity) is kept.
template <class F> typename F::T op_rem(typename F::T a, typename F::T b) {
    unp x = F::unpack(a), y = F::unpack(b);
    if (x.cls == CLS_NAN || y.cls == CLS_NAN) return propagate<F>(a, b);
    // An infinite dividend or a zero divisor is invalid. An infinite divisor leaves the dividend
    // unchanged, as the next line returns it.
    if (x.cls == CLS_INF || y.cls == CLS_ZERO) return invalid_nan<F>();
    if (y.cls == CLS_INF || x.cls == CLS_ZERO) return a;
    int32_t d = x.exp - y.exp;
    // Here |a| is less than half of |b|, so the nearest quotient is 0 and the dividend is the
    // exact answer.
    if (d < -1) return a;
    constexpr int P = F::prec;
    // Both significands become integers. In units of 2^(exp_b - P) the dividend is ai * 2^(d + 1),
    // which is why the loop shifts by d + 1 bits in total.
    u128 ai = x.sig >> (128 - P);
    u128 bb = (y.sig >> (128 - P)) << 1; // |b| in units of 2^(exp_b - P)
    // The remainder stays below bb, which is below 2^(P + 1), so shifting it by 127 - P cannot
    // pass 128 bits. That allows 103 bits a pass for f32 and 14 for f128.
    constexpr int32_t max_chunk = 127 - P;
    u128 q = 0, r = ai;
    for (int32_t left = d + 1; left > 0;) {
        int32_t k = left < max_chunk ? left : max_chunk;
        u128 t = r << k;
        // Overwriting q is enough for the parity: earlier passes contribute multiples of 2^k with
        // k at least 1, which are even.
        q = t / bb;
        r = t % bb;
        left -= k;
    }
    // Distance to the next multiple of b. If that is nearer, or equally near with an odd quotient,
    // the remainder changes sign. Example 5 rem 3: r = 2 and c = 1, so the result is -1; 5 rem 2
    // ties with an even quotient and stays 1.
    u128 c = bb - r;
    bool sign = x.sign;
    if (c < r || (c == r && (q & 1))) {
        r = c;
        sign = !sign;
    }
    // An exact multiple gives a zero with the sign of the dividend.
    if (r == 0) return F::zero(x.sign);
    return F::pack_exact(make_finite(sign, y.exp - P, r));
}

// Integer and fraction parts of a finite value whose leading bit has exponent exp < 128:
// fraction scaled so that one half is bit 127.
void split_integer(const unp& x, u128* ip, u128* frac) {
    // Works on the magnitude. Example 2.5: exp = 1, so the integer part is sig >> 126 = 2 and the
    // fraction, sig << 2, is exactly bit 127, one half. The test for 127 avoids a shift by 128.
    if (x.exp >= 0) {
        *ip = x.sig >> (127 - x.exp);
        *frac = x.exp >= 127 ? 0 : x.sig << (x.exp + 1);
    } else {
        *ip = 0;
        *frac = shift_right_jam(x.sig, -x.exp - 1);
    }
}

// One half in the fraction scale of split_integer, as passed to round_increment.
constexpr u128 HALF = u128(1) << 127;

template <class F> typename F::T op_round_to_int(typename F::T a) {
    unp x = F::unpack(a);
    if (x.cls == CLS_NAN) return propagate<F>(a, a);
    // From exponent prec - 1 up, 23 for float32, the lowest significand bit is worth at least 1
    // and there is no fraction to round. Zeros and infinities are returned here too.
    if (x.cls != CLS_FINITE || x.exp >= F::prec - 1) return a;
    u128 ip, frac;
    split_integer(x, &ip, &frac);
    if (round_increment(x.sign, ip & 1, frac, HALF)) ip++;
    if (frac) float_raise(float_flag_inexact);
    // A value that rounds to nothing keeps its sign, so -0.3 to nearest gives -0.
    if (ip == 0) return F::zero(x.sign);
    return F::pack_exact(make_finite(x.sign, 0, ip));
}

// Values out of range saturate to the limit for their sign and raise invalid. A NaN gives the
// maximum whatever its sign.
template <class F> int64 op_to_int(typename F::T a, int width, bool truncate) {
    const int64 max = width == 32 ? INT32_MAX : INT64_MAX;
    const int64 min = width == 32 ? INT32_MIN : INT64_MIN;
    unp x = F::unpack(a);
    if (x.cls == CLS_NAN) {
        float_raise(float_flag_invalid);
        return max;
    }
    if (x.cls == CLS_ZERO) return 0;
    // Exponent width - 1 is let through, because the most negative integer, -2^(width - 1), has
    // exactly that exponent. The limit test below sorts out the rest.
    if (x.cls == CLS_INF || x.exp >= width) {
        float_raise(float_flag_invalid);
        return x.sign ? min : max;
    }
    u128 ip, frac;
    split_integer(x, &ip, &frac);
    if (!truncate && round_increment(x.sign, ip & 1, frac, HALF)) ip++;
    // The negative side reaches one further. It is checked after rounding: for width 32,
    // 2147483647.5 to nearest becomes 2^31, above the limit of 2^31 - 1, and saturates.
    u128 limit = (u128(1) << (width - 1)) - (x.sign ? 0 : 1);
    if (ip > limit) {
        float_raise(float_flag_invalid);
        return x.sign ? min : max;
    }
    // Reached only by results in range, so a conversion raises either invalid or inexact, not
    // both.
    if (frac) float_raise(float_flag_inexact);
    uint64_t mag = uint64_t(ip);
    // Negates as unsigned, because 2^63 has no positive int64 counterpart.
    return int64(x.sign ? 0 - mag : mag);
}

template <class F> typename F::T op_from_int(int64 v) {
    bool s = v < 0;
    // Unsigned negation gives the right magnitude even for the most negative value.
    uint64_t mag = s ? 0 - uint64_t(v) : uint64_t(v);
    return F::pack_exact(make_finite(s, 0, mag));
}

template <class S, class D> typename D::T op_convert(typename S::T a) {
    unp x = S::unpack(a);
    if (x.cls == CLS_NAN) {
        if (S::is_snan(a)) float_raise(float_flag_invalid);
        // The payload travels aligned to the top, so widening fills zeros below it and narrowing
        // drops its low bits. The sign is kept and the result is quiet.
        return D::nan_from(x.sign, S::nan_frac(a));
    }
    // Narrowing rounds in the current mode and may raise overflow, underflow or inexact. The
    // extended precision setting plays no part.
    return D::pack_exact(x);
}

// Comparisons on the encodings: both zero whatever the signs counts as equal; otherwise the
// sign decides and then the magnitude bits, reversed for negative operands.
enum cmp_t { CMP_EQ, CMP_LE, CMP_LT };

template <class F> int op_compare(typename F::T a, typename F::T b, cmp_t how, bool signaling) {
    // An unordered pair makes all three relations false. A quiet NaN raises invalid only for the
    // signaling variants, a signaling NaN for both.
    if (F::is_nan(a) || F::is_nan(b)) {
        if (signaling || F::is_snan(a) || F::is_snan(b)) float_raise(float_flag_invalid);
        return 0;
    }
    u128 ka = F::key(a), kb = F::key(b);
    // +0 and -0 have different encodings, so equality of the keys alone would miss them.
    bool both_zero = ((ka | kb) & ~F::key_sign) == 0;
    bool sa = (ka & F::key_sign) != 0, sb = (kb & F::key_sign) != 0;
    bool eq = ka == kb || both_zero;
    if (how == CMP_EQ) return eq;
    // With equal signs a larger key means a larger magnitude. Example -2 < -1: ka > kb and sa is
    // set, so the exclusive or yields true.
    bool lt;
    if (sa != sb)
        lt = sa && !both_zero;
    else
        lt = ka != kb && (sa ^ (ka < kb));
    return how == CMP_LT ? lt : (lt || eq);
}

// float128 is a pair of 64-bit words in the interface, while the templates work on one 128-bit
// integer; this and u2q convert at the boundary.
u128 q2u(float128 a) {
    return (u128(a.upper) << 64) | a.lower;
}
float128 u2q(u128 a) {
    return float128{uint64_t(a >> 64), uint64_t(a)};
}
// Stands in for q2u and u2q in the macros below where a format needs no conversion.
template <typename T> T same(T a) {
    return a;
}

} // namespace

// ---- public routines -----------------------------------------------------------------------

int float32_is_nan(float32 a) {
    return f32::is_nan(a);
}
int float32_is_signaling_nan(float32 a) {
    return f32::is_snan(a);
}
int float64_is_nan(float64 a) {
    return f64::is_nan(a);
}
int float64_is_signaling_nan(float64 a) {
    return f64::is_snan(a);
}
int floatx80_is_nan(floatx80 a) {
    return fx80::is_nan(a);
}
int floatx80_is_signaling_nan(floatx80 a) {
    return fx80::is_snan(a);
}
int float128_is_nan(float128 a) {
    return f128::is_nan(q2u(a));
}
int float128_is_signaling_nan(float128 a) {
    return f128::is_snan(q2u(a));
}

floatx80 propagateFloatx80NaN(floatx80 a, floatx80 b) {
    return propagate<fx80>(a, b);
}
float128 propagateFloat128NaN(float128 a, float128 b) {
    return u2q(propagate<f128>(q2u(a), q2u(b)));
}

// The significand need not be normalised, and 0 gives a signed zero. Example: exponent 126 with
// only bit 30 set is 2^(126 - 156 + 30) = 1.0.
float32 roundAndPackFloat32(int sign, int32 exponent, uint32_t significand) {
    // Leading one at bit 30 for biased exponent exponent + 1: the unit of bit 0 is 2^(exp - 156).
    return f32::pack(make_finite(sign != 0, exponent - 156, significand));
}

float64 roundAndPackFloat64(int sign, int32 exponent, uint64_t significand) {
    // Here the leading one is expected at bit 62 for biased exponent exponent + 1. Example:
    // exponent 1022 with only bit 62 set is 2^(1022 - 1084 + 62) = 1.0.
    return f64::pack(make_finite(sign != 0, exponent - 1084, significand));
}

// zExp is the biased exponent, zSig0 the significand with its integer bit at bit 63, and zSig1 the
// bits below it. zExp may be zero or negative for results under the normal range.
floatx80 roundAndPackFloatx80(int8_t precision, int sign, int32 zExp, uint64_t zSig0, uint64_t zSig1) {
    const int mode = rounding_mode();
    const bool nearest = mode == float_round_nearest_even;
    const bool before = float_detect_tininess == float_tininess_before_rounding;
    uint64_t round_mask;
    // The masks cover the bits to discard: 11 of them leave 53 significant bits, 40 leave 24.
    if (precision == 64 || precision == 32) {
        // Reduced precision: the kept bits sit at the top of the 64-bit significand, the
        // exponent range stays that of the extended format.
        round_mask = precision == 64 ? 0x7FFull : 0xFFFFFFFFFFull;
        // Adding half a unit rounds to nearest. Directed modes use 0 toward zero, or the full mask
        // away from it, which carries into the kept bits exactly when a discarded bit is set.
        uint64_t inc = round_mask / 2 + 1;
        // Folds the lower word into bit 0 so that it still counts as inexact and breaks ties.
        zSig0 |= uint64_t(zSig1 != 0);
        if (!nearest)
            inc = (mode == float_round_to_zero || (sign ? mode == float_round_up : mode == float_round_down))
                      ? 0
                      : round_mask;
        uint64_t round_bits = zSig0 & round_mask;
        // The sum wraps when rounding carries out of bit 63, which at the largest finite exponent
        // means overflow.
        if (zExp > 0x7FFE || (zExp == 0x7FFE && zSig0 + inc < zSig0)) goto overflow;
        if (zExp <= 0) {
            // With zExp == 0 the result escapes being tiny only if rounding wraps, that is,
            // carries up to the smallest normal.
            bool tiny = before || zExp < 0 || zSig0 <= zSig0 + inc;
            zSig0 = shift64_right_jam(zSig0, 1 - zExp);
            zExp = 0;
            round_bits = zSig0 & round_mask;
            if (round_bits) float_exception_flags |= float_flag_inexact | (tiny ? float_flag_underflow : 0);
            zSig0 += inc;
            // Rounding reached the integer bit, so this is the smallest normal and needs exponent
            // 1.
            if (int64_t(zSig0) < 0) zExp = 1;
        } else {
            if (round_bits) float_exception_flags |= float_flag_inexact;
            zSig0 += inc;
            // A wrapped sum means the significand rounded up to 2.0, stored as 1.0 with the next
            // exponent.
            if (zSig0 < inc) {
                ++zExp;
                zSig0 = X80_INT_BIT;
            }
        }
        uint64_t unit = round_mask + 1;
        // The half unit was already added, so clearing the lowest kept bit makes the tie even.
        // With unit 0x800, low bits 0x400 become 0x800 and are cleared to 0, while 0xC00 becomes
        // 0x1000 and stays.
        if (nearest && (round_bits << 1) == unit) round_mask |= unit; // tie: to even
        zSig0 &= ~round_mask;
        // Everything was rounded away, and a zero must have a zero exponent field.
        if (zSig0 == 0) zExp = 0;
        return x80_pack_raw(sign, zExp, zSig0);
    }
    {
        auto increment_for = [&](uint64_t extra) {
            // The top bit of the discarded word means at least half. Exact ties count as
            // increments here and are made even afterwards by clearing bit 0.
            if (nearest) return int64_t(extra) < 0;
            if (mode == float_round_to_zero) return false;
            return (sign ? mode == float_round_down : mode == float_round_up) && extra != 0;
        };
        bool increment = increment_for(zSig1);
        if (zExp > 0x7FFE || (zExp == 0x7FFE && zSig0 == ~0ull && increment)) {
            // No kept bit is dropped at full precision, so the largest finite significand formed
            // at overflow is all ones.
            round_mask = 0;
            goto overflow;
        }
        if (zExp <= 0) {
            bool tiny = before || zExp < 0 || !increment || zSig0 < ~0ull;
            // Shifts both words as one number, so bits leaving zSig0 move into zSig1 and still
            // take part in the rounding.
            u128 v = shift_right_jam((u128(zSig0) << 64) | zSig1, 1 - zExp);
            zSig0 = uint64_t(v >> 64);
            zSig1 = uint64_t(v);
            zExp = 0;
            if (zSig1) float_exception_flags |= float_flag_inexact | (tiny ? float_flag_underflow : 0);
            // The decision is made afresh, because the shift changed which bits are discarded; the
            // earlier one served only the tininess test.
            if (increment_for(zSig1)) {
                ++zSig0;
                // Nothing but the top bit of zSig1 was set: an exact tie.
                if (nearest && (zSig1 << 1) == 0) zSig0 &= ~1ull;
                zExp = int64_t(zSig0) < 0;
            }
            return x80_pack_raw(sign, zExp, zSig0);
        }
        if (zSig1) float_exception_flags |= float_flag_inexact;
        if (increment) {
            ++zSig0;
            // All ones rounded up to 2.0 and wrapped to 0, so the significand restarts at 1.0 one
            // exponent higher.
            if (zSig0 == 0) {
                ++zExp;
                zSig0 = X80_INT_BIT;
            } else if (nearest && (zSig1 << 1) == 0) {
                zSig0 &= ~1ull;
            }
        } else if (zSig0 == 0) {
            // A zero significand is a true zero, whatever exponent the caller passed.
            zExp = 0;
        }
        return x80_pack_raw(sign, zExp, zSig0);
    }
overflow:
    float_exception_flags |= float_flag_overflow | float_flag_inexact;
    // The largest finite value has the discarded bits clear, so at precision 64 its significand
    // ends in 0xF800.
    if (!overflow_to_infinity(sign)) return x80_pack_raw(sign, 0x7FFE, ~round_mask);
    return x80_pack_raw(sign, X80_EXP_MAX, X80_INT_BIT);
}

float32 int32_to_float32(int32 a) {
    return op_from_int<f32>(a);
}
float64 int32_to_float64(int32 a) {
    return op_from_int<f64>(a);
}
floatx80 int32_to_floatx80(int32 a) {
    return op_from_int<fx80>(a);
}
float128 int32_to_float128(int32 a) {
    return u2q(op_from_int<f128>(a));
}
// 24 bits cannot hold every integer, so this may round: 16777217 to nearest gives 16777216, with
// inexact raised.
float32 int64_to_float32(int64 a) {
    return op_from_int<f32>(a);
}
float64 int64_to_float64(int64 a) {
    return op_from_int<f64>(a);
}
// The 64-bit significand holds the magnitude of any int64, so the result is exact.
floatx80 int64_to_floatx80(int64 a) {
    return op_from_int<fx80>(a);
}
float128 int64_to_float128(int64 a) {
    return u2q(op_from_int<f128>(a));
}

// IN adapts the public type to the one the format F works on. The plain forms round in the current
// mode and the _round_to_zero forms truncate. The cast to int32 loses nothing, as op_to_int
// already limits results to the requested width.
#define SOFTFLOAT_TO_INT(T, P, F, IN)                                                                        \
    int32 P##_to_int32(T a) {                                                                                \
        return int32(op_to_int<F>(IN(a), 32, false));                                                        \
    }                                                                                                        \
    int32 P##_to_int32_round_to_zero(T a) {                                                                  \
        return int32(op_to_int<F>(IN(a), 32, true));                                                         \
    }                                                                                                        \
    int64 P##_to_int64(T a) {                                                                                \
        return op_to_int<F>(IN(a), 64, false);                                                               \
    }                                                                                                        \
    int64 P##_to_int64_round_to_zero(T a) {                                                                  \
        return op_to_int<F>(IN(a), 64, true);                                                                \
    }

SOFTFLOAT_TO_INT(float32, float32, f32, same)
SOFTFLOAT_TO_INT(float64, float64, f64, same)
SOFTFLOAT_TO_INT(floatx80, floatx80, fx80, same)
SOFTFLOAT_TO_INT(float128, float128, f128, q2u)

float64 float32_to_float64(float32 a) {
    // Widening is exact, and a float32 subnormal becomes a normal float64 number.
    return op_convert<f32, f64>(a);
}
floatx80 float32_to_floatx80(float32 a) {
    return op_convert<f32, fx80>(a);
}
float128 float32_to_float128(float32 a) {
    return u2q(op_convert<f32, f128>(a));
}
float32 float64_to_float32(float64 a) {
    // Rounds 53 significant bits to 24, with range checks against the smaller exponent field.
    return op_convert<f64, f32>(a);
}
floatx80 float64_to_floatx80(float64 a) {
    return op_convert<f64, fx80>(a);
}
float128 float64_to_float128(float64 a) {
    return u2q(op_convert<f64, f128>(a));
}
float32 floatx80_to_float32(floatx80 a) {
    return op_convert<fx80, f32>(a);
}
float64 floatx80_to_float64(floatx80 a) {
    return op_convert<fx80, f64>(a);
}
float32 float128_to_float32(float128 a) {
    return op_convert<f128, f32>(q2u(a));
}
float64 float128_to_float64(float128 a) {
    return op_convert<f128, f64>(q2u(a));
}
floatx80 float128_to_floatx80(float128 a) {
    // Rounds 113 significant bits to the full 64, whatever floatx80_rounding_precision says.
    return op_convert<f128, fx80>(q2u(a));
}

float128 floatx80_to_float128(floatx80 a) {
    // The exponent field is copied and the fraction bits move up; the integer bit is not read.
    if (fx80::is_nan(a)) return u2q(op_convert<fx80, f128>(a));
    // Takes fraction bit 62 to bit 111, the top of the float128 fraction. Both formats use 15
    // exponent bits with bias 16383, so the sign and exponent word needs no change.
    u128 frac = u128(a.significand & ~X80_INT_BIT) << 49;
    return u2q((u128(a.sign_exponent) << 112) | frac);
}

// Plain eq is quiet while plain le and lt raise invalid on any NaN; the suffixed forms provide the
// opposite behaviour. OUT converts numeric results back, and comparisons return their int
// directly.
#define SOFTFLOAT_OPERATIONS(T, P, F, IN, OUT)                                                               \
    T P##_add(T a, T b) {                                                                                    \
        return OUT(op_add<F>(IN(a), IN(b), false));                                                          \
    }                                                                                                        \
    T P##_sub(T a, T b) {                                                                                    \
        return OUT(op_add<F>(IN(a), IN(b), true));                                                           \
    }                                                                                                        \
    T P##_mul(T a, T b) {                                                                                    \
        return OUT(op_mul<F>(IN(a), IN(b)));                                                                 \
    }                                                                                                        \
    T P##_div(T a, T b) {                                                                                    \
        return OUT(op_div<F>(IN(a), IN(b)));                                                                 \
    }                                                                                                        \
    T P##_rem(T a, T b) {                                                                                    \
        return OUT(op_rem<F>(IN(a), IN(b)));                                                                 \
    }                                                                                                        \
    T P##_sqrt(T a) {                                                                                        \
        return OUT(op_sqrt<F>(IN(a)));                                                                       \
    }                                                                                                        \
    int P##_eq(T a, T b) {                                                                                   \
        return op_compare<F>(IN(a), IN(b), CMP_EQ, false);                                                   \
    }                                                                                                        \
    int P##_le(T a, T b) {                                                                                   \
        return op_compare<F>(IN(a), IN(b), CMP_LE, true);                                                    \
    }                                                                                                        \
    int P##_lt(T a, T b) {                                                                                   \
        return op_compare<F>(IN(a), IN(b), CMP_LT, true);                                                    \
    }                                                                                                        \
    int P##_eq_signaling(T a, T b) {                                                                         \
        return op_compare<F>(IN(a), IN(b), CMP_EQ, true);                                                    \
    }                                                                                                        \
    int P##_le_quiet(T a, T b) {                                                                             \
        return op_compare<F>(IN(a), IN(b), CMP_LE, false);                                                   \
    }                                                                                                        \
    int P##_lt_quiet(T a, T b) {                                                                             \
        return op_compare<F>(IN(a), IN(b), CMP_LT, false);                                                   \
    }

// Only float128 needs the word-pair conversions; the other formats are passed through unchanged.
SOFTFLOAT_OPERATIONS(float32, float32, f32, same, same)
SOFTFLOAT_OPERATIONS(float64, float64, f64, same, same)
SOFTFLOAT_OPERATIONS(floatx80, floatx80, fx80, same, same)
SOFTFLOAT_OPERATIONS(float128, float128, f128, q2u, u2q)

float32 float32_round_to_int(float32 a) {
    return op_round_to_int<f32>(a);
}
float64 float64_round_to_int(float64 a) {
    return op_round_to_int<f64>(a);
}
float128 float128_round_to_int(float128 a) {
    return u2q(op_round_to_int<f128>(q2u(a)));
}

floatx80 floatx80_round_to_int(floatx80 a) {
    // The biased exponent alone settles large values: 0x403E is 16446, which is 63 above the bias,
    // where the lowest of the 64 significand bits is worth 1.
    int32_t e = a.sign_exponent & 0x7FFF;
    if (e >= 0x403E) return fx80::is_nan(a) ? propagate<fx80>(a, a) : a; // no fraction bits
    if (e == 0 && (a.significand << 1) == 0) return a;                   // a zero
    return op_round_to_int<fx80>(a);
}
