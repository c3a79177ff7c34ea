// Raises the player D1.w's row-3 ability level by D5 + 1, to 3 at most.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AE84C(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[5], r->d[5] + 1);
    items_row3_level(fm, r);
    zq_rts(r);
    return 0;
}
