// Statistics routine of an item type: raises its play_stats counter.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AC884(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, 0x40EA84, 0x0AC88E);
    zq_rts(r);
    return 0;
}
