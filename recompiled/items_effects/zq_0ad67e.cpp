// Frees the two objects of the round bonus and clears its flag.
#include "recompiled/items_effects/gm_items.h"

#include <initializer_list>

int32_t Zq_0AD67E(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, r->a[1]);
    for (uint32_t slot : {GM_BONUS_OBJECT_A, GM_BONUS_OBJECT_B}) {
        r->a[1] = rd32(fm, slot);
        if (r->a[1] != 0) items_free(fm, r->a[1]);
    }
    wr8(fm, GM_BONUS_OBJECT_FLAG, 0);
    r->a[1] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}
