// The players' records and variables, and the small pieces the player routines share: the gated
// player sound, scoring, the timer reload, the special-object marking, the entry clears, the player
// palette and entry effect, calls of the actor machinery and the shot dispatch.
#pragma once

#include "recompiled/sound_serial/gm_serial.h"
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

#include <cstdint>
#include <initializer_list>

// ---- Player record fields beyond the shared actor layout ---------------------------------------------
constexpr uint16_t PLAYER_HITBOX = 0x191F;
constexpr Field<uint8_t> PLAYER_FRAME_SEQ{94};      // byte
constexpr Field<uint8_t> PLAYER_FRAME_SEQ_NEXT{95}; // byte cleared with it by every fire
constexpr Field<uint32_t> PLAYER_REST_DIST{96};     // long: squared distance of the walk to the rest point
constexpr Field<uint16_t> PLAYER_DIST_CLASS{100};   // word 0-3
constexpr Field<int16_t> PLAYER_KO_WORD{78};        // word of the record in A6 that picks a knock-out's bonus
constexpr Field<int16_t> ENEMY_TAKE_WAIT{96};       // signed word: a marked enemy can be taken at 0 or less
constexpr uint8_t PLAYER_FLAGS_START = 0x84;        // live, visible
constexpr uint8_t PLAYER_FLAG_FIRE_POSE = 0x40;
constexpr uint8_t PLAYER_MISC_UNHITTABLE = 0x80;
constexpr uint8_t PLAYER_MISC_RUN_AGAIN = 0x20;
constexpr uint8_t PLAYER_STATUS_SEQUENCE = 0x40;
constexpr uint8_t ENEMY_FACING_MARKED = 0x80;
constexpr uint8_t ENEMY_FACING_TAKEN = 0x02;
constexpr uint8_t ENEMY_MISC_UNTESTED = 0xC0;
constexpr uint8_t ENEMY_MISC_CALM = 0x10;

// Input channel bits.
constexpr uint8_t INPUT_UP = 0x01;
constexpr uint8_t INPUT_DOWN = 0x02;
constexpr uint8_t INPUT_LEFT = 0x04;
constexpr uint8_t INPUT_RIGHT = 0x08;
constexpr uint8_t INPUT_FIRE = 0x10;
constexpr uint8_t INPUT_JUMP = 0x20;

// ---- Game RAM ----------------------------------------------------------------------------------------
constexpr uint32_t PLAYER_ITEM_BITS_ROWS = 4;
constexpr uint32_t PLAYER_ROW_STRIDE = 8;
constexpr uint32_t PLAYER_IDLE = 0x40826A;
constexpr uint32_t PLAYER_HITS = 0x40827A;
constexpr uint32_t PLAYER_SHOT_PATTERN = 0x408286;
constexpr uint32_t PLAYER_BURST_PREV = 0x408228;
constexpr uint32_t PLAYER_ROUND_TIMER_RELOAD = 0x4081B6;
constexpr uint32_t PLAYER_TAKER = 0x4081E0;
constexpr uint32_t PLAYER_GAME_OVER_FLAG = 0x408200;
constexpr uint32_t PLAYER_FIRE_LOCK = 0x408202;
constexpr uint32_t PLAYER_FIXED_ABILITY = 0x40820B;
constexpr uint32_t PLAYER_STAGE_MUSIC_FLAG = 0x40820C;
constexpr uint32_t PLAYER_TAKE_PAUSE = 0x40A0D2;
constexpr uint32_t PLAYER_STAT_SHOTS = 0x40EA6F;
constexpr uint32_t PLAYER_STAT_BURSTS = 0x40EA70;
constexpr uint32_t PLAYER_STAT_JUMPS = 0x40EA71;
constexpr uint32_t PLAYER_STAT_SPECIAL_HITS = 0x40EA83;
constexpr uint32_t PLAYER_FROZEN = 0x40ECE5;
constexpr uint32_t PLAYER_ROUND_PARAM_1 = 0x4081EC;
constexpr uint8_t PLAYER_LIVES_MASK = 0x0C; // bits 2-3 of EEPROM word 10
constexpr uint32_t PLAYER_EEPROM_WORD_10 = 0x4001B4;
constexpr uint32_t PLAYER_SCORE_MAX = 99999999;

// ---- ROM tables --------------------------------------------------------------------------------------
constexpr uint32_t PLAYER_ROM_SETUP_POS = 0x01772A; // + 4p: x, y words
constexpr uint32_t PLAYER_ROM_SETUP_INPUT = 0x017732;
constexpr uint32_t PLAYER_ROM_SETUP_COLOUR = 0x01773A;
constexpr uint32_t PLAYER_ROM_BEHAVIOUR_BLOCK = 0x01773C; // + 8c
constexpr uint32_t PLAYER_ROM_ANIM_TABLE = 0x017740;      // + 8c
constexpr uint32_t PLAYER_ROM_SHOT_KIND = 0x01779C;       // + 2c
constexpr uint32_t PLAYER_ROM_START_POS = 0x017860;       // + 4p
constexpr uint32_t PLAYER_ROM_START_INPUT = 0x0179BC;     // + 4p
constexpr uint32_t PLAYER_ROM_START_COLOUR = 0x0179C4;
constexpr uint32_t PLAYER_ROM_PANEL_IDLE = 0x017618;
constexpr uint32_t PLAYER_ROM_PANEL_CREDITS = 0x01761A;
constexpr uint32_t PLAYER_ROM_BONUS = 0x01A08C; // + 4c
constexpr uint32_t PLAYER_ROM_HOLD_PATTERN = 0x0195DC;
constexpr uint32_t PLAYER_ROM_FLASH_DEST = 0x0195EC;   // + 4p
constexpr uint32_t PLAYER_ROM_FLASH_OFFSET = 0x0196F4; // + 2c
constexpr uint32_t PLAYER_ROM_FLASH_NORMAL = 0x0195F4; // + 16c
constexpr uint32_t PLAYER_ROM_FLASH_LIT = 0x0195FC;    // + 16c
constexpr uint32_t PLAYER_ROM_EFFECT_CODE = 0x0AA14E;  // + 2(area - 1)
constexpr uint32_t PLAYER_ROM_EFFECT_POS = 0x0AA17E;   // + 8(area - 1) + 4p
constexpr uint32_t PLAYER_ROM_WALK_STEP = 0x01BD00;    // + 4 speed
constexpr uint32_t PLAYER_ROM_FALL_STEP = 0x01BD44;    // + 4 speed
constexpr uint32_t PLAYER_ROM_REST_POINT = 0x01A9C0;   // + 8p: x long, y long
constexpr uint32_t PLAYER_ROM_PUSH_SCRIPT = 0x01AB60;  // + 4c
constexpr uint16_t PLAYER_EFFECT_ALT = 246;
constexpr uint32_t PLAYER_ALT_AREA = 16;

constexpr uint32_t PLAYER_PALETTE_COLOURS = 32;
constexpr uint32_t PLAYER_COPY_FACTOR = 4;
constexpr uint32_t PLAYER_PALETTE_RETURN = 0x019882;
constexpr uint32_t PLAYER_SVC_DEFERRED_COPY = 0x1F;

constexpr uint8_t PLAYER_BLINK_START = 120;
constexpr uint8_t PLAYER_BLINK_REENTRY = 180;

// ---- Small pieces ------------------------------------------------------------------------------------

constexpr uint32_t player_record(uint32_t p) {
    return GM_PLAYER_TABLE + ACTOR_SIZE * p;
}
inline bool player_in_play(native_mem_t* fm, uint32_t p) {
    return rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY;
}
inline uint32_t player_number(native_mem_t* fm, uint32_t rec) {
    return get(fm, rec, ACT_PLAYER_INDEX);
}
// The character index: the two walk indexes added as signed words.
inline int32_t player_character(native_mem_t* fm, uint32_t rec) {
    return static_cast<int16_t>(get(fm, rec, ACT_CHARACTER_BASE) + get(fm, rec, ACT_CHARACTER_OFFSET));
}
// An address base + k * index with the index a signed 16-bit value.
inline uint32_t player_index(uint32_t base, int32_t index, int32_t k) {
    return base + static_cast<uint32_t>(static_cast<int16_t>(index * k));
}
inline uint32_t player_speed(native_mem_t* fm, uint32_t p) {
    return rd8(fm, GM_PLAYER_ABILITY + 3 * PLAYER_ROW_STRIDE + p);
}

// A player's sound: player 2's code is player 1's plus 32.
int32_t player_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code, uint32_t p);
// Statistics counters through the game's counting routines.
int32_t player_stat_byte(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at);
int32_t player_stat_word(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at);

// Actor machinery: set behaviour, start animation, animation step.
int32_t player_set_behaviour(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                             uint32_t n);
int32_t player_start_anim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor, uint32_t n);
int32_t player_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor);

// Both player timers restart from their reloads.
void player_timers_reload(native_mem_t* fm);

// The collision test with the player as record A: the result word.
uint32_t player_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a, uint32_t b);

// Scoring: only during a game; the score stops at 99,999,999 and a new or equal top score takes
// the player's stage word (an equal one only when that word is not lower). Saves D0-D1 and removes
// its own arguments with the return address.
void player_award(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t points, uint32_t p);

// Special-object marking: the live records among the first four of the special pool are put out of
// play for the contact tests. A subroutine that saves D0/A0.
constexpr uint32_t PLAYER_MARKED_SPECIALS = 4;
constexpr Field<uint8_t> PLAYER_SPECIAL_HELD{54};
constexpr Field<uint8_t> PLAYER_SPECIAL_DONE{49};
constexpr Field<uint8_t> PLAYER_SPECIAL_HIT{48};
void player_mark_specials(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// What a player entering the round starts without.
void player_entry_clears(native_mem_t* fm, uint32_t p);

// A two-byte-factor colour copy through the deferred-copy service: factor words, the count, the
// destination and the source as the service takes them, in one service frame.
int32_t player_colour_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
                           uint32_t count, uint32_t dest, uint32_t source);

// The player palette: a subroutine taking the character and player words that saves D0-D1.
int32_t player_palette(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
                       int32_t character, uint32_t p);

// The entry effect at the player's entry point of the stage area; its result is not used.
int32_t player_entry_effect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p);

// The jump start the control step and the plorb bounce carry compiled in: the launch speed of the
// class, behaviour 2 twice around the set-up.
constexpr uint32_t PLAYER_BEHAVIOUR_JUMP = 2;
int32_t player_jump_start(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec,
                          uint32_t direction);

// (now bit 3) - (now bit 2): 1, 0 or -1 as a byte.
inline uint32_t player_direction(uint32_t now) {
    return ((now & INPUT_RIGHT) ? 1u : 0u) - ((now & INPUT_LEFT) ? 1u : 0u);
}

// A fire request: fire pressed, or released after a long hold.
bool player_fire_request(native_mem_t* fm, uint32_t input, uint32_t p);

// Re-entry, the stage music and the calm-down count, reached from the life-lost paths.
constexpr uint32_t PLAYER_BEHAVIOUR_WALK = 1;
constexpr uint32_t PLAYER_BEHAVIOUR_SEQUENCE = 0;

// ---- Contacts ----------------------------------------------------------------------------------------
constexpr uint16_t PLAYER_BOX_ENEMY = 0x2E00;
constexpr uint16_t PLAYER_BOX_LAND = 0x1A00;
constexpr uint16_t PLAYER_BOX_BURST = 0x2900;
constexpr uint16_t PLAYER_BOX_PUSH = 0x2A00;
constexpr uint8_t PLORB_PUSH_NONE = 0xC0;
constexpr uint8_t PLORB_STATE_BURST = 4;

// The collision test with a temporary player box: the box word goes into the player's hit-box
// word for the test and the player's own box comes back after it. The result stays in D3.w.
uint32_t player_box_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t player,
                          uint32_t other, uint16_t box);

// The plorbs' push marks: no plorb is being pushed.
void player_clear_push_marks(native_mem_t* fm);

// A hit on player p: counted, tagged with the round, sound 16, both timers restarted and the
// special objects marked.
constexpr uint32_t PLAYER_SOUND_HIT = 16;
int32_t player_hit_tail(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p, uint32_t stat);

// ---- Shots -------------------------------------------------------------------------------------------
constexpr uint32_t SHOT_ROM_CREATE = 0x0426E2; // + 8k: creation routine
constexpr uint32_t SHOT_CREATE_RETURN = 0x0426D6;
constexpr uint32_t SHOT_PLAIN = 0x0B1314;
constexpr uint32_t SHOT_SCRIPT = 0x0B2A8C;
constexpr Field<uint16_t> SHOT_OBJ_WORD_38{38};
constexpr Field<uint32_t> SHOT_OBJ_LONG_40{40};
constexpr uint8_t SHOT_FLAGS = 0x8C;
constexpr uint16_t SHOT_DEPTH = 0xFE00;
constexpr uint16_t SHOT_HITBOX = 0x1212;
constexpr uint8_t SHOT_PLAIN_CONTACT_BITS = 8; // no player case, enemy case 1
constexpr uint32_t SHOT_SPEED = 0x40000;
constexpr uint32_t SHOT_POOL_COUNT = 43; // the allocator looks at one record more, the last plorb

// The plain shot: a shot-pool record flying from the given point in the shooter's direction, with
// one animation step. Its stack is the creation routines': +4 kind, +6 y, +10 x, +14 parameter
// long, +18 shooter, +22 first parameter word. Saves D0-D1/A0/A3.
int32_t shot_plain(native_mem_t* fm, native_regs_t* r);

// Shot dispatch: a shot of kind k through the kind's creation routine. Stack: +4 kind, +6 shooter,
// +10 y, +14 x, +18 word count n, +20 the n parameter words. Pops only its return address; A1 ends
// with the kind's parameter long.
int32_t shot_dispatch(native_mem_t* fm, native_regs_t* r);

// A call of the dispatch: the words, the count, x, y, shooter and kind pushed as the game does;
// the caller's 16 + 2n bytes removed after it.
int32_t shot_fire(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t kind, uint32_t shooter,
                  uint32_t y, uint32_t x, std::initializer_list<uint32_t> words);

// ---- Sequences, falling and lives ----------------------------------------------------------------------
constexpr uint32_t PLAYER_CLASS_FROZEN = 6;
constexpr uint8_t PLAYER_GAME_OVER = 3;
constexpr uint32_t PLAYER_ROM_PANEL_OVER_ENTRY = 0x019058;
constexpr uint32_t PLAYER_ROM_PANEL_OVER = 0x01905A;
constexpr uint32_t PLAYER_ROM_STATE_OVER_ENTRY = 0x01905C;
constexpr uint32_t PLAYER_ROM_STATE_OVER = 0x01905D;
constexpr uint16_t PLAYER_ENTRY_OPTION_BIT = 0x2000;
constexpr uint32_t PLAYER_SCORE_PAIRS = 5; // ten digits
constexpr uint32_t PLAYER_ROUND_PAIRS = 2; // four digits

// A value as 2n decimal digits through the digit routine, packed two to a byte into the serial
// ring; a full ring drops bytes. Keeps D2 and its frame pointer.
int32_t player_packed(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t value, uint32_t pairs);

// The game-over report on the serial line: the header with the player, the score in ten digits,
// the round counter in four, the end byte. Registers are kept.
int32_t player_game_over_report(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p);

// A life lost: a player who had none left is out with the report sent; then the re-entry (which
// also runs after game over, with 255 lives) and the stage music.
int32_t player_life_lost(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec);
