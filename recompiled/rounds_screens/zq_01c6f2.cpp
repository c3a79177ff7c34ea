// Line-RAM section 0x602 cleared, all 224 lines.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t ADDRESS_RETURN = 0x01C710;
}

int32_t Zq_01C6F2(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1 | ZQ_A0;
    zq_save(fm, r, kept);
    uint32_t at = 0;
    if (pf_section_address(fm, r, ADDRESS_RETURN, PF_SECTION_CLEARED, pf_row_sr(fm, r), &at) < 0) return -1;
    for (uint32_t i = 0; i < PF_SECTION_LINES; i++) wr16(fm, at + 2 * i, 0);
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
