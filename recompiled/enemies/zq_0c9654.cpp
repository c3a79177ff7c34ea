// The per-player event step of the special objects, run by their manager while phase 1 lasts.
#include "recompiled/enemies/gm_enemy_manager.h"

int32_t Zq_0C9654(native_mem_t* fm, native_regs_t* r) {
    if (emgr_event_step(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
