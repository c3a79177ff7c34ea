// Height relation of the A group of kinds to its target player, and its period countdown.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0C23B2(native_mem_t* fm, native_regs_t* r) {
    esteps_relation(fm, r, ESTEPS_GROUP_A);
    zq_rts(r);
    return 0;
}
