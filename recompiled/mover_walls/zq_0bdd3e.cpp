// Velocity from a direction and a speed, through the table of 256 (x, y) factor pairs.
#include "recompiled/zq.h"

namespace {
// The pair of direction d lies at this address - 8d: direction 255 first, 0 last.
constexpr uint32_t VELOCITY_FACTORS_LAST = 0x0BE572;
} // namespace

int32_t Zq_0BDD3E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t d = a.w(14), v = a.w(12);
    zq_save(fm, r, ZQ_DN(0, 3));
    zq_restore(fm, r, ZQ_DN(0, 3));
    // The direction is negated as a word and sign-extended before it scales the table step.
    const int32_t step = static_cast<int16_t>((0u - d) & 0xFFFF);
    const uint32_t e = VELOCITY_FACTORS_LAST + 8u * static_cast<uint32_t>(step);
    const uint32_t fx = rd32(fm, e), fy = rd32(fm, e + 4);
    a.set_l(8, fx * v * 4);
    a.set_l(4, fy * v * 4);
    zq_rts(r);
    return 0;
}
