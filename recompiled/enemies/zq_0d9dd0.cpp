// The charging walker's charge speed: D5 = twice its class's speed long, D0's low word the class.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9DD0(native_mem_t* fm, native_regs_t* r) {
    cwalk_speed(fm, r, true);
    zq_rts(r);
    return 0;
}
