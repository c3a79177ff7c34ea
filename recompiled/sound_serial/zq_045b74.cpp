// Music change now: a playing tune is stopped (the requested one starts after the gap), or the
// requested tune starts, with the sound that follows some tunes.
#include "recompiled/sound_serial/gm_music.h"

namespace {

constexpr uint32_t STOP_RETURN = 0x045C56;
constexpr uint32_t START_RETURN = 0x045BC0;
constexpr uint32_t FOLLOWER_RETURN = 0x045C08;
constexpr uint32_t STAGE_FOLLOWER_RETURN = 0x045C48;

// A code through the gate, as the subroutine the game calls with the code pushed; it ends in the
// sound request itself, which takes the same pushed word.
int32_t play(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    zq_push16(fm, r, code);
    zq_push32(fm, r, return_pc);
    if (music_gate_mutes(fm, code)) {
        zq_rts(r);
    } else {
        wr16(fm, GM_LAST_SOUND, code);
        if (zq_tail(fm, r, Zq_0F42E6) < 0) return -1;
    }
    r->a[7] += 2;
    return 0;
}

} // namespace

int32_t Zq_045B74(native_mem_t* fm, native_regs_t* r) {
    const uint32_t current = rd16(fm, MUSIC_CURRENT), request = rd16(fm, MUSIC_REQUEST);
    if (current != MUSIC_NONE) {
        zq_push16(fm, r, current);
        if (zq_call(fm, r, STOP_RETURN, Zq_0F44B6) < 0) return -1;
        r->a[7] += 2;
        wr16(fm, MUSIC_CURRENT, MUSIC_NONE);
        wr8(fm, MUSIC_GAP, MUSIC_GAP_FRAMES);
        wr8(fm, MUSIC_CHANGE_PENDING, request != MUSIC_NONE ? 1 : 0);
    } else if (request != MUSIC_NONE) {
        wr16(fm, MUSIC_CURRENT, request);
        if (play(fm, r, START_RETURN, request) < 0) return -1;
        wr8(fm, MUSIC_GAP, MUSIC_GAP_FRAMES);
        wr8(fm, MUSIC_CHANGE_PENDING, 0);
        if (request == MUSIC_TUNE_WITH_FOLLOWER) {
            if (play(fm, r, FOLLOWER_RETURN, MUSIC_FOLLOWER) < 0) return -1;
        } else {
            const uint32_t stage_tune = rd16(fm, GM_STAGE_TUNE);
            zq_set_low16(&r->d[0], stage_tune);
            if (stage_tune == request && play(fm, r, STAGE_FOLLOWER_RETURN, MUSIC_STAGE_FOLLOWER) < 0)
                return -1;
        }
    }
    zq_rts(r);
    return 0;
}
