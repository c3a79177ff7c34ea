// The charging walker's walk step: outside a charge, the charge state cleared and one step by D5;
// nothing at all while it charges.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9A22(native_mem_t* fm, native_regs_t* r) {
    cwalk_walk_step(fm, r);
    zq_rts(r);
    return 0;
}
