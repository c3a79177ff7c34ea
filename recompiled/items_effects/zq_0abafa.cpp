// Set-up case of kind 8: drawn far back, five pixels lower, timer 600.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 8;
constexpr uint32_t DEPTH_STEP = 4000;
// Added to the integer part of y, where a larger value is lower on screen: 100 becomes 105.
constexpr uint32_t DROP = 5;
constexpr uint32_t TIMER = 600;
constexpr uint32_t LOOK_RETURN = 0x0ABBB0;
} // namespace

int32_t Zq_0ABAFA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    set(fm, a4, SPR_DEPTH, get(fm, a4, SPR_DEPTH) + DEPTH_STEP);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, SPR_Y_INT, get(fm, a4, SPR_Y_INT) + DROP);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    // A negative result returns -1 before zq_rts, with the kind, depth, y and timer already
    // changed.
    if (items_look(fm, r, LOOK_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
