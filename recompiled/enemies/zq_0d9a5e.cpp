// The charging walker's target tracking: its motion state from the target's height, the start of a
// charge, and the period count.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9A5E(native_mem_t* fm, native_regs_t* r) {
    cwalk_tracking(fm, r);
    zq_rts(r);
    return 0;
}
