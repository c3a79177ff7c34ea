// An empty routine of the game: a frame hook with nothing to do.
#include "recompiled/zq.h"

int32_t Zq_045D5E(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
