// Line-RAM priority section: every line of section 0x200 gets the high byte 0xA2, its low byte kept.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t ADDRESS_RETURN = 0x01C658;
constexpr uint16_t FRAME_SR = 0x2004;
} // namespace

int32_t Zq_01C63A(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1 | ZQ_A0;
    zq_save(fm, r, kept);
    uint32_t at = 0;
    if (pf_section_address(fm, r, ADDRESS_RETURN, PF_SECTION_PRIORITY, FRAME_SR, &at) < 0) return -1;
    for (uint32_t i = 0; i < PF_SECTION_LINES; i++) wr8(fm, at + 2 * i, PF_SECTION_PRIORITY_HIGH);
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
