// First charge phase: the run, until its timer passes below zero.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9E6C(native_mem_t* fm, native_regs_t* r) {
    cwalk_phase(fm, r, 0);
    zq_rts(r);
    return 0;
}
