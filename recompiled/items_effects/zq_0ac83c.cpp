// Statistics routine of an item type: raises its play_stats counter.
#include "recompiled/items_effects/gm_items.h"

int32_t Zq_0AC83C(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, 0x40EA88, 0x0AC846);
    zq_rts(r);
    return 0;
}
