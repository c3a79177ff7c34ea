// Step of a special object along y toward its player.
#include "recompiled/enemies/gm_enemy_manager.h"

int32_t Zq_0BFDA0(native_mem_t* fm, native_regs_t* r) {
    emgr_axis_step(fm, r, SPR_Y, false);
    zq_rts(r);
    return 0;
}
