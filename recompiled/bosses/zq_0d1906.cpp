// Sweep set-up of the hit-point bar: the first sweep object leaves on the next sweep step.
#include "recompiled/bosses/gm_hp_bar.h"

int32_t Zq_0D1906(native_mem_t* fm, native_regs_t* r) {
    hp_bar_sweep_setup(fm);
    zq_rts(r);
    return 0;
}
