// Turn-around of the first group of kinds after 30 turns with no jump pending.
#include "recompiled/enemies/gm_enemy_steps.h"

int32_t Zq_0C2756(native_mem_t* fm, native_regs_t* r) {
    esteps_turn_limit(fm, r->a[6], ESTEPS_GROUP_A.jump_state, ESTEPS_GROUP_A.turns);
    zq_rts(r);
    return 0;
}
