// Kinds 14 and 23: an item that plays its animation out and is then freed.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ANIM_RETURN = 0x0ACB22;
}

int32_t Zq_0ACB0E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (get(fm, a4, SPR_STATUS) & SPR_STATUS_SCRIPT_END)
        items_free(fm, a4);
    else if (items_anim_step(fm, r, ANIM_RETURN) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
