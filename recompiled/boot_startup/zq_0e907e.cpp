// Boot step: line RAM at its start values: cleared, the eight blocks with their fills, the
// line-RAM program of the boot list, the end word.
#include "recompiled/boot_startup/gm_boot.h"

namespace {
constexpr uint32_t FILL_RETURN = 0x0E909A;
constexpr uint32_t SETUP_RETURN = 0x0E90A4; // the subroutine with the blocks and the program
} // namespace

int32_t Zq_0E907E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t pc = r->pc;
    if (gb_fill(fm, r, FILL_RETURN, GM_LINE_RAM, 0x800) < 0) return -1;
    zq_push32(fm, r, SETUP_RETURN);
    if (gb_line_blocks(fm, r, true) < 0) return -1;
    if (gb_line_program(fm, r, GB_LINE_PROGRAM, GB_LINE_PROGRAM_RETURN) < 0) return -1;
    r->a[7] += 4;
    r->pc = pc; // whatever the services left there
    zq_rts(r);
    return 0;
}
