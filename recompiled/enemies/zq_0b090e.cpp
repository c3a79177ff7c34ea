// Previous-target test: a switch is requested when the last chosen player has left play.
#include "recompiled/enemies/gm_target.h"

int32_t Zq_0B090E(native_mem_t* fm, native_regs_t* r) {
    gm_target_previous_test(fm, r);
    zq_rts(r);
    return 0;
}
