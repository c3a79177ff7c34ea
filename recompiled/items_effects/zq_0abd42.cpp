// Set-up case of the item types that need nothing more.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0ABD42(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
