// Height relation of the B group of kinds to its target player, and its period countdown.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0C9F04(native_mem_t* fm, native_regs_t* r) {
    esteps_relation(fm, r, ESTEPS_GROUP_B);
    zq_rts(r);
    return 0;
}
