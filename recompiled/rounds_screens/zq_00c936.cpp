// Seconds display of the countdown: units in record 57, tens in record 58 (sprite code 0 below
// ten seconds, as the game leaves it).
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t DIGITS = 0x00C96E;
constexpr uint32_t FRAMES_PER_SECOND = 60;
constexpr uint32_t FRAMES_PER_TEN = 600;
} // namespace

int32_t Zq_00C936(native_mem_t* fm, native_regs_t* r) {
    const uint32_t w = rd16(fm, GM_ROUNDS_COUNTDOWN_FRAMES);
    set(fm, gm_display_record(57), SPR_SPRITE, rd16(fm, DIGITS + 2 * ((w / FRAMES_PER_SECOND) % 10)));
    const uint32_t tens = w / FRAMES_PER_TEN;
    r->a[0] = gm_display_record(58);
    set(fm, r->a[0], SPR_SPRITE, w >= FRAMES_PER_TEN ? rd16(fm, DIGITS + 2 * tens) : tens);
    r->d[0] = (w % FRAMES_PER_TEN) << 16 | tens;
    zq_rts(r);
    return 0;
}
