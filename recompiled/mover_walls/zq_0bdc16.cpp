// Direction and distance from one point to another: the differences reduced to one octant, the
// ratio looked up in the arctangent thresholds, and a distance from the larger difference.
#include "recompiled/zq.h"

namespace {

constexpr uint32_t ATAN_THRESHOLDS = 0x0BDC9A;  // word n (1-32) at +2n
constexpr uint32_t OCTANT_BASES = 0x0BDCDC;     // base direction and negate flag per octant
constexpr uint32_t DISTANCE_FACTORS = 0x0BDCFC; // word n (0-32) at +2n
constexpr uint32_t STEPS = 32;

} // namespace

int32_t Zq_0BDC16(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t kept = ZQ_DN(0, 4) | ZQ_AN(0, 2);
    zq_save(fm, r, kept);
    zq_restore(fm, r, kept);
    const uint32_t dx = a.l(22) - a.l(14), dy = a.l(18) - a.l(10);
    const bool x_negative = (dx & 0x80000000u) != 0, y_negative = (dy & 0x80000000u) != 0;
    // A difference of exactly 0 counts as 1/65536 pixel, so the larger one is never 0.
    uint32_t ax = x_negative ? 0u - dx : dx, ay = y_negative ? 0u - dy : dy;
    if (ax == 0) ax = 1;
    if (ay == 0) ay = 1;
    uint32_t octant = 2 * (x_negative ? 1u : 0u) + (y_negative ? 1u : 0u);
    uint32_t larger = ax, smaller = ay;
    if (static_cast<int32_t>(ay) >= static_cast<int32_t>(ax)) {
        octant += 4;
        larger = ay;
        smaller = ax;
    }
    const uint32_t ratio = (smaller << 8) / larger;
    const int16_t r16 = static_cast<int16_t>(ratio & 0xFFFF);
    uint32_t n = STEPS;
    while (n > 0 && !(rd16s(fm, ATAN_THRESHOLDS + 2 * n) < r16)) n--;
    const uint32_t base = rd16(fm, OCTANT_BASES + 4 * octant),
                   negate = rd16(fm, OCTANT_BASES + 4 * octant + 2);
    const uint32_t direction = (negate ? base - n : base + n) & 0xFF;
    const uint32_t distance = ((larger >> 16) * rd16(fm, DISTANCE_FACTORS + 2 * n)) << 4;
    a.set_l(4, distance);
    a.set_b(8, direction);
    zq_rts(r);
    return 0;
}
