// The charging walker's turn limit: after 30 turns with no hop pending, a hop straight up.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9D9E(native_mem_t* fm, native_regs_t* r) {
    esteps_turn_limit(fm, r->a[6], CWALK_HOP_REQUEST, CWALK_TURNS);
    zq_rts(r);
    return 0;
}
