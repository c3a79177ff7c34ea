// Seeded differential runs against MPFR for what the host cannot check: the extended format at
// rounding precisions 32 and 64, tininess detected before rounding, tiny results in every
// format, and the quadruple format. Operands are finite and nonzero (special operands are
// covered by the edge tables and the host runs); IEEE underflow is tiny and inexact, with
// tininess taken from MPFR's rounding with an unbounded exponent range.
#include "operands.h"

#include <gtest/gtest.h>

#include <gmp.h>
#include <mpfr.h>

#include <string>

using namespace sftest;

namespace {

const mpfr_rnd_t kMode[4] = {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDD, MPFR_RNDU};
const int kFlagMask = float_flag_invalid | float_flag_divbyzero | float_flag_overflow | float_flag_underflow |
                      float_flag_inexact;

// A format as MPFR sees it: precision, IEEE exponent of the smallest normal number, and MPFR's
// exponent bound (largest finite < 2^emax).
struct Target {
    int prec;
    long emin_normal;
    long emax;
};

// Builds sig * 2^exp2 with the given sign. The two words go to mpz_import low half first, which is
// what order -1 means, and the sign is applied afterwards because the import yields a nonnegative
// integer. The result is exact as long as r has at least as many bits as sig; Mp provides 160,
// above the 113 a quadruple needs.
void set_sig(mpfr_t r, bool sign, u128 sig, long exp2) {
    mpz_t z;
    mpz_init(z);
    uint64_t w[2] = {uint64_t(sig), uint64_t(sig >> 64)};
    mpz_import(z, 2, -1, 8, 0, 0, w);
    mpfr_set_z_2exp(r, z, exp2, MPFR_RNDN);
    if (sign) mpfr_neg(r, r, MPFR_RNDN);
    mpz_clear(z);
}

// Exact value of an extended or binary encoding (NaN as NaN).
void set_x80(mpfr_t r, floatx80 a) {
    int32_t e = a.sign_exponent & 0x7FFF;
    bool s = a.sign_exponent >> 15;
    if (e == 0x7FFF) {
        // Shifting out the explicit integer bit leaves the fraction: zero there means infinity,
        // anything else NaN.
        if (a.significand << 1)
            mpfr_set_nan(r);
        else
            mpfr_set_inf(r, s ? -1 : 1);
        return;
    }
    if (a.significand == 0) {
        mpfr_set_zero(r, s ? -1 : 1);
        return;
    }
    // Subnormals share the scale of exponent 1, hence e ? e : 1. The significand is an integer
    // with 63 fraction bits, so 1.0, with e = 16383 and significand 2^63, gets exp2 = -63 and
    // comes out as 2^63 * 2^-63.
    set_sig(r, s, a.significand, (e ? e : 1) - 16383 - 63);
}

void set_bin(mpfr_t r, u128 v, const BinFormat& f) {
    bool s = (v >> (f.frac + f.expw)) & 1;
    int32_t e = f.exp_of(v);
    u128 fr = v & ((u128(1) << f.frac) - 1);
    if (e == f.max()) {
        if (fr)
            mpfr_set_nan(r);
        else
            mpfr_set_inf(r, s ? -1 : 1);
        return;
    }
    if (e == 0 && fr == 0) {
        mpfr_set_zero(r, s ? -1 : 1);
        return;
    }
    // Normal numbers get their implicit leading bit back, subnormals do not. For the single
    // 0x40400000, e is 128 and the fraction 0x400000, so the significand is 0xC00000 and exp2 is
    // 128 - 127 - 23 = -22, which gives 3.
    set_sig(r, s, e ? (fr | (u128(1) << f.frac)) : fr, (e ? e : 1) - f.bias() - f.frac);
}

// value must be initialized before expect sees it, because expect resets its precision; Mp does
// this and also clears it.
struct Expected {
    mpfr_t value;
    int flags;
};

// The correctly rounded result of op in the target format, with its flags.
template <typename Op> void expect(Expected& out, const Target& t, int mode, bool tininess_before, Op op) {
    mpfr_rnd_t rnd = kMode[mode];
    mpfr_t unbounded, toward_zero, minnorm;
    mpfr_inits2(t.prec, unbounded, toward_zero, (mpfr_ptr)0);
    mpfr_init2(minnorm, 2);
    mpfr_set_ui_2exp(minnorm, 1, t.emin_normal, MPFR_RNDN);
    // These two results use the wide exponent range in force on entry. toward_zero drops the
    // excess bits, so it is below minnorm exactly when the unrounded value is; unbounded may have
    // been rounded up to minnorm. For single, 2^-126 * (1 - 2^-25) rounds to 2^-126 in nearest
    // mode: tiny before rounding, not tiny after.
    op(unbounded, rnd);
    op(toward_zero, MPFR_RNDZ);
    bool tiny;
    if (tininess_before)
        tiny = !mpfr_zero_p(toward_zero) && mpfr_cmpabs(toward_zero, minnorm) < 0;
    else
        tiny = !mpfr_zero_p(unbounded) && mpfr_cmpabs(unbounded, minnorm) < 0;
    mpfr_exp_t old_min = mpfr_get_emin(), old_max = mpfr_get_emax();
    // MPFR's significands lie in [0.5, 1), so its exponents are one above IEEE's. For single this
    // is -126 + 1 - 24 + 1 = -148, and 0.5 * 2^-148 is 2^-149, the smallest subnormal.
    // mpfr_subnormalize relies on this setting.
    mpfr_set_emin(t.emin_normal + 1 - t.prec + 1);
    mpfr_set_emax(t.emax);
    // MPFR's flags are global and sticky, so they are cleared here for mpfr_overflow_p to report
    // on the final computation alone.
    mpfr_clear_flags();
    mpfr_set_prec(out.value, t.prec);
    int inex = op(out.value, rnd);
    inex = mpfr_check_range(out.value, inex, rnd);
    // The ternary value inex says which way the first rounding went, and this second rounding
    // needs it. In nearest mode an exact result just under 1.5 * 2^-149 may first round up to that
    // tie; a positive inex then sends it down to 2^-149 instead of to the even neighbour 2^-148.
    inex = mpfr_subnormalize(out.value, inex, rnd);
    bool overflow = mpfr_overflow_p();
    // The exponent range is global too and has to be put back, since set_sig and the next call of
    // expect count on the wide one.
    mpfr_set_emin(old_min);
    mpfr_set_emax(old_max);
    // invalid and divbyzero are not modelled here, so callers must use operands that cannot raise
    // them.
    out.flags = (inex ? float_flag_inexact : 0) | (overflow ? float_flag_overflow : 0) |
                (tiny && inex ? float_flag_underflow : 0);
    mpfr_clears(unbounded, toward_zero, minnorm, (mpfr_ptr)0);
}

// NaN is settled first because its sign is not compared. Signs come next, as mpfr_equal_p treats
// +0 and -0 as equal.
bool same_value(mpfr_t want, mpfr_t got) {
    if (mpfr_nan_p(want) || mpfr_nan_p(got)) return mpfr_nan_p(want) && mpfr_nan_p(got);
    if (mpfr_signbit(want) != mpfr_signbit(got)) return false;
    if (mpfr_inf_p(want) || mpfr_inf_p(got)) return mpfr_inf_p(want) && mpfr_inf_p(got);
    return mpfr_equal_p(want, got);
}

std::string text(mpfr_t v) {
    // Forty significant digits exceed the 36 that tell any two 113-bit values apart. MPFR
    // allocates the string, so it is released with mpfr_free_str and not free.
    char* s = nullptr;
    mpfr_asprintf(&s, "%.40Rg", v);
    std::string r = s ? s : "?";
    mpfr_free_str(s);
    return r;
}

struct Failures {
    const char* name;
    int count = 0, cases = 0;
    void check(const std::string& operands, int mode, mpfr_t got, int got_flags, Expected& want) {
        cases++;
        if (same_value(want.value, got) && (got_flags & kFlagMask) == want.flags) return;
        if (++count <= 8)
            ADD_FAILURE() << name << "(" << operands << ") mode " << mode << ": got " << text(got)
                          << " flags " << got_flags << ", want " << text(want.value) << " flags "
                          << want.flags;
    }
    ~Failures() { EXPECT_EQ(count, 0) << name << " failed " << count << " of " << cases; }
};

// Owns the MPFR variables for a whole test, which reuses them for case after case. At 160 bits a,
// b and got hold any operand or result of the formats used here exactly; want.value takes the
// target's precision when expect runs.
struct Mp {
    mpfr_t a, b, got;
    Expected want;
    Mp() {
        mpfr_inits2(160, a, b, got, (mpfr_ptr)0);
        mpfr_init2(want.value, 160);
    }
    ~Mp() { mpfr_clears(a, b, got, want.value, (mpfr_ptr)0); }
};

// Indexed together with kPrecisionOf. The reduced rounding precisions 32 and 64 shorten the
// significand to 24 and 53 bits but keep the extended exponent range, so the three entries differ
// in their first number alone.
const Target kExtended[3] = {{24, -16382, 16384}, {53, -16382, 16384}, {64, -16382, 16384}};
const int kPrecisionOf[3] = {32, 64, 80};

// A finite nonzero extended operand; `tiny_with` >= 0 sets its exponent so that the product
// (op 'm') or quotient (op 'd') with an operand of that exponent lands near the subnormal range.
floatx80 finite_x80(Rng& r, int32_t near = -1) {
    for (;;) {
        floatx80 a = gen_x80(r, near, false);
        if (x80_exp(a) != 0x7FFF && (a.significand != 0)) return a;
    }
}

int32_t tiny_partner(Rng& r, char op, int32_t e, int32_t bias, int prec) {
    // target is the biased exponent wanted for the result, from 1, the smallest normal, down to
    // -(prec + 2), past the last subnormal. With a partner exponent x, a product has about e + x -
    // bias and a quotient e - x + bias; both are solved for x. For double with e = 100 and target
    // -10, the product needs 913 and the quotient 1133. The answer may fall outside the format, so
    // callers check it before use.
    int32_t target = 1 - int32_t(r.below(uint32_t(prec + 4)));
    return op == 'm' ? target + bias - e : e - target + bias;
}

} // namespace

TEST(SoftfloatMpfr, ExtendedReducedPrecisionAndTininess) {
    struct Op {
        const char* name;
        char kind;
        floatx80 (*soft)(floatx80, floatx80);
        int (*mp)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
    } ops[] = {{"add", 'a', floatx80_add, mpfr_add},
               {"sub", 'a', floatx80_sub, mpfr_sub},
               {"mul", 'm', floatx80_mul, mpfr_mul},
               {"div", 'd', floatx80_div, mpfr_div}};
    Mp m;
    Rng r(21);
    for (const Op& op : ops) {
        Failures f{op.name};
        for (int i = 0; i < scaled(3000); i++) {
            floatx80 a = finite_x80(r), b;
            if (op.kind != 'a' && r.below(2)) {
                int32_t e = tiny_partner(r, op.kind, x80_exp(a), 16383, 64);
                b = finite_x80(r);
                if (e > 0 && e < 0x7FFF) b.sign_exponent = uint16_t((b.sign_exponent & 0x8000) | e);
                // A nonzero exponent needs the explicit integer bit set to be a valid number.
                if (!(b.significand >> 63)) b.significand |= 0x8000000000000000ull;
            } else {
                b = finite_x80(r, x80_exp(a));
            }
            int mode = int(r.below(4));
            int pi = int(r.below(3));
            bool before = r.below(2);
            set_x80(m.a, a);
            set_x80(m.b, b);
            expect(m.want, kExtended[pi], mode, before,
                   [&](mpfr_ptr z, mpfr_rnd_t rnd) { return op.mp(z, m.a, m.b, rnd); });
            ModeGuard g(mode, kPrecisionOf[pi], before ? float_tininess_before_rounding : 0);
            floatx80 z = op.soft(a, b);
            set_x80(m.got, z);
            f.check(hex(a) + ", " + hex(b) + " precision " + std::to_string(kPrecisionOf[pi]) +
                        (before ? " before" : " after"),
                    mode, m.got, float_exception_flags, m.want);
        }
    }
    Failures f{"sqrt"};
    for (int i = 0; i < scaled(3000); i++) {
        floatx80 a = finite_x80(r);
        // A negative operand would give NaN and invalid, which expect does not report. Tininess
        // can stay fixed below: a square root halves the exponent, so it does not come near the
        // subnormal range.
        a.sign_exponent &= 0x7FFF;
        int mode = int(r.below(4)), pi = int(r.below(3));
        set_x80(m.a, a);
        expect(m.want, kExtended[pi], mode, false,
               [&](mpfr_ptr z, mpfr_rnd_t rnd) { return mpfr_sqrt(z, m.a, rnd); });
        ModeGuard g(mode, kPrecisionOf[pi]);
        floatx80 z = floatx80_sqrt(a);
        set_x80(m.got, z);
        f.check(hex(a) + " precision " + std::to_string(kPrecisionOf[pi]), mode, m.got, float_exception_flags,
                m.want);
    }
}

TEST(SoftfloatMpfr, QuadrupleArithmetic) {
    const Target quad{113, -16382, 16384};
    struct Op {
        const char* name;
        char kind;
        float128 (*soft)(float128, float128);
        int (*mp)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
    } ops[] = {{"add", 'a', float128_add, mpfr_add},
               {"sub", 'a', float128_sub, mpfr_sub},
               {"mul", 'm', float128_mul, mpfr_mul},
               {"div", 'd', float128_div, mpfr_div},
               {"rem", 'r', float128_rem, mpfr_remainder}};
    Mp m;
    Rng r(22);
    auto finite = [&](int32_t near) {
        for (;;) {
            u128 v = gen_binary(r, FMT128, near, false);
            // Shifting left by one discards the sign, so both zeros are rejected.
            if (FMT128.exp_of(v) != FMT128.max() && (v << 1) != 0) return v;
        }
    };
    for (const Op& op : ops) {
        Failures f{op.name};
        for (int i = 0; i < scaled(2500); i++) {
            u128 a = finite(-1), b;
            if ((op.kind == 'm' || op.kind == 'd') && r.below(2)) {
                int32_t e = tiny_partner(r, op.kind, FMT128.exp_of(a), 16383, 113);
                b = finite(-1);
                if (e > 0 && e < 0x7FFF) b = (b & ~(u128(0x7FFF) << 112)) | (u128(uint32_t(e)) << 112);
            } else {
                b = finite(FMT128.exp_of(a));
            }
            // Keep remainders' exponent gaps modest: their cost grows with the gap.
            if (op.kind == 'r' && FMT128.exp_of(a) > FMT128.exp_of(b) + 400) a = finite(FMT128.exp_of(b));
            int mode = int(r.below(4));
            bool before = r.below(2);
            set_bin(m.a, a, FMT128);
            set_bin(m.b, b, FMT128);
            expect(m.want, quad, mode, before,
                   [&](mpfr_ptr z, mpfr_rnd_t rnd) { return op.mp(z, m.a, m.b, rnd); });
            ModeGuard g(mode, 80, before ? float_tininess_before_rounding : 0);
            float128 z = op.soft(to_q(a), to_q(b));
            set_bin(m.got, from_q(z), FMT128);
            // An exactly zero remainder carries the dividend's sign.
            if (op.kind == 'r' && mpfr_zero_p(m.want.value))
                mpfr_setsign(m.want.value, m.want.value, mpfr_signbit(m.a), MPFR_RNDN);
            f.check(hex(a) + ", " + hex(b) + (before ? " before" : ""), mode, m.got, float_exception_flags,
                    m.want);
        }
    }
    Failures fs{"sqrt"}, fr{"round_to_int"};
    for (int i = 0; i < scaled(2500); i++) {
        u128 a = finite(-1);
        int mode = int(r.below(4));
        // Operands from 2^-2 to 2^120 make round_to_int meet every fraction length.
        u128 ri = (a & ~(u128(0x7FFF) << 112)) | (u128(uint32_t(16381 + r.below(122))) << 112);
        set_bin(m.a, a & ~(u128(1) << 127), FMT128);
        expect(m.want, quad, mode, false, [&](mpfr_ptr z, mpfr_rnd_t rnd) { return mpfr_sqrt(z, m.a, rnd); });
        {
            ModeGuard g(mode);
            float128 z = float128_sqrt(to_q(a & ~(u128(1) << 127)));
            set_bin(m.got, from_q(z), FMT128);
            fs.check(hex(a), mode, m.got, float_exception_flags, m.want);
        }
        set_bin(m.a, ri, FMT128);
        expect(m.want, quad, mode, false, [&](mpfr_ptr z, mpfr_rnd_t rnd) {
            // Rounding to an integer is exact at 113 bits; the flag is inexact when it changed.
            int t = mpfr_rint(z, m.a, rnd);
            return t;
        });
        // A fraction that rounds to zero keeps the operand's sign, and same_value tells zeros
        // apart: -0.25 must give -0 in nearest mode.
        if (mpfr_zero_p(m.want.value)) mpfr_setsign(m.want.value, m.want.value, mpfr_signbit(m.a), MPFR_RNDN);
        ModeGuard g(mode);
        float128 z = float128_round_to_int(to_q(ri));
        set_bin(m.got, from_q(z), FMT128);
        fr.check(hex(ri), mode, m.got, float_exception_flags, m.want);
    }
}

TEST(SoftfloatMpfr, QuadrupleConversions) {
    const Target single{24, -126, 128}, dbl{53, -1022, 1024}, ext{64, -16382, 16384};
    Failures f32{"float128_to_float32"}, f64{"float128_to_float64"}, fx{"float128_to_floatx80"},
        fi{"float128_to_int64"}, fw{"widening to float128"};
    Mp m;
    Rng r(23);
    for (int i = 0; i < scaled(4000); i++) {
        u128 a;
        do a = gen_binary(r, FMT128, -1, false);
        while (FMT128.exp_of(a) == FMT128.max() || (a << 1) == 0);
        // Exponents around the single and double ranges, their edges included.
        static const int32_t centres[] = {16383,        16383 - 126, 16383 + 127,  16383 - 1022,
                                          16383 + 1023, 16383 - 149, 16383 - 1074, 1};
        // Lands 20 below to 19 above a centre. Around 1 this may drop to 0 or less, in which case
        // the drawn exponent stays; about one case in four keeps it as well.
        int32_t e = centres[r.below(8)] + int32_t(r.below(40)) - 20;
        if (e > 0 && e < 0x7FFF && r.below(4) != 0)
            a = (a & ~(u128(0x7FFF) << 112)) | (u128(uint32_t(e)) << 112);
        int mode = int(r.below(4));
        bool before = r.below(2);
        set_bin(m.a, a, FMT128);
        std::string h = hex(a) + (before ? " before" : "");
        int tin = before ? float_tininess_before_rounding : 0;
        // Serves as op for expect: mpfr_set rounds m.a to the target's precision, which is the
        // whole conversion.
        auto set = [&](mpfr_ptr z, mpfr_rnd_t rnd) { return mpfr_set(z, m.a, rnd); };
        {
            expect(m.want, single, mode, before, set);
            ModeGuard g(mode, 80, tin);
            set_bin(m.got, float128_to_float32(to_q(a)), FMT32);
            f32.check(h, mode, m.got, float_exception_flags, m.want);
        }
        {
            expect(m.want, dbl, mode, before, set);
            ModeGuard g(mode, 80, tin);
            set_bin(m.got, float128_to_float64(to_q(a)), FMT64);
            f64.check(h, mode, m.got, float_exception_flags, m.want);
        }
        {
            expect(m.want, ext, mode, before, set);
            // The conversion keeps the full 64-bit significand whatever the rounding precision.
            ModeGuard g(mode, 32, tin);
            set_x80(m.got, float128_to_floatx80(to_q(a)));
            fx.check(h, mode, m.got, float_exception_flags, m.want);
        }
        {
            ModeGuard g(mode);
            int64_t got = float128_to_int64(to_q(a));
            int flags = float_exception_flags;
            mpfr_t ri;
            mpfr_init2(ri, 113);
            int inex = mpfr_rint(ri, m.a, kMode[mode]);
            // Range is judged on the rounded value: 2^63 - 0.25 goes to 2^63 in nearest mode and
            // expects invalid, but truncates to 2^63 - 1 and expects inexact. The test is against
            // the host's long, which stands for int64_t where long has 64 bits.
            bool fits = mpfr_fits_slong_p(ri, MPFR_RNDN);
            int want_flags = fits ? (inex ? float_flag_inexact : 0) : float_flag_invalid;
            fi.cases++;
            if ((fits && mpfr_get_si(ri, MPFR_RNDN) != got) || flags != want_flags)
                if (++fi.count <= 8)
                    ADD_FAILURE() << "float128_to_int64(" << h << ") mode " << mode << ": got " << got
                                  << " flags " << flags;
            mpfr_clear(ri);
        }
        {
            // Widening is exact: single, double and extended values keep their value.
            u128 s = gen_binary(r, FMT32, -1, false), d = gen_binary(r, FMT64, -1, false);
            floatx80 x = gen_x80(r, -1, false);
            // One guard covers three conversions with no reset between them: exact conversions
            // raise nothing, so a flag from one would also fail the checks after it.
            ModeGuard g(mode);
            set_bin(m.a, s, FMT32);
            set_bin(m.got, from_q(float32_to_float128(uint32_t(s))), FMT128);
            // want.value still has the 64 bits that expect gave it for ext, enough for 24, 53 and
            // 64-bit significands. Placed right after the single or double block instead, these
            // copies could round.
            mpfr_set(m.want.value, m.a, MPFR_RNDN);
            m.want.flags = 0;
            fw.check("single " + hex(s), mode, m.got, float_exception_flags, m.want);
            set_bin(m.a, d, FMT64);
            set_bin(m.got, from_q(float64_to_float128(uint64_t(d))), FMT128);
            mpfr_set(m.want.value, m.a, MPFR_RNDN);
            fw.check("double " + hex(d), mode, m.got, float_exception_flags, m.want);
            set_x80(m.a, x);
            set_bin(m.got, from_q(floatx80_to_float128(x)), FMT128);
            mpfr_set(m.want.value, m.a, MPFR_RNDN);
            fw.check("extended " + hex(x), mode, m.got, float_exception_flags, m.want);
        }
    }
}

TEST(SoftfloatMpfr, SingleAndDoubleTininessBeforeRounding) {
    const Target single{24, -126, 128}, dbl{53, -1022, 1024};
    Mp m;
    Rng r(24);
    struct Op {
        const char* name;
        char kind;
        int (*mp)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
        uint32_t (*s)(uint32_t, uint32_t);
        uint64_t (*d)(uint64_t, uint64_t);
    } ops[] = {{"mul", 'm', mpfr_mul, float32_mul, float64_mul},
               {"div", 'd', mpfr_div, float32_div, float64_div},
               {"add", 'a', mpfr_add, float32_add, float64_add}};
    for (const Op& op : ops) {
        Failures f{op.name};
        for (int i = 0; i < scaled(3000); i++) {
            bool dbl_fmt = r.below(2);
            const BinFormat& fm = dbl_fmt ? FMT64 : FMT32;
            auto finite = [&](int32_t near) {
                for (;;) {
                    u128 v = gen_binary(r, fm, near, false);
                    if (fm.exp_of(v) != fm.max() && (v & ~(u128(1) << (fm.frac + fm.expw))) != 0) return v;
                }
            };
            u128 a = finite(-1), b = finite(fm.exp_of(a));
            if (op.kind != 'a') {
                // frac leaves out the implicit bit, hence the + 1: 24 for single and 53 for
                // double.
                int32_t e = tiny_partner(r, op.kind, fm.exp_of(a), fm.bias(), fm.frac + 1);
                if (e > 0 && e < fm.max())
                    b = (b & ~(u128(fm.max()) << fm.frac)) | (u128(uint32_t(e)) << fm.frac);
            }
            int mode = int(r.below(4));
            set_bin(m.a, a, fm);
            set_bin(m.b, b, fm);
            expect(m.want, dbl_fmt ? dbl : single, mode, true,
                   [&](mpfr_ptr z, mpfr_rnd_t rnd) { return op.mp(z, m.a, m.b, rnd); });
            ModeGuard g(mode, 80, float_tininess_before_rounding);
            // Both results are widened to u128 so that set_bin can decode either one with the same
            // fm.
            u128 z = dbl_fmt ? op.d(uint64_t(a), uint64_t(b)) : op.s(uint32_t(a), uint32_t(b));
            set_bin(m.got, z, fm);
            f.check(hex(a) + ", " + hex(b), mode, m.got, float_exception_flags, m.want);
        }
    }
}
