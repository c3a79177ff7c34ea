// Set-up case of kind 14: the item plays the animation of its parameter's low four bits once.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROM_ANIMS = 0x0AC27C; // word per parameter 0-15
}

int32_t Zq_0ABE4A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    items_set_bits8(fm, a4, SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, OBJ_EFFECT_KIND, ITEMS_KIND_ENDING);
    zq_set_low16(&r->d[2], rd16(fm, ROM_ANIMS + 2 * (get(fm, a4, OBJ_EFFECT_PARAM) & 15)));
    return zq_tail(fm, r, Zq_0ABE70);
}
