// Knock-out ticks: a tick sound every 8 frames while the knock-out timer counts down.
#include "recompiled/sound_serial/gm_music.h"

namespace {
constexpr uint32_t TICK_RETURN = 0x0467DC;
}

int32_t Zq_046798(native_mem_t* fm, native_regs_t* r) {
    const uint32_t timer = rd16(fm, GM_KO_SOUND_TIMER);
    if (timer != 0) {
        const uint32_t left = timer - 1;
        wr16(fm, GM_KO_SOUND_TIMER, left);
        if ((left & MUSIC_KO_TICK_PERIOD_MASK) == 0 &&
            music_gated_sound(fm, r, TICK_RETURN, MUSIC_KO_TICK) < 0)
            return -1;
    }
    zq_rts(r);
    return 0;
}
