// Music sequencer, once a frame: the hold and gap count down; once both have run out a pending
// change, or else a pending end, is carried out.
#include "recompiled/sound_serial/gm_music.h"

namespace {
constexpr uint32_t CHANGE_RETURN = 0x045B4E;
constexpr uint32_t END_RETURN = 0x045B5A;
} // namespace

int32_t Zq_045B26(native_mem_t* fm, native_regs_t* r) {
    uint32_t running = 0;
    const uint32_t hold = rd16(fm, MUSIC_HOLD), gap = rd8(fm, MUSIC_GAP);
    if (hold != 0) wr16(fm, MUSIC_HOLD, hold - 1), running++;
    if (gap != 0) wr8(fm, MUSIC_GAP, gap - 1), running++;
    r->d[0] = running;
    if (running == 0) {
        if (rd8(fm, MUSIC_CHANGE_PENDING) != 0) {
            if (zq_call(fm, r, CHANGE_RETURN, Zq_045B74) < 0) return -1;
        } else if (rd8(fm, MUSIC_END_PENDING) != 0) {
            // The end is entered past its D0 save, so its closing pop takes the return address
            // into D0 and its RTS returns straight to this routine's caller.
            zq_push32(fm, r, END_RETURN);
            if (music_end_body(fm, r) < 0) return -1;
            r->d[0] = zq_pop32(fm, r);
        }
    }
    zq_rts(r);
    return 0;
}
