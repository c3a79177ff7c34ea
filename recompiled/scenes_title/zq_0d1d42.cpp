// Scene setting: the stage is area 17, stage 1.
#include "recompiled/zq.h"

int32_t Zq_0D1D42(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_STAGE_AREA, 17);
    wr16(fm, GM_STAGE_NUMBER, 1);
    zq_rts(r);
    return 0;
}
