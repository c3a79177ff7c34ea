// Turn-around of the second group of kinds after 30 turns with no jump pending.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0CA2D2(native_mem_t* fm, native_regs_t* r) {
    esteps_turn_limit(fm, r->a[6], ESTEPS_GROUP_B.jump_state, ESTEPS_GROUP_B.turns);
    zq_rts(r);
    return 0;
}
