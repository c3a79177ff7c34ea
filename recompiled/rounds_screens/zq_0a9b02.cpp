// Bonus countdowns and the bonus signal. A pending signal (sound 120 and a palette write) is left
// to the game's own code: the sound request writes the sound ring at once, which a bail cannot take
// back, so the routine bails before it does anything when a signal is due.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
void count_down(native_mem_t* fm, uint32_t at) {
    const uint32_t v = rd8(fm, at);
    if (!(v & 0x80)) wr8(fm, at, v - 1);
}
} // namespace

int32_t Zq_0A9B02(native_mem_t* fm, native_regs_t* r) {
    const bool enabled = rd8(fm, GM_BONUS_SIGNAL_ENABLE) != 0;
    const uint32_t bits = rd8(fm, GM_ROUND_END_BITS);
    if (enabled && (bits & GM_ROUNDS_END_SIGNAL)) return -1;
    count_down(fm, GM_ROUNDS_HURRY_TIMER);
    count_down(fm, GM_BONUS_FLASH_TIMER);
    if (enabled) zq_cc_bit(r, false); // BCLR of the clear signal bit
    zq_rts(r);
    return 0;
}
