// Grid element release: the element of the entry's row and column (A0 at the row byte) is cleared
// and switched off when it is still set and has a value; D1 is the position.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0F4530;
} // namespace

int32_t Zq_0F4530(native_mem_t* fm, native_regs_t* r) {
    const uint32_t row = rd8(fm, r->a[0]), column = rd8(fm, r->a[0] + 2);
    const int32_t e = snd_grid_element(row, column);
    const uint32_t v = rd8(fm, snd_grid_value(e));
    if (rd16(fm, snd_grid_word(e)) != 0 && v != 0) {
        wr16(fm, snd_grid_word(e), 0);
        wr8(fm, snd_grid_value(e), 0);
        if (snd_send(fm, r, ENTRY, {5, SND_CMD_GRID_OFF, row, column, v}) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
