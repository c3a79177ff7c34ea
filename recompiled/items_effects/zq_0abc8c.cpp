// Set-up case of kind 2: the speed long and the timer of the item's code from ROM.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 2;
constexpr uint32_t FIRST_CODE = 232;
constexpr uint32_t ROM_SPEEDS = 0x0AC22C; // long per code from FIRST_CODE
constexpr uint32_t ROM_TIMERS = 0x0AC24C; // word per code from FIRST_CODE
} // namespace

int32_t Zq_0ABC8C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    const uint32_t j = (get(fm, a4, OBJ_EFFECT_CODE) - FIRST_CODE) & 0xFFFF;
    zq_set_low16(&r->d[0], j);
    const uint32_t index = static_cast<uint32_t>(static_cast<int16_t>(j));
    set(fm, a4, OBJ_EFFECT_TIMER, rd16(fm, ROM_TIMERS + 2 * index));
    set(fm, a4, ITEMS_HSPEED, rd32(fm, ROM_SPEEDS + 4 * index));
    set(fm, a4, ITEMS_INDEX_BYTE, 0);
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    zq_rts(r);
    return 0;
}
