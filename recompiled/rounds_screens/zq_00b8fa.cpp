// Ends task 5 and every task it created; the game's own code goes on after the service call, with
// the task word still on the stack.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t RESUME = 0x00B902;
constexpr uint32_t SVC_END_TASK_TREE = 0x42;
} // namespace

int32_t Zq_00B8FA(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 5);
    const uint16_t sr = static_cast<uint16_t>((r->sr & 0xF8F0) | 0x0700);
    if (aline_call(fm, r, RESUME, sr, SVC_END_TASK_TREE, ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR,
                   h_0E975E) < 0)
        return -1;
    r->pc = RESUME;
    return 0;
}
