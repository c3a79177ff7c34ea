// Set-up of the kicked item: shown only while the bonus flash runs, with a start countdown of 5.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t FLASH_COLOUR = 218;
constexpr uint8_t KIND_KICKED = 21;
constexpr uint32_t COUNTDOWN = 5;
constexpr uint32_t TIMER = 900;
constexpr uint32_t LOOK_RETURN = 0x0ABBB0;
} // namespace

int32_t Zq_0ABA96(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    items_clear_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
    if (rd8s(fm, GM_BONUS_FLASH_TIMER) > 0) {
        items_set_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
        set(fm, a4, SPR_COLOUR, FLASH_COLOUR);
    }
    set(fm, a4, OBJ_EFFECT_KIND, KIND_KICKED);
    set(fm, a4, OBJ_EFFECT_PARAM, COUNTDOWN);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    if (items_look(fm, r, LOOK_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
