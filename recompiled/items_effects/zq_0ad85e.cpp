// Blinks the item: its visible bit toggles every 16 frames of its counting timer.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AD85E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t t = (get(fm, a4, OBJ_EFFECT_TIMER) + 1) & 0xFFFF;
    set(fm, a4, OBJ_EFFECT_TIMER, t);
    zq_set_low16(&r->d[0], t & 15);
    if ((t & 15) == 0) set(fm, a4, SPR_FLAGS, get(fm, a4, SPR_FLAGS) ^ SPR_FLAG_VISIBLE);
    zq_rts(r);
    return 0;
}
