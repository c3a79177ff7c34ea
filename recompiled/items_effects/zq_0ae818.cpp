// Reward target of the ability reward: counter 0x40EA79, row 0 of the ability levels, level 1.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t STAT_RETURN = 0x0AE822;
constexpr uint32_t LEVEL = 1;
} // namespace

int32_t Zq_0AE818(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, ITEMS_STAT_ROW_0, STAT_RETURN);
    r->a[3] = GM_PLAYER_ITEM_BITS;
    zq_set_low16(&r->d[5], LEVEL);
    zq_rts(r);
    return 0;
}
