// The music sequencer's state, the end command it sends, and the attract-mode sound gate the
// small sound routines play their codes through.
#pragma once

#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t MUSIC_CURRENT = GM_MUSIC_CURRENT; // word: the tune playing, -1 none
constexpr uint32_t MUSIC_REQUEST = GM_MUSIC_REQUEST; // word: the tune to start, -1 none
constexpr uint32_t MUSIC_HOLD_RELOAD = 0x40A0CA;     // word: low byte the end command's third parameter
constexpr uint32_t MUSIC_HOLD = 0x40A0CC;            // word: frames to wait after an end
constexpr uint32_t MUSIC_END_PARAM = 0x40A0D0;       // word: low byte the end command's second parameter
constexpr uint32_t MUSIC_GAP = 0x40A1DC;             // byte: frames to wait after a start, stop or end
constexpr uint32_t MUSIC_CHANGE_PENDING = 0x40A1DD;  // byte
constexpr uint32_t MUSIC_END_PENDING = 0x40A1DE;     // byte
constexpr uint32_t MUSIC_ROM_END_TABLE = 0x045BBE;   // word per music code
constexpr uint32_t MUSIC_GAP_FRAMES = 3;
constexpr uint32_t MUSIC_NONE = GM_MUSIC_NONE;

// Codes the sequencer plays after some tunes, and the knock-out tick.
constexpr uint32_t MUSIC_TUNE_WITH_FOLLOWER = 148;
constexpr uint32_t MUSIC_FOLLOWER = 178;
constexpr uint32_t MUSIC_STAGE_FOLLOWER = 179;
constexpr uint32_t MUSIC_KO_TICK = 3;
constexpr uint32_t MUSIC_KO_TICK_PERIOD_MASK = 7; // a tick on every multiple of 8

// The end command: 07 89 channel p1 p2 p3 00.
constexpr uint32_t MUSIC_END_COMMAND_LENGTH = 7;
constexpr uint32_t MUSIC_END_FROM_ENTRY = 0x80; // a parameter with this bit is taken from the entry

// Attract mode with demo sounds off mutes every code but the one that always passes.
inline bool music_gate_mutes(native_mem_t* fm, uint32_t code) {
    return !gm_sound_gate_open(fm, code, GateClause::lets_139_through);
}

// The sound request for one code, pushed as a word and dropped after it.
inline int32_t music_request_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    zq_push16(fm, r, code);
    if (zq_call(fm, r, return_pc, Zq_0F42E6) < 0) return -1;
    r->a[7] += 2;
    return 0;
}

// A code through the gate: last_sound keeps it and the sound request plays it, unless muted.
inline int32_t music_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    return gm_gated_sound(fm, r, return_pc, code, GateClause::lets_139_through);
}

// The end command for the tune `code` built and sent, when its channel still has a pending byte;
// a subroutine with the code, hold reload, end-table word and end parameter on the stack above its
// return address, D0-D1 and A0-A2 saved and restored.
inline int32_t music_send_end(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t ring_return = 0x0F46B2;
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1 | ZQ_AN(0, 2);
    const ZqArgs a(fm, r);
    zq_save(fm, r, kept);
    const uint32_t entry = snd_entry(fm, a.w(4));
    r->a[0] = entry;
    const uint32_t channel_byte = rd8(fm, entry + 1), channel = channel_byte & SND_CHANNEL_MASK;
    if (rd8(fm, GM_SOUND_PENDING + channel) != 0) {
        const uint32_t from_entry = rd8(fm, entry + 2);
        const uint32_t p1 = a.w(8) & 0xFF, p2 = a.w(10) & 0xFF, p3 = a.w(6) & 0xFF;
        const uint32_t bytes[] = {MUSIC_END_COMMAND_LENGTH,
                                  GM_SOUND_CMD_MUSIC_END,
                                  channel_byte | SND_CHANNEL_TWIN,
                                  (p1 & MUSIC_END_FROM_ENTRY) ? from_entry : p1,
                                  (p2 & MUSIC_END_FROM_ENTRY) ? from_entry : p2,
                                  p3,
                                  0};
        for (uint32_t i = 0; i < MUSIC_END_COMMAND_LENGTH; i++) wr8(fm, GM_SOUND_CMD + i, bytes[i]);
        zq_set_low16(&r->d[1], snd_position(fm));
        r->a[1] = SND_RING;
        r->a[2] = GM_SOUND_CMD + MUSIC_END_COMMAND_LENGTH;
        r->d[0] = channel;
        if (zq_call(fm, r, ring_return, Zq_0F4238) < 0) return -1;
        snd_publish(fm, r);
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}

// The music end: deferred while a hold or gap runs; otherwise the playing tune's end command, the
// hold started from its reload and the gap. The pending end is cleared either way it runs.
inline int32_t music_end_body(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t send_return = 0x045CB2;
    if (rd16(fm, MUSIC_HOLD) != 0 || rd8(fm, MUSIC_GAP) != 0) {
        wr8(fm, MUSIC_END_PENDING, 1);
        return 0;
    }
    const uint32_t current = rd16(fm, MUSIC_CURRENT);
    if (current != MUSIC_NONE) {
        zq_push16(fm, r, rd16(fm, MUSIC_END_PARAM));
        zq_push16(fm, r, rd16(fm, MUSIC_ROM_END_TABLE + 2 * current));
        zq_push16(fm, r, rd16(fm, MUSIC_HOLD_RELOAD));
        zq_push16(fm, r, current);
        if (zq_call(fm, r, send_return, music_send_end) < 0) return -1;
        r->a[7] += 8;
        wr16(fm, MUSIC_CURRENT, MUSIC_NONE);
        wr16(fm, MUSIC_HOLD, rd16(fm, MUSIC_HOLD_RELOAD));
        wr8(fm, MUSIC_GAP, MUSIC_GAP_FRAMES);
    }
    wr8(fm, MUSIC_END_PENDING, 0);
    return 0;
}
