// The gates that the game code writes in front of its sound and music requests. The full gate:
// outside a game with demo sounds off, and with the coin switches not inhibited, a sound is not
// requested at all; some call sites also let the code 139 through whatever the settings. The demo
// gate, in front of the music requests and of the plain sound requests of several groups, looks at
// the demo sounds and the game mode alone.
#pragma once

#include "recompiled/zq.h"

enum class GateClause { plain, lets_139_through };
constexpr uint32_t GATE_CODE_ALWAYS = 139;

bool gm_sound_gate_open(native_mem_t* fm, uint32_t code, GateClause clause);

// The gated request: when the gate is open the code goes into last_sound and the sound request runs
// with it as a stack word, its return address being return_pc; the word is popped afterwards. A
// bail of the request is passed on; a closed gate changes nothing.
int32_t gm_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code,
                       GateClause clause = GateClause::plain);

// Demo sounds on, or a game running.
bool gm_demo_sound_gate_open(native_mem_t* fm);

// Behind the demo gate: the sound request for the code as a stack word (last_sound untouched), or
// the music request set to the code and the music routine called. A closed gate changes nothing;
// a bail of the request is passed on.
int32_t gm_demo_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code);
int32_t gm_demo_gated_music(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code);
