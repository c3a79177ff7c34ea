// Set-up case of kind 49, drawn in front at depth 1160.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 49;
constexpr uint32_t DEPTH = 1160;
} // namespace

int32_t Zq_0ABD60(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, SPR_DEPTH, DEPTH);
    zq_rts(r);
    return 0;
}
