// Makes room in the high-score table: entry D0.w becomes free, the entries below it move down one.
#include "recompiled/hiscores/gm_hiscore.h"

int32_t Zq_0B5F5A(native_mem_t* fm, native_regs_t* r) {
    hiscore_shift_down(fm, r);
    zq_rts(r);
    return 0;
}
