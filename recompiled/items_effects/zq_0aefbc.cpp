// Bonus-item reward: the ability reward of index 2.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t REWARD_INDEX = 2;
}

int32_t Zq_0AEFBC(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[3], REWARD_INDEX);
    return zq_tail(fm, r, Zq_0AE7D8);
}
