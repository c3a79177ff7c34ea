// Kind 48: the item slides off the left of the screen and is freed once past it.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr int32_t GONE_X = -199; // freed once x is below this
constexpr uint32_t STEP = 2;
} // namespace

int32_t Zq_0AD9AA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (get_signed(fm, a4, SPR_X_INT) < GONE_X)
        items_free(fm, a4);
    else
        set(fm, a4, SPR_X_INT, get(fm, a4, SPR_X_INT) - STEP);
    zq_rts(r);
    return 0;
}
