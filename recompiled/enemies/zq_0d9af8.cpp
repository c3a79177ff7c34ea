// The charging walker's wall turn, the motion state while its target is higher.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9AF8(native_mem_t* fm, native_regs_t* r) {
    cwalk_wall_turn(fm, r);
    zq_rts(r);
    return 0;
}
