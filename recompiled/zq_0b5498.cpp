// Recompiled routine at 0x0B5498, not translated yet: it bails, so the interpreter runs the game's
// own code.
#include "native/native_routine.h"

int32_t Zq_0B5498(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
