// Ends task 6's tree; the interpreter goes on after the service call with the word still pushed.
#include "recompiled/zq.h"

namespace {
constexpr uint32_t END_TREE_RETURN = 0x0013BC;
}

int32_t Zq_0013B4(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 6);
    if (sLineA(fm, r, END_TREE_RETURN, 0x2700, h_0E975E) < 0) return -1;
    r->pc = END_TREE_RETURN;
    return 0;
}
