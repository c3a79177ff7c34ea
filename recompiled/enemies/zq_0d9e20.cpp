// The charging walker's phase animation: the animation of the charge phase when one is due.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9E20(native_mem_t* fm, native_regs_t* r) {
    cwalk_phase_anim(fm, r);
    zq_rts(r);
    return 0;
}
