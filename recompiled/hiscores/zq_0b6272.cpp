// The "no change" entry of the name entry's direction table: nothing to do.
#include "recompiled/zq.h"

int32_t Zq_0B6272(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
