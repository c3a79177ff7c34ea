// The walking enemy: its state fields, the ROM tables it reads by class and the addresses its
// frame routines and handlers are known by, with the 68000 return addresses of their inner calls.
#pragma once

#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

#include <cstdint>

// actor_t fields of the walker (bytes unless named a word).
constexpr Field<uint16_t> WALK_TURN_COUNTDOWN{96}; // word: reloaded from the period word +122
constexpr Field<uint16_t> WALK_DECIDED_Y{98};      // word: y when a jump was decided
constexpr Field<uint8_t> WALK_JUMP_STATE{100};
constexpr Field<uint8_t> WALK_UNUSED{101};    // 64 at set-up, read by nothing here
constexpr Field<uint8_t> WALK_DIRECTION{102}; // 0 towards larger x
constexpr Field<uint8_t> WALK_GAP_TOGGLE{103};
constexpr Field<uint8_t> WALK_WAIT_COUNT{104};
constexpr Field<uint8_t> WALK_WAIT_STEPS{105};
constexpr Field<uint8_t> WALK_TURNS{106};
constexpr Field<uint8_t> WALK_CELL_COOLDOWN{107};
constexpr Field<uint8_t> WALK_LAUNCH_REQUEST{108};
constexpr Field<uint8_t> WALK_MOTION_STATE{109};
constexpr Field<uint16_t> WALK_GAP_DELAY{110}; // word: signed countdown before the gap search

// Jump states.
constexpr uint8_t WALK_JUMP_NONE = 0;
constexpr uint8_t WALK_JUMP_GAP_FOUND = 1;
constexpr uint8_t WALK_JUMP_SIDEWAYS = 2; // the jump up did not raise the enemy
constexpr uint8_t WALK_JUMP_STRAIGHT_UP = 3;

constexpr uint8_t WALK_TURN_LIMIT = 30;
constexpr uint8_t WALK_CELL_COOLDOWN_FRAMES = 10;
constexpr uint8_t WALK_WAIT_RELOAD = 16;
constexpr uint8_t WALK_WAIT_STEPS_TO_JUMP = 2;
constexpr int16_t WALK_GAP_LOWEST_Y = 56; // at or above this y there is no room to look up
constexpr int WALK_GAP_ROWS = 5;
constexpr uint8_t WALK_STATUS_WAITING = 0x18;
constexpr uint8_t WALK_MISC_WALL_RIGHT = 0x04;
constexpr uint8_t WALK_MISC_WALL_LEFT = 0x08;
constexpr uint8_t WALK_FLAGS_MIRRORED = 0x02;

// ROM tables.
constexpr uint32_t WALK_ROM_HANDLERS = 0x0BD756; // handler address by motion state 0-2

// Routines by address.
constexpr uint32_t WALK_FRAME = 0x0BD71C;
constexpr uint32_t WALK_WAIT_FRAME = 0x0BDA2A;
constexpr uint32_t WALK_HANDLER_GAP = 0x0BD80A;
constexpr uint32_t WALK_HANDLER_CELL = 0x0BD812;
constexpr uint32_t WALK_HANDLER_WALLS = 0x0BD7DA;
constexpr uint32_t WALK_JUMP_START = 0x01C132; // launch with the jump speeds
constexpr uint32_t WALK_HOP_START = 0x01C16C;  // launch with the hop speeds

// Return addresses of the inner calls.
constexpr uint32_t WALK_HEIGHT_RETURN = 0x0BD72C;
constexpr uint32_t WALK_HANDLER_RETURN = 0x0BD73C;
constexpr uint32_t WALK_STEP_RETURN = 0x0BD742;
constexpr uint32_t WALK_REQUEST_RETURN = 0x0BD754;
constexpr uint32_t WALK_JUMP_LAUNCH_RETURN = 0x0BDA0E;
constexpr uint32_t WALK_HOP_LAUNCH_RETURN = 0x0BDA8A;
constexpr uint32_t WALK_CELL_RETURN_RIGHT = 0x0BD858;
constexpr uint32_t WALK_CELL_RETURN_LEFT = 0x0BD8B0;
constexpr uint32_t WALK_GAP_RETURN_RIGHT = 0x0BD954;
constexpr uint32_t WALK_GAP_RETURN_LEFT = 0x0BD9BE;
// Launch: its inner step returns to the routine + 34, its second behaviour call to + 48.
constexpr uint32_t WALK_LAUNCH_STEP_OFFSET = 34;
constexpr uint32_t WALK_LAUNCH_AGAIN_OFFSET = 48;

// The walker's initialiser.
constexpr uint32_t WALK_INIT_SLOT = 0;
constexpr uint32_t WALK_INIT_HITBOX = 0x7F81;
constexpr uint32_t WALK_INIT_LONG = 0x0BD69C;
constexpr uint32_t WALK_INIT_LOOKUP_RETURN = 0x0BD5BA;
constexpr uint32_t WALK_INIT_PERIOD_RETURN = 0x0BD608;
constexpr uint32_t WALK_INIT_BEHAVIOUR_RETURN = 0x0BD692;
constexpr uint8_t WALK_INIT_UNUSED_VALUE = 64;

// The other actor kind set up in this part of the ROM.
constexpr uint32_t WALK_OTHER_DEPTH = 0x40EE6A; // word: its depth
constexpr uint32_t WALK_OTHER_HITBOX = 0x797A;
constexpr uint32_t WALK_OTHER_MOVE_KIND = 6;
constexpr uint32_t WALK_OTHER_BEHAVIOUR = 4;
constexpr uint32_t WALK_OTHER_BEHAVIOUR_RETURN = 0x0BC220;

// The walking speed of the enemy's class (a signed word index, as the 68000 code scales it).
inline uint32_t walk_speed(native_mem_t* fm, uint32_t a6) {
    return rd32(fm, bhv_index4(GM_ROM_CLASS_SPEED_TABLE, get(fm, a6, ACT_CLASS)));
}

// A turn: the other walking direction and one more turn counted.
inline void walk_turn(native_mem_t* fm, uint32_t a6) {
    set(fm, a6, WALK_DIRECTION, get(fm, a6, WALK_DIRECTION) ^ 1);
    set(fm, a6, WALK_TURNS, get(fm, a6, WALK_TURNS) + 1);
}
