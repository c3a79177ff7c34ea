// An effect that only animates.
#include "recompiled/items_effects/gm_items.h"

namespace {
// Advances the animation through items_anim_step and returns normally unless that step gives a
// negative result.
constexpr uint32_t ANIM_RETURN = 0x0ADA62;
}

int32_t Zq_0ADA5A(native_mem_t* fm, native_regs_t* r) {
    if (items_anim_step(fm, r, ANIM_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
