// Aiming of the second group of kinds: each time its aiming period runs out, an enemy with its
// target (A0) in reach starts the aiming animation and sets the countdown to its first shot.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr Field<uint16_t> AIM_COUNT{110}; // word
constexpr uint32_t AIM_SCRIPT = 0x0C9C5C;
constexpr uint32_t COLOUR_FAST = 152; // the colour of the kind's quicker variant
constexpr uint32_t SHOT_DELAY_FAST = 13;
constexpr uint32_t SHOT_DELAY = 26;
} // namespace

int32_t Zq_0CA1E0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, ESTEPS_GROUP_B.aim) == 0 && esteps_count_down16(fm, a6, AIM_COUNT)) {
        const uint32_t p = get(fm, a6, ACT_PERIOD_B);
        set(fm, a6, AIM_COUNT, 2 * p + (p >> 1));
        if (esteps_in_reach(fm, r, a6)) {
            set(fm, a6, ESTEPS_GROUP_B.aim, 1);
            set(fm, a6, ESTEPS_SHOT_COUNT,
                get(fm, a6, SPR_COLOUR) == COLOUR_FAST ? SHOT_DELAY_FAST : SHOT_DELAY);
            set(fm, a6, ACT_ANIM_CURSOR, AIM_SCRIPT);
            set(fm, a6, ACT_ANIM_DELAY, 0);
        }
    }
    zq_rts(r);
    return 0;
}
