// Direction counter of the second group's turning kind: one step down while the turn toggle is set,
// else one up, wrapping as a byte.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {} // namespace

int32_t Zq_0CA9D0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t b = get(fm, a6, ESTEPS_TURN_COUNTER);
    set(fm, a6, ESTEPS_TURN_COUNTER, get(fm, a6, ESTEPS_TURN_DOWN) != 0 ? b - 1 : b + 1);
    zq_rts(r);
    return 0;
}
