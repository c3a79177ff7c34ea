// Kind 47: the item waits out its timer, then moves on (kind 48).
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND_LEAVING = 48;
}

int32_t Zq_0AD99C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    if (timer == 0) set(fm, a4, OBJ_EFFECT_KIND, KIND_LEAVING);
    zq_rts(r);
    return 0;
}
