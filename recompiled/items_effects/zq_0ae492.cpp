// Collection of the item at A4: score pop-up and points, the type's sound, and the type's own
// routine (most free the item).
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AE492(native_mem_t* fm, native_regs_t* r) {
    return items_collect_body(fm, r, ITEMS_TYPES_ROM_TABLE);
}
