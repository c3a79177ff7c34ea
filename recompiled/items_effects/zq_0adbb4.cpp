// The round-timer item: when its timer runs out the round ends (end code 18) and the item goes;
// with items switched off it goes at once.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROUND_END_TIMED_OUT = 18;
}

int32_t Zq_0ADBB4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (rd8(fm, GM_ITEMS_OFF_FLAG) != 0) {
        items_free(fm, a4);
    } else if (const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER); timer != 0) {
        set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    } else {
        set(fm, a4, OBJ_EFFECT_TIMER, 0xFFFF);
        wr16(fm, ITEMS_ROUND_END_CODE, ROUND_END_TIMED_OUT);
        wr8(fm, GM_ROUND_OVER_FLAG, 1);
        items_set_bits8(fm, GM_ROUND_END_BITS, ITEMS_ROUND_CLEARED);
        items_free(fm, a4);
    }
    zq_rts(r);
    return 0;
}
