// Set-up case of kind 42: a static sprite, no timer.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 42;
}

int32_t Zq_0ABD44(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, SPR_SPRITE, r->d[2]);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, OBJ_EFFECT_TIMER, 0);
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    zq_rts(r);
    return 0;
}
