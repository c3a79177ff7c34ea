// The credit hook of the coin insertion: an empty routine the game calls with the credits in D0.
#include "recompiled/zq.h"

int32_t Zq_0ED460(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
