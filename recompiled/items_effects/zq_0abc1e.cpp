// Set-up case of kind 16: a long timer and the move test on.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 16;
constexpr uint32_t TIMER = 1800;
constexpr uint32_t LOOK_RETURN = 0x0ABBB0;
} // namespace

int32_t Zq_0ABC1E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    items_clear_bits8(fm, a4, SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    if (items_look(fm, r, LOOK_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
