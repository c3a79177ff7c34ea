// Firing of the second group of kinds while it aims: the aim ends with its animation, and every
// 128 frames of the shot countdown the shot method fires.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr uint32_t SHOT_RELOAD = 127;
constexpr uint32_t SHOT_METHOD = 21;
constexpr uint32_t SHOT_ROUTINE = 0x0C7116;
constexpr uint32_t METHOD_RETURN = 0x0CA2A4;
const zq_target_t SHOT_METHODS[] = {zq_target(SHOT_ROUTINE, Zq_0C7116)};
} // namespace

int32_t Zq_0CA256(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, ESTEPS_GROUP_B.aim) != 0) {
        if (get(fm, a6, SPR_STATUS) & ESTEPS_STATUS_ANIM_ENDED) set(fm, a6, ESTEPS_GROUP_B.aim, 0);
        if (esteps_count_down8(fm, a6, ESTEPS_SHOT_COUNT)) {
            set(fm, a6, ESTEPS_SHOT_COUNT, SHOT_RELOAD);
            if (class_method_call_own(fm, r, METHOD_RETURN, SHOT_METHOD, SHOT_METHODS) < 0) return -1;
        }
    }
    zq_rts(r);
    return 0;
}
