// Set-up case of kind 56: a hidden item that marks a round event.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 56;
constexpr uint32_t TIMER = 420;
} // namespace

int32_t Zq_0ABE2C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    wr8(fm, GM_ROUND_EVENT_FLAG, 1);
    items_clear_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    zq_rts(r);
    return 0;
}
