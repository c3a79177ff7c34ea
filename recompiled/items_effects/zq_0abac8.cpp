// Set-up case of kind 7: drawn further back, timer 900.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 7;
// Added to the depth already in the record, not stored over it, so running this set-up twice on
// one record would add 3072 in all.
constexpr uint32_t DEPTH_STEP = 1536;
constexpr uint32_t TIMER = 900;
constexpr uint32_t LOOK_RETURN = 0x0ABBB0;
} // namespace

int32_t Zq_0ABAC8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    set(fm, a4, SPR_DEPTH, get(fm, a4, SPR_DEPTH) + DEPTH_STEP);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    if (items_look(fm, r, LOOK_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
