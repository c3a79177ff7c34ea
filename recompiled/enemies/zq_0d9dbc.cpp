// The charging walker's charge, its motion state and frame routine while charging.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9DBC(native_mem_t* fm, native_regs_t* r) {
    if (cwalk_charge(fm, r, true) < 0) return -1;
    zq_rts(r);
    return 0;
}
