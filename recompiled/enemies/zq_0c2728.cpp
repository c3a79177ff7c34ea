// Jump of the first group of kinds: a pending jump request launches the enemy by its class's arc
// speed toward its walking direction, unless it is aiming.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr uint32_t LAUNCH_RETURN = 0x0C2750;
} // namespace

int32_t Zq_0C2728(native_mem_t* fm, native_regs_t* r) {
    const esteps_group_t& g = ESTEPS_GROUP_A;
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, g.aim) == 0 && get(fm, a6, g.jump_request) != 0 &&
        esteps_requested_jump(fm, r, LAUNCH_RETURN, g.jump_request, g.direction) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
