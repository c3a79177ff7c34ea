// Palette transfer of 3840 colours to palette RAM from 0x440400.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t SERVICE_RETURN = 0x00CFA6;
constexpr uint16_t SERVICE_SR = 0x2700;
constexpr uint32_t SOURCE = 0x0F748A;
constexpr uint32_t DESTINATION = 0x440400;
constexpr uint32_t COLOURS = 0xF00;
} // namespace

int32_t Zq_00CF86(native_mem_t* fm, native_regs_t* r) {
    if (rounds_palette_copy(fm, r, SERVICE_RETURN, SERVICE_SR, SOURCE, DESTINATION, COLOURS) < 0) return -1;
    // The transfer's arguments are still on the stack; dropping them brings A7 back to the
    // caller's return address, which zq_rts needs on top.
    r->a[7] += GM_ROUNDS_PALETTE_ARGS;
    zq_rts(r);
    return 0;
}
