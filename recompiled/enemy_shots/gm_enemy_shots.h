// Enemy shots: the class methods that set shot_pool records up as shots next to the enemy that
// fires, and what they share: the method frame, the pool search, the common set-up of a shot, its
// first animation step, the velocity from a direction and the gated sound.
#pragma once

#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

#include <cstdint>

// The method frame as the class method call leaves it, from the method's entry A7.
constexpr int32_t SHOTS_FRAME_NUMBER = 4; // word: the method number
constexpr int32_t SHOTS_FRAME_Y = 6;      // long, 16.16
constexpr int32_t SHOTS_FRAME_X = 10;     // long, 16.16
constexpr int32_t SHOTS_FRAME_TABLE = 14; // long: the method's table entry, the shot's routine
constexpr int32_t SHOTS_FRAME_ENEMY = 18; // long: the firing enemy's actor_t

constexpr uint32_t GM_SHOTS_FAN_COUNTER = 0x40EE96; // byte 0-31: the turning fan's direction

// Shot fields beyond the object header.
constexpr Field<uint8_t> SHOTS_SUB{35};      // byte
constexpr Field<uint16_t> SHOTS_LIFE{36};    // word (a byte at +37 for the bar sweep)
constexpr Field<int8_t> SHOTS_STEP{37};      // byte: moves made by the bar sweep
constexpr Field<int8_t> SHOTS_DELAY{38};     // byte
constexpr Field<uint32_t> SHOTS_SPEED_Y{40}; // signed long, 16.16
constexpr Field<uint32_t> SHOTS_SPEED_X{44}; // signed long, 16.16

constexpr uint8_t SHOTS_FLAGS = 0x8C;
constexpr uint8_t SHOTS_STATUS_NO_RECORD = 0x20; // set on the enemy when the pool is full
constexpr uint8_t SHOTS_STATUS_NO_MOVE_TEST = 0x40;
constexpr uint8_t SHOTS_MISC_SHOT = 0x80;
constexpr uint8_t SHOTS_FACING_NO_WRAP = 0x40;
constexpr uint8_t SHOTS_ALT_COLOUR = 152; // an enemy of this colour fires the alternative scripts
constexpr uint32_t SHOTS_ONE = 0x10000;   // 1.0 in 16.16

constexpr uint16_t SHOTS_ALLOC_SAVED_BYTES = 16; // D0-D2 and A0 of the pool search
constexpr uint16_t SHOTS_POOL_STRIDE = 64;
constexpr uint16_t SHOTS_POOL_COUNT_WORD = 43; // the search runs down from record 42 past the base

// What a method needs of its frame and of the enemy that fires.
struct shots_frame_t {
    uint32_t number, y, x, table, enemy;
    uint32_t speed; // the enemy's class walking speed, 16.16
    bool left;      // the enemy faces toward smaller x
};

inline shots_frame_t shots_frame(native_mem_t* fm, const native_regs_t* r) {
    const ZqArgs a(fm, r);
    shots_frame_t f{a.w(SHOTS_FRAME_NUMBER),
                    a.l(SHOTS_FRAME_Y),
                    a.l(SHOTS_FRAME_X),
                    a.l(SHOTS_FRAME_TABLE),
                    a.l(SHOTS_FRAME_ENEMY),
                    0,
                    false};
    const uint32_t cls = static_cast<uint32_t>(get_signed(fm, f.enemy, ACT_CLASS));
    f.speed = rd32(fm, GM_ROM_CLASS_SPEED_TABLE + 4 * cls);
    f.left = (get(fm, f.enemy, SPR_FACING) & SPR_FACING_DIRECTION) != 0;
    return f;
}

inline bool shots_alt_colour(native_mem_t* fm, const shots_frame_t& f) {
    return get(fm, f.enemy, SPR_COLOUR) == SHOTS_ALT_COLOUR;
}

inline void shots_or8(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint32_t bits) {
    set(fm, record, f, get(fm, record, f) | bits);
}

// The pool search of the shot pool: 0 in *record when every record is taken, in which case the
// enemy is marked as having found none.
inline int32_t shots_take(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, const shots_frame_t& f,
                          uint32_t* record) {
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, SHOTS_POOL_STRIDE);
    zq_push16(fm, r, SHOTS_POOL_COUNT_WORD);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, return_pc, Zq_0174FE) < 0) return -1;
    *record = zq_pop32(fm, r);
    r->a[7] += 8;
    if (*record == 0) shots_or8(fm, f.enemy, SPR_STATUS, SHOTS_STATUS_NO_RECORD);
    return 0;
}

struct shots_look_t {
    uint16_t hitbox;
    uint8_t kind;
    uint8_t colour;
    uint32_t script;
    uint16_t attr;
};

// The fields every method writes into the record it took.
inline void shots_setup(native_mem_t* fm, uint32_t o, const shots_frame_t& f, const shots_look_t& look) {
    set(fm, o, SPR_FLAGS, SHOTS_FLAGS);
    set(fm, o, SPR_MISC, 0);
    set(fm, o, SPR_STATUS, 0);
    set(fm, o, SPR_SPRITE, 0);
    set(fm, o, SPR_ATTR, look.attr);
    set(fm, o, SPR_DEPTH, 0);
    set(fm, o, OBJ_HITBOX_WORD, look.hitbox);
    set(fm, o, OBJ_MOVE_KIND, 0);
    set(fm, o, SPR_COLOUR, look.colour);
    set(fm, o, OBJ_SCRIPT, look.script);
    set(fm, o, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, o, OBJ_FRAME_DELAY, 0);
    set(fm, o, OBJ_PARENT, f.enemy);
    set(fm, o, OBJ_ROUTINE, f.table);
    set(fm, o, OBJ_KIND, f.number);
    set(fm, o, OBJ_CONTACT_BITS, look.kind);
}

// One animation step of the record, given as a stack long.
inline int32_t shots_animate(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t o) {
    zq_push32(fm, r, o);
    if (zq_call(fm, r, return_pc, Zq_0431AE) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// The velocity of a direction at a speed into the shot's x and y speed longs.
inline int32_t shots_velocity(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t o,
                              uint32_t direction, uint32_t speed) {
    zq_push16(fm, r, direction & 0xFF);
    zq_push16(fm, r, speed);
    zq_push32(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, return_pc, Zq_0BDD3E) < 0) return -1;
    set(fm, o, SHOTS_SPEED_X, rd32(fm, r->a[7] + 4));
    set(fm, o, SHOTS_SPEED_Y, rd32(fm, r->a[7]));
    r->a[7] += 12;
    return 0;
}

// The integer word of a 16.16 long field moved by a signed pixel count.
inline void shots_add_word(native_mem_t* fm, uint32_t record, Field<uint16_t> f, int32_t pixels) {
    set(fm, record, f, get(fm, record, f) + static_cast<uint32_t>(pixels));
}

// The speed away from the enemy: s + base, taken toward smaller x when the enemy faces that way.
inline uint32_t shots_facing_speed(const shots_frame_t& f, uint32_t base) {
    const uint32_t v = f.speed + base;
    return f.left ? 0u - v : v;
}
