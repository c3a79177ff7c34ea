// Type 2 request body: one element of the channel grid. An element still sounding is switched off
// first (and left set, as the game does); then its two set-up commands go out and the element takes
// the entry's value and duration. A0 is the entry + 1, A1 the ring, D1 the position.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0F440E;
} // namespace

int32_t Zq_0F440E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t f = r->a[0]; // the entry's byte 1
    const uint32_t row = rd8(fm, f), p2 = rd8(fm, f + 1), column = rd8(fm, f + 2);
    const uint32_t set_a = rd8(fm, f + 3), set_b = rd8(fm, f + 4), value = rd8(fm, f + 5);
    const int32_t duration = rd8s(fm, f + 6);
    const int32_t e = snd_grid_element(row, column);
    const uint32_t old_value = rd8(fm, snd_grid_value(e));
    if (rd16(fm, snd_grid_word(e)) != 0 && old_value != 0 &&
        snd_send(fm, r, ENTRY, {5, SND_CMD_GRID_OFF, row, column, old_value}) < 0)
        return -1;
    if (snd_send(fm, r, ENTRY, {6, SND_CMD_GRID_SET, row, column, set_a, set_b}) < 0) return -1;
    if (snd_send(fm, r, ENTRY, {6, SND_CMD_GRID_VALUE, row, column, value, p2}) < 0) return -1;
    wr8(fm, snd_grid_value(e), value);
    // A negative duration is stored as it is; any other counts seconds, at least one.
    const uint32_t frames =
        duration < 0 ? static_cast<uint32_t>(duration)
                     : static_cast<uint32_t>(duration == 0 ? 1 : duration) * SND_GRID_FRAMES_PER_UNIT;
    wr16(fm, snd_grid_word(e), frames);
    zq_rts(r);
    return 0;
}
