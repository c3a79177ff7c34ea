// Step of a special object along x toward its player, facing the way it moves.
#include "recompiled/enemies/gm_enemy_manager.h"

int32_t Zq_0BFD7A(native_mem_t* fm, native_regs_t* r) {
    emgr_axis_step(fm, r, SPR_X, true);
    zq_rts(r);
    return 0;
}
