// Freeze timer: on its first frame the moving enemies are stopped (hit kind 4) under the freeze
// tune; on its last frame, or when it was cleared from outside, they resume their start behaviour and
// the stage tune comes back while the round timer runs.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t STOP_RETURN = 0x01B888;
constexpr uint32_t RESUME_RETURN = 0x01B8D0;
constexpr uint32_t FREEZE_TUNE = 146;
// The return address of the music change request's call. The game's own is not known here; the
// value lies below A7, where nothing reads it back.
constexpr uint32_t MUSIC_REQUEST_RETURN = 0x01D484;

// Stop (flag 1) or resume (flag 0) the live enemies not marked in facing bit 7.
int32_t each(native_mem_t* fm, native_regs_t* r, bool stop, uint32_t return_pc) {
    zq_save(fm, r, ZQ_D0 | ZQ_D1 | ZQ_A6);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        r->a[6] = e;
        if (!(get(fm, e, SPR_FLAGS) & SPR_FLAG_LIVE) || (get(fm, e, SPR_FACING) & 0x80)) continue;
        const uint32_t number = get(fm, e, ACT_BEHAVIOUR_NUMBER);
        uint32_t next;
        if (stop) {
            if (number == 0) continue;
            set(fm, e, ACT_HIT_KIND, GM_ROUNDS_HIT_FROZEN);
            next = 0;
        } else {
            if (number != 0 || get(fm, e, ACT_HIT_KIND) != GM_ROUNDS_HIT_FROZEN) continue;
            next = get(fm, e, ACT_START_BEHAVIOUR);
        }
        zq_push32(fm, r, e);
        zq_push16(fm, r, next);
        if (zq_call(fm, r, return_pc, Zq_01BE54) < 0) return -1;
        r->a[7] += 6;
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1 | ZQ_A6);
    return 0;
}

// The sound request's only bail: a code it sends whose entry has no known type. Its gates, as it
// applies them, come before that test.
bool sound_bails(native_mem_t* fm, uint32_t code) {
    const uint32_t mode = rd8(fm, GM_SOUND_MODE);
    const bool refused_bit = (code & SND_CODE_REFUSED_BIT) != 0;
    bool sent;
    if (mode == SND_MODE_SILENT)
        sent = false;
    else if (mode == SND_MODE_UNMUTED)
        sent = !refused_bit;
    else
        sent = code == SND_CODE_ALWAYS || (rd8(fm, GM_SOUND_MUTE) == 0 && !refused_bit);
    sent = sent && zq_signed<16>(code) <= rd16s(fm, GM_ROM_SOUND_LIMIT);
    return sent && get(fm, snd_entry(fm, code), SND_ENTRY_TYPE) > SND_TYPE_NONE;
}

bool gated_sound_bails(native_mem_t* fm, uint32_t code) {
    return !music_gate_mutes(fm, code) && sound_bails(fm, code);
}

// Whether the music change request for `tune` would bail somewhere. A started tune can be followed
// by a second sound, whose bail would come after the first one's ring writes: so every bail of the
// request is judged here, before it writes anything.
bool music_change_bails(native_mem_t* fm, uint32_t tune) {
    const bool settled = rd16(fm, MUSIC_HOLD) == 0 && rd8(fm, MUSIC_GAP) == 0;
    if (rd8s(fm, GM_GAME_MODE) >= GM_GAME_MODE_PLAYING && !settled) return false;
    const uint32_t current = rd16(fm, MUSIC_CURRENT);
    if (current != MUSIC_NONE) return get(fm, snd_entry(fm, current), SND_ENTRY_TYPE) > SND_TYPE_NONE;
    if (tune == MUSIC_NONE) return false;
    if (gated_sound_bails(fm, tune)) return true;
    if (tune == MUSIC_TUNE_WITH_FOLLOWER) return gated_sound_bails(fm, MUSIC_FOLLOWER);
    return tune == rd16(fm, GM_STAGE_TUNE) && gated_sound_bails(fm, MUSIC_STAGE_FOLLOWER);
}

// The music change request of a tune, through the demo-sound gate.
int32_t request_tune(native_mem_t* fm, native_regs_t* r, uint32_t tune) {
    if (!gm_demo_sound_gate_open(fm)) return 0;
    if (music_change_bails(fm, tune)) return -1;
    wr16(fm, GM_MUSIC_REQUEST, tune);
    return zq_call(fm, r, MUSIC_REQUEST_RETURN, Zq_045B5C);
}

int32_t resume(native_mem_t* fm, native_regs_t* r) {
    if (each(fm, r, false, RESUME_RETURN) < 0) return -1;
    if (rd16(fm, GM_ROUND_TIMER) == 0) return 0;
    const uint32_t tune = rd16(fm, GM_STAGE_TUNE);
    zq_set_low16(&r->d[0], tune);
    if (tune == rd16(fm, GM_MUSIC_CURRENT)) return 0;
    return request_tune(fm, r, tune);
}
} // namespace

int32_t Zq_01D484(native_mem_t* fm, native_regs_t* r) {
    const uint32_t t = rd16(fm, GM_FREEZE_TIMER);
    const uint32_t f = rd16(fm, GM_ROUNDS_FREEZE_PREV);
    zq_set_low16(&r->d[0], f);
    if (t != 0) {
        const uint32_t left = (t - 1) & 0xFFFF;
        wr16(fm, GM_FREEZE_TIMER, left);
        wr16(fm, GM_ROUNDS_FREEZE_PREV, left);
        zq_set_low16(&r->d[1], left);
        if (f == 0) {
            // A freeze of one frame stops nothing.
            if (t != 1) {
                if (request_tune(fm, r, FREEZE_TUNE) < 0) return -1;
                if (each(fm, r, true, STOP_RETURN) < 0) return -1;
            }
        } else if (t == 1 && resume(fm, r) < 0) {
            return -1;
        }
    } else {
        zq_set_low16(&r->d[1], 0);
        wr16(fm, GM_ROUNDS_FREEZE_PREV, 0);
        if (f != 0 && resume(fm, r) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
