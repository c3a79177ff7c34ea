// Statistics routine of an item type: raises its play_stats counter.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AC860(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, 0x40EA86, 0x0AC86A);
    zq_rts(r);
    return 0;
}
