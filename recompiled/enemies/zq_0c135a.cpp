// Set-up of the state with animation 8 of the flying enemy class, which walks again (move kind 3);
// its frame routine runs in the interpreter.
#include "recompiled/enemies/gm_enemy_flight.h"

namespace {
constexpr uint32_t ANIM_RETURN = 0x0C1366;
constexpr uint32_t ANIM8_STEP = 0x0C1396;
} // namespace

int32_t Zq_0C135A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    if (fly_start_animation(fm, r, 8, ANIM_RETURN) < 0) return -1;
    set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) & 0xA7);
    fly_set_bits(fm, e, SPR_MISC, 0, FLY_MISC_FLYING);
    set(fm, e, SPR_COLOUR, FLY_COLOUR);
    set(fm, e, ACT_MOVE_KIND, 3);
    wr32(fm, r->a[4], ANIM8_STEP);
    zq_rts(r);
    return 0;
}
