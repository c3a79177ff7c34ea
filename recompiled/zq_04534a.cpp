// Recompiled routine at 0x04534A, not translated yet: it bails, so the interpreter runs the game's
// own code.
#include "native/native_routine.h"

int32_t Zq_04534A(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
