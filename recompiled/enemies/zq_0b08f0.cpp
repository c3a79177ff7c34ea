// Timed target switch: the countdown runs and the choice is made on the step that finds it 0.
#include "recompiled/enemies/gm_target.h"

int32_t Zq_0B08F0(native_mem_t* fm, native_regs_t* r) {
    gm_target_timed_step(fm, r, 0x0B08FA);
    zq_rts(r);
    return 0;
}
