// Fixture pieces of the plorb, shot and drift tests: plorb records, scripts, the plorb state table
// and a sound request that tells which code it was asked for.
#pragma once

#include "recompiled/plorbs_shots/gm_plorb.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

namespace plorbfix {

using recfix::Machine;

inline uint32_t plorb(uint32_t i) {
    return gm_object(GM_PLORB_FIRST + i);
}
inline uint32_t shot(uint32_t i) {
    return gm_object(GM_SHOT_FIRST + i);
}
inline uint32_t player(uint32_t p) {
    return GM_PLAYER_TABLE + ACTOR_SIZE * p;
}
inline uint32_t enemy(uint32_t e) {
    return GM_ENEMY_TABLE + ACTOR_SIZE * e;
}

// The state table as the game's ROM has it for states 0-6 (5 runs the burst animation's end).
inline void plorb_states(Machine& m) {
    m.rom_longs(PLORB_ROM_STATE_TABLE,
                {0x042E30, 0x042EF8, 0x04309E, 0x042F86, 0x042FA6, 0x0430CA, 0x0430CA});
}

// Scripts of one long frame each, so a step never ends them unless a test says so.
inline void plorb_scripts(Machine& m) {
    m.rom_words(PLORB_SCRIPT_FLOATING, {0x0101, 9, 0});
    m.rom_words(PLORB_SCRIPT_LAST_SECOND, {0x0102, 9, 0});
    m.rom_words(PLORB_SCRIPT_BURST, {0x0103, 9, 0});
}

// A live floating plorb at (x, y) in state `state`, index i, owner 0.
inline void floating_plorb(Machine& m, uint32_t i, uint32_t x, uint32_t y, uint8_t state = PLORB_FLOATING) {
    recfix::Record(m, plorb(i))
        .b(SPR_FLAGS, 0x84)
        .b(SPR_MISC, PLORB_MISC_FLOATING)
        .l(SPR_X, x << 16)
        .l(SPR_Y, y << 16)
        .l(OBJ_POS2_X, x << 16)
        .l(OBJ_POS2_Y, y << 16)
        .w(OBJ_HITBOX_WORD, PLORB_HITBOX)
        .b(OBJ_PLORB_STATE, state)
        .b(OBJ_PUSH, 0xC0)
        .l(OBJ_SCRIPT, PLORB_SCRIPT_FLOATING)
        .w(OBJ_FRAME_DELAY, 5)
        .l(OBJ_ROUTINE, PLORB_ROUTINE_ADDR);
}

// Hit boxes 0x12, 0x13, 0x19 and 0x2E as squares of +-8 pixels round the position: records at one
// position touch, records 100 pixels apart do not.
inline void hit_boxes(Machine& m) {
    for (uint32_t box : {0x12u, 0x13u, 0x19u, 0x1Fu, 0x2Eu, 0x00u}) {
        const uint32_t e = GM_ROM_HITBOX_TABLE + HITBOX_ENTRY_SIZE * box;
        m.rom_words(e, {0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8});
    }
}

// The sound request sends nothing for any code, but bails for `code`: a routine that asks for it
// returns -1, one that asks for another code or none goes on.
inline void sound_probe(Machine& m, uint32_t code) {
    constexpr uint32_t TABLE = 0x1E0000, NOTHING = 0x1E8000, BAIL = 0x1E8002;
    m.ram8(GM_SOUND_MODE, SND_MODE_UNMUTED);
    m.rom16(GM_ROM_SOUND_LIMIT, 0x7FFF);
    m.ram32(GM_SOUND_TABLE_PTR, TABLE);
    for (uint32_t c = 0; c < 128; c++) m.rom32(TABLE + 4 * c, c == code ? BAIL : NOTHING);
    m.rom8(NOTHING, SND_TYPE_NONE);
    m.rom8(BAIL, SND_TYPE_NONE + 1);
}

} // namespace plorbfix
