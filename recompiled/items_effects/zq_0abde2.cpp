// Set-up case of kind 51: the animation of the parameter's low four bits, started twice.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 51;
constexpr uint32_t ROM_ANIMS = 0x0AC29C; // word per parameter 0-15
constexpr uint32_t FIRST_START_RETURN = 0x0ABDFA;
constexpr uint32_t TIMER = 600;
} // namespace

int32_t Zq_0ABDE2(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    zq_set_low16(&r->d[2], rd16(fm, ROM_ANIMS + 2 * (get(fm, a4, OBJ_EFFECT_PARAM) & 15)));
    if (zq_call(fm, r, FIRST_START_RETURN, Zq_0ABE70) < 0) return -1;
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    return zq_tail(fm, r, Zq_0ABE70);
}
