// The sound gate that the game code writes in front of most of its sound requests: outside a game
// with demo sounds off, and with the coin switches not inhibited, a sound is not requested at all.
// Some call sites also let the code 139 through whatever the settings.
#pragma once

#include "recompiled/zq.h"

enum class GateClause { plain, lets_139_through };
constexpr uint32_t GATE_CODE_ALWAYS = 139;

inline bool gm_sound_gate_open(native_mem_t* fm, uint32_t code, GateClause clause) {
    return rd8(fm, GM_COIN_INHIBIT) != 0 || rd8(fm, GM_DEMO_SOUND_OFF) == 0 ||
           rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING ||
           (clause == GateClause::lets_139_through && (code & 0xFFFF) == GATE_CODE_ALWAYS);
}

// The gated request: when the gate is open the code goes into last_sound and the sound request runs
// with it as a stack word, its return address being return_pc; the word is popped afterwards. A
// bail of the request is passed on; a closed gate changes nothing.
inline int32_t gm_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code,
                              GateClause clause = GateClause::plain) {
    if (!gm_sound_gate_open(fm, code, clause)) return 0;
    wr16(fm, GM_LAST_SOUND, code);
    zq_push16(fm, r, code);
    if (zq_call(fm, r, return_pc, Zq_0F42E6) < 0) return -1;
    r->a[7] += 2;
    return 0;
}
