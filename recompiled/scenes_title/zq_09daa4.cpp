// A scene step that has nothing to do.
#include "recompiled/zq.h"

int32_t Zq_09DAA4(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    zq_rts(r);
    return 0;
}
