// Value item: the last three values taken; three of a kind spawn that value's reward, flying up.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t VALUE_OFFSET = 4;
constexpr uint32_t ROM_REWARD_NEW = 0x0AECFA;  // word per value: reward not yet taken
constexpr uint32_t ROM_REWARD_SEEN = 0x0AED12; // word per value: taken before
constexpr uint32_t ROM_REWARD_HIGH = 0x0AED20; // one word: taken before, value above 8
constexpr uint32_t HIGH_VALUE = 8;
constexpr uint32_t SPAWN_RETURN = 0x0AECE0;
constexpr uint32_t REWARD_VSPEED = 0xFFFA0000; // -6 pixels a frame
} // namespace

int32_t Zq_0AEC76(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    for (uint32_t i = 0; i < 3; i++)
        wr8(fm, GM_ITEM_VALUE_HISTORY + i, rd8(fm, GM_ITEM_VALUE_HISTORY + i + 1));
    const uint32_t v = (get(fm, a4, OBJ_EFFECT_CODE) + VALUE_OFFSET) & 15;
    zq_set_low16(&r->d[3], v);
    wr8(fm, GM_ITEM_VALUE_HISTORY + 2, v);
    bool three = true;
    for (uint32_t n = 3; n-- > 0;) {
        if (rd8(fm, GM_ITEM_VALUE_HISTORY + n) != v) {
            zq_set_low16(&r->d[5], n);
            three = false;
            break;
        }
    }
    if (three) {
        zq_set_low16(&r->d[5], v - 1);
        const uint32_t seen = rd8(fm, ITEMS_VALUE_SEEN + v);
        wr32(fm, GM_ITEM_VALUE_HISTORY, 0);
        const uint32_t code = seen == 0        ? rd16(fm, ROM_REWARD_NEW + 2 * v)
                              : v > HIGH_VALUE ? rd16(fm, ROM_REWARD_HIGH)
                                               : rd16(fm, ROM_REWARD_SEEN + 2 * v);
        zq_set_low16(&r->d[3], code);
        if (effect_allocate(fm, r, SPAWN_RETURN, code, get(fm, a4, SPR_X_INT), get(fm, a4, SPR_Y_INT))) {
            set(fm, r->a[3], ITEMS_HSPEED, 0);
            set(fm, r->a[3], ITEMS_VSPEED, REWARD_VSPEED);
        }
    }
    wr8(fm, GM_BONUS_SPAWN_COUNT, rd8(fm, GM_BONUS_SPAWN_COUNT) + 1);
    items_free(fm, a4);
    zq_rts(r);
    return 0;
}
