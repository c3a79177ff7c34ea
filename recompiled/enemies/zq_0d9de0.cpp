// The charging walker's charge step: one step by D5, taken back with a turn at a wall.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9DE0(native_mem_t* fm, native_regs_t* r) {
    cwalk_charge_step(fm, r);
    zq_rts(r);
    return 0;
}
