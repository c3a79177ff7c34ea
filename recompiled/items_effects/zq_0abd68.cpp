// Set-up case of kind 46, the sliding item: its sprite by the parameter word, depth 1160.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 46;
constexpr uint32_t DEPTH = 1160;
constexpr uint32_t ROM_SPRITES = 0x0AC31C; // word per parameter
} // namespace

int32_t Zq_0ABD68(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    zq_set_low16(&r->d[2], get(fm, a4, OBJ_EFFECT_PARAM));
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    set(fm, a4, SPR_SPRITE, rd16(fm, ROM_SPRITES + 2 * static_cast<uint32_t>(static_cast<int16_t>(r->d[2]))));
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, SPR_DEPTH, DEPTH);
    zq_rts(r);
    return 0;
}
