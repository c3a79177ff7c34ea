// The chaser's proximity test: a target within 80 pixels on both axes switches it to its attack
// behaviour.
#include "recompiled/enemies/gm_chaser.h"

namespace {
constexpr uint32_t BEHAVIOUR_RETURN = 0x0D6B52;
} // namespace

int32_t Zq_0D6B1E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t t = get(fm, a6, ACT_TARGET);
    r->a[0] = t;
    const uint32_t dx = esteps_abs16(get(fm, a6, SPR_X_INT), get(fm, t, SPR_X_INT));
    zq_set_low16(&r->d[0], dx);
    if (esteps_le16(dx, CHASER_CLOSE)) {
        const uint32_t dy = esteps_abs16(get(fm, a6, SPR_Y_INT), get(fm, t, SPR_Y_INT));
        zq_set_low16(&r->d[0], dy);
        if (esteps_le16(dy, CHASER_CLOSE)) {
            if (bhv_set_behaviour(fm, r, BEHAVIOUR_RETURN, a6, CHASER_ATTACK_BEHAVIOUR) < 0) return -1;
            set(fm, a6, CHASER_MOTION, 1);
        }
    }
    zq_rts(r);
    return 0;
}
