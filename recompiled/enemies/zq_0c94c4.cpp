// The deal of the players in play to the live enemies, one list entry after the other.
#include "recompiled/enemies/gm_enemy_manager.h"

int32_t Zq_0C94C4(native_mem_t* fm, native_regs_t* r) {
    emgr_deal(fm, r);
    zq_rts(r);
    return 0;
}
