// Shot item: gives the player D1 the shot kind of the item's code and goes.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t FIRST_CODE = 244;
constexpr uint32_t ROM_SHOT_KINDS = 0x0AEBE8; // 8 words
} // namespace

int32_t Zq_0AEBC6(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    r->a[1] = GM_PLAYER_TABLE + ACTOR_SIZE * (r->d[1] & 0xFFFF);
    const uint32_t i = (get(fm, a4, OBJ_EFFECT_CODE) - FIRST_CODE) & 7;
    zq_set_low16(&r->d[4], i);
    set(fm, r->a[1], ACT_SHOT_KIND, rd16(fm, ROM_SHOT_KINDS + 2 * i));
    items_free(fm, a4);
    zq_rts(r);
    return 0;
}
