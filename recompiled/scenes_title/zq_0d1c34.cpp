// The scene's line-RAM clear: the section is cleared natively, and the interpreter then goes on in
// the routine's own code after that call, with the routine's return address still on the stack.
#include "recompiled/zq.h"

namespace {
constexpr uint32_t RESUME = 0x0D1C3A;
} // namespace

int32_t Zq_0D1C34(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, RESUME, Zq_01C6F2) < 0) return -1;
    r->pc = RESUME;
    return 0;
}
