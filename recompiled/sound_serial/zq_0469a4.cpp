// Delayed jingle: the jingle code plays when its delay runs out.
#include "recompiled/sound_serial/gm_music.h"

namespace {
constexpr uint32_t JINGLE_RETURN = 0x0469E2;
}

int32_t Zq_0469A4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t delay = rd16(fm, GM_JINGLE_DELAY);
    if (delay != 0) {
        wr16(fm, GM_JINGLE_DELAY, delay - 1);
        if (delay == 1 && music_gated_sound(fm, r, JINGLE_RETURN, rd16(fm, GM_JINGLE_CODE)) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
