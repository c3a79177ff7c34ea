// Counts the item's timer down; what the item does when it runs out is left to the interpreter.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0ADB98(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    if (timer == 0) return -1;
    set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    zq_rts(r);
    return 0;
}
