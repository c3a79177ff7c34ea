// An empty routine of the sound library: it returns at once.
#include "recompiled/zq.h"

int32_t Zq_0F456C(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
