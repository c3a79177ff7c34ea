// Second charge phase: the run goes on until its timer passes below zero.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9E9A(native_mem_t* fm, native_regs_t* r) {
    cwalk_phase(fm, r, 1);
    zq_rts(r);
    return 0;
}
