// Countdown screen set-up: the line-RAM sections reset and the screen initialised. The game's
// code goes on after it with a word pushed on a stack the hook cannot hand back, so the routine is
// left to the interpreter; its work is Zq_00C3FC_body.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t RESET_RETURN = 0x00C402;
constexpr uint32_t INIT_RETURN = 0x00C406;
} // namespace

int32_t Zq_00C3FC_body(native_mem_t* fm, native_regs_t* r) {
    if (rounds_section_reset(fm, r, RESET_RETURN) < 0) return -1;
    if (zq_call(fm, r, INIT_RETURN, Zq_00C7A4) < 0) return -1;
    r->d[7] = 0x0000FFFF;
    zq_push16(fm, r, 2);
    return 0;
}

int32_t Zq_00C3FC(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
