// Set-up case of kind 79: hidden for a second.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 79;
constexpr uint32_t TIMER = 60;
} // namespace

// The timer is only loaded here, not counted down. No step can fail, so the result is always 0,
// with the visible bit clear on return.
int32_t Zq_0ABFD4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    items_clear_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    items_set_bits8(fm, a4, SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
    zq_rts(r);
    return 0;
}
