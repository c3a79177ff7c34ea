// Line-RAM section 0x200 filled with 0x02FF over its 224 rows.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
// Asks an A-line service for the section's address, then writes 224 words upward from it,
// preserving D0, D1 and A0.
constexpr uint32_t SERVICE_RETURN = 0x00A7C4;
constexpr uint16_t SERVICE_SR = 0x2704;
constexpr uint32_t SECTION = 0x0200;
constexpr uint32_t FLIPPED_ROW = 223;
constexpr uint32_t FILL = 0x02FF;
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0;
} // namespace

int32_t Zq_00A7A0(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    zq_set_low16(&r->d[1], FLIPPED_ROW);
    zq_push16(fm, r, SECTION);
    zq_push16(fm, r, rd16(fm, GM_SCREEN_FLIP) != 0 ? FLIPPED_ROW : 0);
    if (sLineA(fm, r, SERVICE_RETURN, SERVICE_SR, Zq_0EE180) < 0) return -1;
    // Drops the two argument words, 2 + 2 bytes, so that the restore finds the saved registers on
    // top of the stack.
    r->a[7] += 4;
    for (uint32_t i = 0; i < GM_ROUNDS_SECTION_PIXELS; i++) wr16(fm, r->d[0] + 2 * i, FILL);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
