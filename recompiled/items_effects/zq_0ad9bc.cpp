// Sends the sliding item off (kind 48) once a player is entering a high-score name.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND_LEAVING = 48;
}

int32_t Zq_0AD9BC(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_HISCORE_PLAYER_SLOT) != 0) set(fm, r->a[4], OBJ_EFFECT_KIND, KIND_LEAVING);
    zq_rts(r);
    return 0;
}
