// Last charge phase: when its timer passes below zero the walker walks again.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9ECA(native_mem_t* fm, native_regs_t* r) {
    cwalk_phase(fm, r, 2);
    zq_rts(r);
    return 0;
}
