// The charging walker's charge phase dispatch through the ROM table of the three phases.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9E4A(native_mem_t* fm, native_regs_t* r) {
    if (cwalk_run_phase(fm, r, GM_CWALK_PHASE_RETURN, true) < 0) return -1;
    zq_rts(r);
    return 0;
}
