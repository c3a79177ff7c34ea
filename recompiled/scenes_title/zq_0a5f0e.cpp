// Pushes the word 1 and hands the rest of the routine to the interpreter.
#include "recompiled/zq.h"

namespace {
constexpr uint32_t RESUME = 0x0A5F12;
} // namespace

int32_t Zq_0A5F0E(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 1);
    r->pc = RESUME;
    return 0;
}
