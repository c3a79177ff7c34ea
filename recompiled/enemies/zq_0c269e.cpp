// Aiming of the first group of kinds: each time its aiming period runs out, an enemy with its target
// (A0) in reach starts the aiming animation and fires its shot method.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr Field<uint16_t> AIM_COUNT{98}; // word, reloaded from +120
constexpr uint32_t AIM_SCRIPT = 0x0C2028;
constexpr uint32_t SHOT_METHOD = 30;
constexpr uint32_t SHOT_ROUTINE = 0x0C451C;
constexpr uint32_t METHOD_RETURN = 0x0C2722;
const zq_target_t SHOT_METHODS[] = {zq_target(SHOT_ROUTINE, Zq_0C451C)};
} // namespace

int32_t Zq_0C269E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, ESTEPS_GROUP_A.aim) == 0 && esteps_count_down16(fm, a6, AIM_COUNT)) {
        set(fm, a6, AIM_COUNT, get(fm, a6, ACT_PERIOD_B));
        if (esteps_in_reach(fm, r, a6)) {
            set(fm, a6, ESTEPS_GROUP_A.aim, 1);
            set(fm, a6, ACT_ANIM_CURSOR, AIM_SCRIPT);
            set(fm, a6, ACT_ANIM_DELAY, 0);
            if (class_method_call_own(fm, r, METHOD_RETURN, SHOT_METHOD, SHOT_METHODS) < 0) return -1;
        }
    }
    zq_rts(r);
    return 0;
}
