// The sound and music gates, compiled once for every group that puts them in front of a request.
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

int32_t request_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    zq_push16(fm, r, code);
    if (zq_call(fm, r, return_pc, Zq_0F42E6) < 0) return -1;
    // The sound request pops only its return address, so the code word is dropped here.
    r->a[7] += 2;
    return 0;
}

} // namespace

bool gm_sound_gate_open(native_mem_t* fm, uint32_t code, GateClause clause) {
    // The exception compares the low word alone, so 0x1008B passes as 139 (0x8B).
    return rd8(fm, GM_COIN_INHIBIT) != 0 || gm_demo_sound_gate_open(fm) ||
           (clause == GateClause::lets_139_through && (code & 0xFFFF) == GATE_CODE_ALWAYS);
}

int32_t gm_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code,
                       GateClause clause) {
    if (!gm_sound_gate_open(fm, code, clause)) return 0;
    // Stored before the request runs, so last_sound takes the code even when the request's own
    // mute or limit check sends nothing.
    wr16(fm, GM_LAST_SOUND, code);
    return request_sound(fm, r, return_pc, code);
}

bool gm_demo_sound_gate_open(native_mem_t* fm) {
    return rd8(fm, GM_DEMO_SOUND_OFF) == 0 || rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING;
}

int32_t gm_demo_gated_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    if (!gm_demo_sound_gate_open(fm)) return 0;
    return request_sound(fm, r, return_pc, code);
}

int32_t gm_demo_gated_music(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    if (!gm_demo_sound_gate_open(fm)) return 0;
    // Must be set before the call: the routine may go straight on to the music change, which reads
    // the tune from this word and not from the stack.
    wr16(fm, GM_MUSIC_REQUEST, code);
    return zq_call(fm, r, return_pc, Zq_045B5C);
}
