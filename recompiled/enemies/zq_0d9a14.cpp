// The charging walker's walking speed: D5 = its class's speed long, D0's low word the class.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9A14(native_mem_t* fm, native_regs_t* r) {
    cwalk_speed(fm, r, false);
    zq_rts(r);
    return 0;
}
