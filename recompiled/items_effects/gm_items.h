// Items and short-lived effects: the item table and the other ROM tables the item routines read,
// the item fields of object_t, the round and bonus variables they touch, and the small steps every
// item routine repeats (spawning an effect, the animation step, freeing the record, raising a
// statistics counter) and the collection scheme shared by several routines.
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Item fields of object_t -----------------------------------------------------------------------

constexpr Field<uint32_t> ITEMS_VSPEED{40};      // long, 16.16 (falling and flying items)
constexpr Field<int16_t> ITEMS_VSPEED_INT{40};   // word: the speed's integer word
constexpr Field<uint8_t> ITEMS_INDEX_BYTE{40};   // byte: index of a spawned set piece
constexpr Field<uint8_t> ITEMS_PLAYER_BYTE{41};  // byte: the collecting player
constexpr Field<uint32_t> ITEMS_HSPEED{44};      // long, 16.16 (flying items)
constexpr Field<uint16_t> ITEMS_START_DELAY{46}; // word (kind 46)
constexpr Field<uint8_t> ITEMS_TIMER_LO{38};     // byte: the timer's bytes when used apart
constexpr Field<uint8_t> ITEMS_TIMER_HI{39};
constexpr uint16_t ITEMS_HITBOX_WORD = 0x1717;

// effect_flags bits.
constexpr uint8_t ITEMS_FLAG_COLLECTED = 0x01;
constexpr uint8_t ITEMS_FLAG_PLAYER_BIT = 0x02; // bits 1-2: the collecting player
constexpr uint8_t ITEMS_FLAG_PLAYER_MASK = 0x06;
constexpr uint8_t ITEMS_FLAG_ANIMATE = 0x08;
constexpr uint8_t ITEMS_FLAG_FALLING = 0x10;
constexpr uint8_t ITEMS_MISC_SET = 0x80;

// Effect kinds the item routines give.
constexpr uint8_t ITEMS_KIND_ANIMATED = 5;
constexpr uint8_t ITEMS_KIND_ENDING = 14;

// ---- Game RAM --------------------------------------------------------------------------------------

constexpr uint8_t ITEMS_ROUND_CLEARED = 0x01;
constexpr uint32_t ITEMS_ROUND_END_CODE = 0x408102;     // word
constexpr uint32_t ITEMS_PLAYER_BONUS_MARK = 0x40ECB8;  // byte per player
constexpr uint32_t ITEMS_PICKUP_TEST_PLAYER = 0x40ECE7; // byte
constexpr uint32_t ITEMS_TALLY = 0x40EA52;              // word per player
constexpr uint32_t ITEMS_TALLY_LEFT = 0x40EA5A;         // word
constexpr uint32_t ITEMS_VALUE_SEEN = 0x40EA4B;         // byte per value: a reward already taken
constexpr uint32_t ITEMS_ROW_3 = 0x408262;              // player_item_bits row 3
constexpr uint32_t ITEMS_ROW_2 = 0x40825A;
constexpr uint32_t ITEMS_ROW_1 = 0x408252;

// play_stats counters the item routines raise.
constexpr uint32_t ITEMS_STAT_ROW_2 = 0x40EA7A;
constexpr uint32_t ITEMS_STAT_ROW_1 = 0x40EA78;
constexpr uint32_t ITEMS_STAT_ROW_0 = 0x40EA79;

// ---- ROM tables ------------------------------------------------------------------------------------

constexpr uint32_t ITEMS_ENTRY_SIZE = 8;
constexpr Field<uint16_t> ITEMS_ENTRY_ANIMATED{0};
constexpr Field<uint16_t> ITEMS_ENTRY_SCORE{2};
constexpr Field<uint16_t> ITEMS_ENTRY_LOOK{4};
constexpr Field<uint16_t> ITEMS_ENTRY_TYPE{6};
constexpr uint32_t ITEMS_ROM_ANIM_SCRIPTS = 0x0AA418;  // long per animation number
constexpr uint32_t ITEMS_ROM_PLAYER_ACTORS = 0x0AC7C0; // long per player (1, 2)

// ---- Shared steps ----------------------------------------------------------------------------------

// The item-table entry of an effect code (the code taken as the game's signed word index).
inline uint32_t items_entry(uint32_t code) {
    return GM_ROM_ITEM_TABLE + static_cast<uint32_t>(static_cast<int16_t>(code)) * ITEMS_ENTRY_SIZE;
}
inline uint32_t items_type_of(native_mem_t* fm, uint32_t code) {
    return get(fm, items_entry(code), ITEMS_ENTRY_TYPE);
}
// A record is freed by clearing its first long.
inline void items_free(native_mem_t* fm, uint32_t record) {
    set(fm, record, SPR_HEAD, 0);
}
inline void items_set_bits8(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint8_t bits) {
    set(fm, record, f, get(fm, record, f) | bits);
}
inline void items_clear_bits8(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint8_t bits) {
    set(fm, record, f, get(fm, record, f) & static_cast<uint8_t>(~bits));
}
// The same on a byte variable of game RAM.
inline void items_set_bits8(native_mem_t* fm, uint32_t variable, uint8_t bits) {
    wr8(fm, variable, rd8(fm, variable) | bits);
}
inline void items_clear_bits8(native_mem_t* fm, uint32_t variable, uint8_t bits) {
    wr8(fm, variable, rd8(fm, variable) & static_cast<uint8_t>(~bits));
}
inline uint32_t items_player_actor(native_mem_t* fm, uint32_t player) {
    return rd32(fm, ITEMS_ROM_PLAYER_ACTORS + 4 * (player & 0xFFFF));
}

// The object animation step on A4: A4 pushed, the call, the argument removed.
int32_t items_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// A play_stats byte raised as every statistics counter is: only in a game, by one, at most 255.
void items_stat_raise(native_mem_t* fm, uint32_t counter);
// A statistics routine: A0 = its counter, and the shared increment called with `return_pc`.
void items_stat_routine(native_mem_t* fm, native_regs_t* r, uint32_t counter, uint32_t return_pc);

// How a routine runs the item type's own routine inside a collection.
enum items_types_t {
    ITEMS_TYPES_ROM_TABLE, // the type routine named by the ROM table; types 8, 9 and 11 by number
    ITEMS_TYPES_FREE_ONLY, // the ROM table, the two freeing routines only
    ITEMS_TYPES_BY_NUMBER, // the type switch of the pick-up routines
    ITEMS_TYPES_8_ONLY,    // the timed item's switch: type 8 alone
};
// The collection of the item at A4, called with `return_pc`; D3 holds the type afterwards.
int32_t items_collect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, items_types_t types);
// The same with the return address already on the stack.
int32_t items_collect_body(native_mem_t* fm, native_regs_t* r, items_types_t types);

// How a routine finds the statistics routine of the type in D3.
enum items_stats_t {
    ITEMS_STATS_ROM_TABLE,      // the ROM table's target, any known one
    ITEMS_STATS_ROM_NO_RETURN,  // the ROM table's target, the second return-only one refused
    ITEMS_STATS_BY_NUMBER_0_15, // the game's mapping for types 0-15, nothing above
    ITEMS_STATS_BY_NUMBER_0_11, // the same for types 0-11
};
int32_t items_stats_step(native_mem_t* fm, native_regs_t* r, items_stats_t how);
// Whether the statistics step of `how` carries the type: tested before a collection whose sound
// would otherwise go out twice when the step bails afterwards.
bool items_stats_carried(native_mem_t* fm, uint32_t type, items_stats_t how);

// The ability reward of Zq_0AE7D8 from its final step: the byte at A3 + D1.w becomes the smaller
// (signed bytes) of D5 and the byte + 7, also left in D4.b.
void items_reward_level(native_mem_t* fm, native_regs_t* r);
// Row-3 level: byte 0x408262 + D1.w += D5.b, at most 3 (signed), also in D4.b.
void items_row3_level(native_mem_t* fm, native_regs_t* r);

// The set-up cases' common tail: the sprite word D2 for a static entry (the entry of D0 at A3),
// else the animation start of D2 called with `return_pc`.
int32_t items_look(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
