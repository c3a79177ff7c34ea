// Channel-grid flush and music stop: every sounding grid element is switched off, then the music
// is stopped through the demo-sound gate. The music request comes after the ring writes, which a
// bail cannot take back; so when the gate lets the request through the routine is left to the game's
// code before it writes anything.
#include "recompiled/gm_rounds.h"
#include "recompiled/gm_sound.h"

namespace {
constexpr uint32_t FLUSH_RETURN = 0x00EFA0;
constexpr uint32_t WRITER_RETURN = 0x0F460A;
constexpr uint16_t FLUSH_SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 3);
} // namespace

int32_t Zq_00EF9A(native_mem_t* fm, native_regs_t* r) {
    if (rounds_sound_gate(fm)) return -1;
    zq_push32(fm, r, FLUSH_RETURN);
    zq_save(fm, r, FLUSH_SAVED);
    r->a[1] = SND_RING;
    zq_set_low16(&r->d[1], snd_position(fm));
    for (uint32_t row = 1; row <= SND_GRID_ROWS; row++) {
        for (uint32_t column = 1; column <= SND_GRID_COLUMNS; column++) {
            const int32_t e = snd_grid_element(row, column);
            const uint32_t value = rd8(fm, snd_grid_value(e));
            if (rd16(fm, snd_grid_word(e)) == 0 || value == 0) continue;
            wr16(fm, snd_grid_word(e), 0);
            wr8(fm, snd_grid_value(e), 0);
            r->a[3] = snd_grid_word(e);
            uint32_t at = GM_SOUND_CMD;
            for (uint32_t b : {5u, uint32_t(SND_CMD_GRID_OFF), row, column, value}) wr8(fm, at++, b);
            r->a[2] = GM_SOUND_CMD + 5;
            if (zq_call(fm, r, WRITER_RETURN, Zq_0F4238) < 0) return -1;
        }
    }
    snd_publish(fm, r);
    zq_restore(fm, r, FLUSH_SAVED);
    r->a[7] += 4;
    // The game's code leaves here by a jump that returns through our caller: the hook pops the
    // return address of a routine that ends with its stack and pc as it found them.
    return 0;
}
