// IEEE 754 arithmetic in integer operations only, for the FPU instructions of the larger
// 68000-family CPUs: single, double, 80-bit extended and quadruple formats, with the FPU's own
// NaN rules (all-ones default NaN, first-operand NaN choice) and extended rounding precisions.
// Every result and flag is the same on any host because no host floating-point operation is used.
#pragma once

#include <cstdint>

typedef int32_t int32;
typedef int64_t int64;

typedef uint32_t float32;
typedef uint64_t float64;

// Extended format: sign in bit 15 of sign_exponent, biased exponent (16383) in bits 0-14,
// significand with an explicit integer bit 63.
struct floatx80 {
    uint16_t sign_exponent;
    uint64_t significand;
};

// Quadruple format: sign bit 63 of upper, exponent bits 48-62 (bias 16383), fraction in the
// low 48 bits of upper and all of lower.
struct float128 {
    uint64_t upper;
    uint64_t lower;
};

// Rounding modes, in the encoding of the FPU control register's rounding-mode field.
enum { float_round_nearest_even = 0, float_round_to_zero = 1, float_round_down = 2, float_round_up = 3 };

enum { float_tininess_after_rounding = 0, float_tininess_before_rounding = 1 };

// Sticky exception flags (bit 0x02 is never raised).
enum {
    float_flag_invalid = 0x01,
    float_flag_divbyzero = 0x04,
    float_flag_overflow = 0x08,
    float_flag_underflow = 0x10,
    float_flag_inexact = 0x20
};

extern uint8_t float_rounding_mode;
extern uint8_t float_exception_flags;
extern uint8_t float_detect_tininess;
extern int8_t floatx80_rounding_precision;

void float_raise(uint8_t flags);

// ---- NaN recognition -----------------------------------------------------------------------
int float32_is_nan(float32 a);
int float32_is_signaling_nan(float32 a);
int float64_is_nan(float64 a);
int float64_is_signaling_nan(float64 a);
int floatx80_is_nan(floatx80 a);
int floatx80_is_signaling_nan(floatx80 a);
int float128_is_nan(float128 a);
int float128_is_signaling_nan(float128 a);

floatx80 propagateFloatx80NaN(floatx80 a, floatx80 b);
float128 propagateFloat128NaN(float128 a, float128 b);

// ---- round and pack ------------------------------------------------------------------------
// The significand carries its leading one at bit 30 (bit 62 for double); the exponent is one
// less than the result's biased exponent.
float32 roundAndPackFloat32(int sign, int32 exponent, uint32_t significand);
float64 roundAndPackFloat64(int sign, int32 exponent, uint64_t significand);
// Biased exponent, leading one at bit 63 of significand, the next 64 bits in extra.
floatx80 roundAndPackFloatx80(int8_t precision, int sign, int32 exponent, uint64_t significand,
                              uint64_t extra);

// ---- conversions ---------------------------------------------------------------------------
float32 int32_to_float32(int32 a);
float64 int32_to_float64(int32 a);
floatx80 int32_to_floatx80(int32 a);
float128 int32_to_float128(int32 a);
float32 int64_to_float32(int64 a);
float64 int64_to_float64(int64 a);
floatx80 int64_to_floatx80(int64 a);
float128 int64_to_float128(int64 a);

int32 float32_to_int32(float32 a);
int32 float32_to_int32_round_to_zero(float32 a);
int64 float32_to_int64(float32 a);
int64 float32_to_int64_round_to_zero(float32 a);
float64 float32_to_float64(float32 a);
floatx80 float32_to_floatx80(float32 a);
float128 float32_to_float128(float32 a);

int32 float64_to_int32(float64 a);
int32 float64_to_int32_round_to_zero(float64 a);
int64 float64_to_int64(float64 a);
int64 float64_to_int64_round_to_zero(float64 a);
float32 float64_to_float32(float64 a);
floatx80 float64_to_floatx80(float64 a);
float128 float64_to_float128(float64 a);

int32 floatx80_to_int32(floatx80 a);
int32 floatx80_to_int32_round_to_zero(floatx80 a);
int64 floatx80_to_int64(floatx80 a);
int64 floatx80_to_int64_round_to_zero(floatx80 a);
float32 floatx80_to_float32(floatx80 a);
float64 floatx80_to_float64(floatx80 a);
float128 floatx80_to_float128(floatx80 a);

int32 float128_to_int32(float128 a);
int32 float128_to_int32_round_to_zero(float128 a);
int64 float128_to_int64(float128 a);
int64 float128_to_int64_round_to_zero(float128 a);
float32 float128_to_float32(float128 a);
float64 float128_to_float64(float128 a);
floatx80 float128_to_floatx80(float128 a);

// ---- arithmetic and comparisons, per format ------------------------------------------------
#define SOFTFLOAT_OPERATIONS(T, P)                                                                           \
    T P##_round_to_int(T a);                                                                                 \
    T P##_add(T a, T b);                                                                                     \
    T P##_sub(T a, T b);                                                                                     \
    T P##_mul(T a, T b);                                                                                     \
    T P##_div(T a, T b);                                                                                     \
    T P##_rem(T a, T b);                                                                                     \
    T P##_sqrt(T a);                                                                                         \
    int P##_eq(T a, T b);                                                                                    \
    int P##_le(T a, T b);                                                                                    \
    int P##_lt(T a, T b);                                                                                    \
    int P##_eq_signaling(T a, T b);                                                                          \
    int P##_le_quiet(T a, T b);                                                                              \
    int P##_lt_quiet(T a, T b);

SOFTFLOAT_OPERATIONS(float32, float32)
SOFTFLOAT_OPERATIONS(float64, float64)
SOFTFLOAT_OPERATIONS(floatx80, floatx80)
SOFTFLOAT_OPERATIONS(float128, float128)

#undef SOFTFLOAT_OPERATIONS
