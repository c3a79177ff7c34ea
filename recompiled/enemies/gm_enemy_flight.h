// The circling flight of one enemy class and its related set-ups: the fields they use in the enemy
// record, the two RAM cursors into the ROM speed and heading lists, and the animation start they
// share.
#pragma once

#include "recompiled/zq.h"

constexpr Field<uint16_t> FLY_LAND_CODE{92};    // word: effect code on landing
constexpr Field<uint8_t> FLY_HEADING{96};       // byte: direction, 256 steps a turn
constexpr Field<uint8_t> FLY_TURN_UP{97};       // byte: non-zero turns the heading up
constexpr Field<uint16_t> FLY_SPEED{98};        // word
constexpr Field<uint32_t> FLY_FALL_SPEED{100};  // long, 16.16
constexpr Field<uint16_t> FLY_LAND_SELECT{118}; // word: 170 picks the effect 170 on landing
constexpr uint16_t FLY_LAND_SELECT_OWN = 170;

constexpr uint32_t FLY_SPEED_CURSOR = 0x40EE80;   // word, 0-15
constexpr uint32_t FLY_HEADING_CURSOR = 0x40EE82; // word, 0-17
constexpr uint32_t FLY_SPEEDS = 0x0C0FE0;         // 16 words
constexpr uint32_t FLY_HEADINGS = 0x0C1002;       // 18 bytes
constexpr uint32_t FLY_TURNS = 0x0C1016;          // 4 bytes by the heading's quadrant
constexpr uint32_t FLY_SPEED_COUNT = 16, FLY_HEADING_COUNT = 18;

constexpr uint8_t FLY_MISC_FLYING = 0x80;
constexpr uint8_t FLY_MISC_WALL_RIGHT = 0x04, FLY_MISC_WALL_LEFT = 0x08;
constexpr uint8_t FLY_STATUS_LANDED = 0x02;
constexpr uint16_t FLY_HITBOX = 0x1919;
constexpr uint8_t FLY_COLOUR = 102;
constexpr uint16_t FLY_MOVE_KIND = 5;

constexpr uint32_t FLY_STEP = 0x0C101A;
constexpr uint32_t FLY_FALL_STEP = 0x0C10DE;

// Start animation n of the enemy at A6: the actor long and the number word pushed, 6 bytes popped.
inline int32_t fly_start_animation(native_mem_t* fm, native_regs_t* r, uint32_t n, uint32_t return_pc) {
    zq_push32(fm, r, r->a[6]);
    zq_push16(fm, r, n);
    if (zq_call(fm, r, return_pc, Zq_01B308) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

inline void fly_set_bits(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint8_t bits_on,
                         uint8_t bits_off) {
    set(fm, record, f, (get(fm, record, f) & ~bits_off) | bits_on);
}
