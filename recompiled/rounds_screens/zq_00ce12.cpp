// Palette transfer of 512 colours to the second palette bank. The game's code goes on after it
// with a word pushed on a stack the hook cannot hand back, so the routine is left to the
// interpreter; its work is Zq_00CE12_body.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t SERVICE_RETURN = 0x00CE32;
constexpr uint32_t SOURCE = 0x0FB88C;
constexpr uint32_t COLOURS = 0x200;
} // namespace

int32_t Zq_00CE12_body(native_mem_t* fm, native_regs_t* r) {
    const uint16_t sr = static_cast<uint16_t>((r->sr & 0xDF00) | 0x2000);
    if (rounds_palette_copy(fm, r, SERVICE_RETURN, sr, SOURCE, GM_PALETTE_BLOCK_AREA, COLOURS) < 0) return -1;
    r->a[7] += GM_ROUNDS_PALETTE_ARGS;
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_00CE12(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
