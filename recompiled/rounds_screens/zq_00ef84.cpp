// Ends the round tasks 5 and 6.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t FIRST_RETURN = 0x00EF8C;
constexpr uint32_t SECOND_RETURN = 0x00EF96;
constexpr uint32_t ENTRY = 0x00EF84;
} // namespace

int32_t Zq_00EF84(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 5);
    if (h_trap(fm, r, FIRST_RETURN) < 0) return -1;
    wr16(fm, r->a[7], 6);
    if (h_trap(fm, r, SECOND_RETURN) < 0) return -1;
    r->a[7] += 2;
    // The service hands its return address on in pc; the hook must resume at our caller's.
    r->pc = ENTRY;
    zq_rts(r);
    return 0;
}
