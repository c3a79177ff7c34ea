// Handler of a walking enemy that follows a lower target: the cell test at its own position.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BD812(native_mem_t* fm, native_regs_t* r) {
    return Zq_0BD80A_at(fm, r, WALK_HANDLER_CELL);
}
