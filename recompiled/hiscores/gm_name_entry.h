// The name entry of the high-score table: per-player cursor, state and delay, the letter codes
// (entered letters 1-31, the letter under the cursor + 32), the screen's objects and the sound gate
// its steps use.
#pragma once

#include "recompiled/hiscores/gm_hiscore.h"
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

constexpr uint32_t GM_NAME_ENTRY_RECORD_PTR = 0x40ED84; // 2 longs: display record of the entry
constexpr uint32_t GM_NAME_ENTRY_COUNTDOWN = 0x40EDB8;  // word: seconds (high byte), frames (low)
constexpr uint32_t GM_NAME_ENTRY_STATE = 0x40EDBE;      // 2 words: 0 choosing, 1 letter, 2 end, 3 hand back
constexpr uint32_t GM_NAME_ENTRY_DELAY = 0x40EDC2;      // 2 words: frames to wait in state 1
constexpr uint32_t GM_NAME_ENTRY_SHORT_FLAG = 0x40EDC6; // byte: cleared with the short countdown
constexpr uint32_t GM_NAME_ENTRY_CURSOR = 0x40EDCA;     // byte per player: letter position
// The repeat byte of each player's input record (bits 0-3 directions, bit 4 the button).
constexpr uint32_t GM_NAME_ENTRY_REPEAT = GM_INPUT_PLAYER_1 + 4;
constexpr uint32_t GM_NAME_ENTRY_BUTTON = 0x10;
constexpr uint32_t GM_NAME_ENTRY_DIRECTIONS = 0x0F;

enum : uint32_t {
    GM_NAME_ENTRY_CHOOSING = 0,
    GM_NAME_ENTRY_LETTER = 1,
    GM_NAME_ENTRY_ENDED = 2,
    GM_NAME_ENTRY_HANDED_BACK = 3,
};
constexpr uint32_t GM_NAME_ENTRY_LETTER_DELAY = 6;
constexpr uint32_t GM_NAME_ENTRY_END_DELAY = 34;

// Letter codes under the cursor: 33 to 63, of which 62 is the end mark and 63 the hand-back mark.
constexpr uint32_t GM_NAME_ENTRY_CURSOR_OFFSET = 32;
constexpr uint32_t GM_NAME_ENTRY_FIRST_CURSOR = 33;
constexpr uint32_t GM_NAME_ENTRY_END_MARK = 62;
constexpr uint32_t GM_NAME_ENTRY_BACK_MARK = 63;

// ROM tables of the steps.
constexpr uint32_t GM_NAME_ENTRY_DIRECTION_TABLE = 0x0B6450; // 16 longs: routine per direction bits
constexpr uint32_t GM_NAME_ENTRY_PREVIOUS = 0x0B63BE;
constexpr uint32_t GM_NAME_ENTRY_NEXT = 0x0B63D0;
constexpr uint32_t GM_NAME_ENTRY_NO_CHANGE = 0x0B6272;
constexpr uint32_t GM_NAME_ENTRY_END_X = 0x0B641E;        // 8 words by cursor position
constexpr uint32_t GM_NAME_ENTRY_END_Y = 0x0B642E;        // words by player
constexpr uint32_t GM_NAME_ENTRY_LETTER_SOUND = 0x0B643E; // words by player
constexpr uint32_t GM_NAME_ENTRY_END_SOUND = 0x0B6446;    // words by player
constexpr uint32_t GM_NAME_ENTRY_END_EFFECT = 308;
// The click of a letter step: one code per player.
constexpr uint32_t GM_NAME_ENTRY_STEP_SOUND_P0 = 27;
constexpr uint32_t GM_NAME_ENTRY_STEP_SOUND_P1 = 59;

// The screen's objects.
constexpr uint32_t GM_NAME_ENTRY_TITLE_Y = 0x0B5DF6;       // 3 words
constexpr uint32_t GM_NAME_ENTRY_TITLE_SPRITE = 0x0B5E16;  // 3 words
constexpr uint32_t GM_NAME_ENTRY_PLAYER_Y = 0x0B5E06;      // words by player
constexpr uint32_t GM_NAME_ENTRY_PLAYER_SPRITE = 0x0B5E2E; // words by player
constexpr uint32_t GM_NAME_ENTRY_SLOT_SPRITE = 0x0B5E1E;   // 16 words by slot
constexpr uint32_t GM_NAME_ENTRY_SLOT_RECORD = 0x0B5E36;   // longs by slot
constexpr uint32_t GM_NAME_ENTRY_OBJECT = 307;
constexpr uint32_t GM_NAME_ENTRY_OBJECT_X = 160;
constexpr uint32_t GM_NAME_ENTRY_ROW_GAP = 48; // the second object of a player lies this far below
constexpr uint32_t GM_NAME_ENTRY_MUSIC = 157;
constexpr uint32_t GM_NAME_ENTRY_SECONDS = 30;
constexpr uint32_t GM_NAME_ENTRY_HUD_CASE = 8; // the HUD number case of the countdown

// An effect object's words beyond the header that the screens set.
constexpr Field<uint16_t> GM_NAME_ENTRY_EFFECT_WORD{44};

// Only the three routines of the direction table are known; any other address bails before the
// first write.
inline bool name_entry_known_direction(native_mem_t* fm, uint32_t bits) {
    const uint32_t target = rd32(fm, GM_NAME_ENTRY_DIRECTION_TABLE + 4 * (bits & GM_NAME_ENTRY_DIRECTIONS));
    return target == GM_NAME_ENTRY_PREVIOUS || target == GM_NAME_ENTRY_NEXT ||
           target == GM_NAME_ENTRY_NO_CHANGE;
}

// The sound gate of the name entry. A closed gate still leaves the code in the word just below A7,
// where the game's code had stored it before testing the gate.
inline int32_t name_entry_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code,
                                GateClause clause) {
    if (!gm_sound_gate_open(fm, code, clause)) {
        wr16(fm, r->a[7] - 2, code);
        return 0;
    }
    return gm_gated_sound(fm, r, return_pc, code, clause);
}

inline uint32_t name_entry_step_sound(uint32_t player) {
    return (player & 0xFFFF) == 0 ? GM_NAME_ENTRY_STEP_SOUND_P0 : GM_NAME_ENTRY_STEP_SOUND_P1;
}

// The letter steps on D2.w: next wraps from 63 to 33 (a signed test), previous from 33 to 63 (an
// unsigned one), so both marks are reached by cycling like any letter.
inline void name_entry_next_letter(native_regs_t* r) {
    const uint32_t v = (r->d[2] + 1) & 0xFFFF;
    zq_set_low16(&r->d[2], static_cast<int16_t>(v) > static_cast<int32_t>(GM_NAME_ENTRY_BACK_MARK)
                               ? GM_NAME_ENTRY_FIRST_CURSOR
                               : v);
}
inline void name_entry_previous_letter(native_regs_t* r) {
    const uint32_t v = (r->d[2] - 1) & 0xFFFF;
    zq_set_low16(&r->d[2], v < GM_NAME_ENTRY_FIRST_CURSOR ? GM_NAME_ENTRY_BACK_MARK : v);
}

// The name check: words looked for in a finished name and what replaces the name.
constexpr uint32_t GM_NAME_CHECK_WORDS = 0x0B58BC;   // 37 words of 8 bytes, 0-ended when shorter
constexpr uint32_t GM_NAME_CHECK_ACTIONS = 0x0B60B4; // 37 longs: the action routine per word
constexpr uint32_t GM_NAME_CHECK_WORD_COUNT = 37;
constexpr uint32_t GM_NAME_CHECK_FIXED = 0x0B6180;        // action: a fixed name for the word
constexpr uint32_t GM_NAME_CHECK_FLAGGED = 0x0B6196;      // action: a sound, a flag and a fixed name
constexpr uint32_t GM_NAME_CHECK_RANDOM = 0x0B621E;       // action: one of 64 names at random
constexpr uint32_t GM_NAME_CHECK_FIXED_NAMES = 0x0B59E4;  // 8-byte names
constexpr uint32_t GM_NAME_CHECK_RANDOM_NAMES = 0x0B5A3C; // 64 names of 8 bytes
constexpr uint32_t GM_NAME_CHECK_FLAGS = 0x40EA9D;        // 8 bytes set by the flagged words
constexpr uint32_t GM_NAME_CHECK_FLAG_BASE = 9;           // the flagged words' first index
constexpr uint32_t GM_NAME_CHECK_SOUND = 120;
