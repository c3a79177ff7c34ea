// Clears all four playfields, each 8 KB piece by its own subroutine.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t FIRST_RETURN = 0x01B3E4;
constexpr uint32_t SECOND_RETURN = 0x01B3E8;
constexpr uint32_t THIRD_RETURN = 0x01B3EC;
constexpr uint32_t LAST_RETURN = 0x01B3F0;

// The first and last pieces are subroutines of this routine: a BSR, the clear, an RTS.
void piece(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t area) {
    zq_push32(fm, r, return_pc);
    pf_clear_area(fm, r, area);
    zq_rts(r);
}
} // namespace

int32_t Zq_01B3E0(native_mem_t* fm, native_regs_t* r) {
    piece(fm, r, FIRST_RETURN, PF_AREA_0);
    if (zq_call(fm, r, SECOND_RETURN, Zq_01B3FE) < 0) return -1;
    if (zq_call(fm, r, THIRD_RETURN, Zq_01B40A) < 0) return -1;
    piece(fm, r, LAST_RETURN, PF_AREA_3);
    zq_rts(r);
    return 0;
}
