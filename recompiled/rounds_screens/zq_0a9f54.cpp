// The game routine at 0x0A9F54 is left to the interpreter on every call: this entry gives it back
// at once, before any effect.
#include "recompiled/zq.h"

int32_t Zq_0A9F54(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
