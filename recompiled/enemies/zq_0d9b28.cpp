// The charging walker's climb check, the motion state while its target is lower: a gap above asks
// for a hop.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9B28(native_mem_t* fm, native_regs_t* r) {
    cwalk_climb_check(fm, r, true);
    zq_rts(r);
    return 0;
}
