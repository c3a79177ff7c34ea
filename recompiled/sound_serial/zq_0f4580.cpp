// Per-frame sound flush: every pending channel is released and every grid element that is set and
// has a value is switched off and cleared, in one batch whose write position is then published.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0F4580;
constexpr uint16_t KEPT = ZQ_DN(0, 4) | ZQ_AN(0, 3);
} // namespace

int32_t Zq_0F4580(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, KEPT);
    zq_set_low16(&r->d[1], snd_position(fm));
    r->a[1] = SND_RING;
    for (uint32_t ch = 0; ch < SND_CHANNELS; ch++) {
        const uint32_t b = rd8(fm, GM_SOUND_PENDING + ch);
        if (b == 0) continue;
        wr8(fm, GM_SOUND_PENDING + ch, 0);
        if (snd_send(fm, r, ENTRY, {4, SND_CMD_LEVEL, b, 0}) < 0) return -1;
        if (snd_send(fm, r, ENTRY, {3, SND_CMD_RELEASE, b}) < 0) return -1;
    }
    for (uint32_t row = 1; row <= SND_GRID_ROWS; row++) {
        for (uint32_t column = 1; column <= SND_GRID_COLUMNS; column++) {
            const int32_t e = snd_grid_element(row, column);
            const uint32_t v = rd8(fm, snd_grid_value(e));
            if (rd16(fm, snd_grid_word(e)) == 0 || v == 0) continue;
            wr16(fm, snd_grid_word(e), 0);
            wr8(fm, snd_grid_value(e), 0);
            if (snd_send(fm, r, ENTRY, {5, SND_CMD_GRID_OFF, row, column, v}) < 0) return -1;
        }
    }
    snd_publish(fm, r);
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
