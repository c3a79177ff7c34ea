// The selection panel: set-up on sub-state 0, the select step after.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t SUB_STATES = 0x00DF78;
constexpr uint32_t SETUP = 0x00DF80;
constexpr uint32_t SELECT = 0x00E0C4;
} // namespace

int32_t Zq_00DF6A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t sub = rd8(fm, panel_sub_addr(r->d[7] & 0xFFFF));
    // The sub-state picks a routine address from a ROM table of longs. The address is only
    // compared with the two handled here, and a different one returns -1 before RAM or registers
    // change.
    const uint32_t target = rd32(fm, SUB_STATES + 4 * sub);
    if (target == SETUP) return zq_tail(fm, r, Zq_00DF80);
    if (target != SELECT) return -1;
    if (panel_select_step(fm, r, r->a[6]) < 0) return -1;
    zq_rts(r);
    return 0;
}
