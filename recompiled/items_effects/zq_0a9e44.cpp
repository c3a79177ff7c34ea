// Score pop-up of a collected item: the type's pop-up effect at the item, with the score's sprite
// and the colour of the collecting player's character.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROM_POPUP_CODES = 0x0A9EB4;   // word per item type
constexpr uint32_t ROM_POPUP_COLOURS = 0x0A9EA4; // byte per character
constexpr uint32_t SPAWN_RETURN = 0x0A9E5A;
} // namespace

int32_t Zq_0A9E44(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    zq_set_low16(&r->d[5], rd16(fm, ROM_POPUP_CODES + 2 * (r->d[3] & 0xFFFF)));
    if (effect_allocate(fm, r, SPAWN_RETURN, r->d[5], get(fm, a4, SPR_X_INT), get(fm, a4, SPR_Y_INT))) {
        set(fm, r->a[3], SPR_SPRITE, rd16(fm, r->a[2] + 4 * (r->d[2] & 0xFFFF)));
        r->a[1] = GM_PLAYER_TABLE + ACTOR_SIZE * (r->d[1] & 0xFFFF);
        const uint32_t character =
            get(fm, r->a[1], ACT_CHARACTER_BASE) + get(fm, r->a[1], ACT_CHARACTER_OFFSET);
        zq_set_low16(&r->d[5], character);
        set(fm, r->a[3], SPR_COLOUR, rd8(fm, ROM_POPUP_COLOURS + (character & 0xFFFF)));
    }
    zq_rts(r);
    return 0;
}
