// Target choice: the player that the enemies and the boss aim at next.
#include "recompiled/enemies/gm_target.h"

int32_t Zq_0B0926(native_mem_t* fm, native_regs_t* r) {
    gm_target_choice(fm, r);
    zq_rts(r);
    return 0;
}
