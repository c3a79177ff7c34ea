// The round bonus item each frame: removal requests of the round end, its colour steps, its
// animation; a collected bonus item is left to the interpreter.
#include "recompiled/items_effects/gm_items.h"

#include <initializer_list>

namespace {
constexpr uint32_t REMOVAL_RETURN = 0x0AC7CE;
constexpr uint32_t STEP_RETURN = 0x0AC7D8;
constexpr uint32_t ANIM_RETURN = 0x0AC824;
constexpr uint32_t ROM_REMOVAL_X = 0x0AA26C; // word per bit number of round_end_bits

// Each removal request bit is taken; the item goes when it stands at that request's x.
void removals(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    zq_push32(fm, r, REMOVAL_RETURN);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    for (uint32_t bit : {7u, 6u}) {
        const uint8_t bits = rd8(fm, GM_ROUND_END_BITS);
        if (!(bits & (1u << bit))) continue;
        wr8(fm, GM_ROUND_END_BITS, bits & static_cast<uint8_t>(~(1u << bit)));
        if (get(fm, a4, SPR_X_INT) == rd16(fm, ROM_REMOVAL_X + 2 * bit)) items_free(fm, a4);
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    zq_rts(r);
}
} // namespace

int32_t Zq_0AC7C8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    removals(fm, r);
    const uint32_t delay = get(fm, a4, ITEMS_TIMER_LO);
    set(fm, a4, ITEMS_TIMER_LO, delay - 1);
    if (delay == 0 && zq_call(fm, r, STEP_RETURN, Zq_0AF03A) < 0) return -1;
    if ((get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_ANIMATE) && items_anim_step(fm, r, ANIM_RETURN) < 0)
        return -1;
    if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) return -1;
    zq_rts(r);
    return 0;
}
