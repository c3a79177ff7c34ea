// Music change request: at once outside a game or when nothing is settling, else left to the
// sequencer.
#include "recompiled/sound_serial/gm_music.h"

int32_t Zq_045B5C(native_mem_t* fm, native_regs_t* r) {
    const bool settled = rd16(fm, MUSIC_HOLD) == 0 && rd8(fm, MUSIC_GAP) == 0;
    if (rd8s(fm, GM_GAME_MODE) < GM_GAME_MODE_PLAYING || settled) return zq_tail(fm, r, Zq_045B74);
    wr8(fm, MUSIC_CHANGE_PENDING, 1);
    zq_rts(r);
    return 0;
}
