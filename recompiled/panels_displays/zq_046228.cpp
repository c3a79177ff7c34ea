// An empty routine of the game; the player markers also name it as the kind that shows nothing.
#include "recompiled/zq.h"

int32_t Zq_046228(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
