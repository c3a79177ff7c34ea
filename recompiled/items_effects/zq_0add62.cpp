// Marks the player D0.w for the round bonus: its character word +102 becomes 4.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t BONUS_CHARACTER = 4;
}

int32_t Zq_0ADD62(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->d[0] & 0xFFFF;
    r->a[0] = items_player_actor(fm, p);
    set(fm, r->a[0], ACT_CHARACTER_OFFSET, BONUS_CHARACTER);
    wr8(fm, ITEMS_PLAYER_BONUS_MARK + p, 1);
    zq_rts(r);
    return 0;
}
