// A collectable item each frame: its animation, and once marked collected the collection and the
// statistics count.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ANIM_RETURN = 0x0AC824;
constexpr uint32_t COLLECT_RETURN = 0x0AC834;
} // namespace

int32_t Zq_0AC814(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if ((get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_ANIMATE) && items_anim_step(fm, r, ANIM_RETURN) < 0)
        return -1;
    if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) {
        items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
        if (items_collect(fm, r, COLLECT_RETURN, ITEMS_TYPES_BY_NUMBER) < 0) return -1;
        if (items_stats_step(fm, r, ITEMS_STATS_BY_NUMBER_0_11) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
