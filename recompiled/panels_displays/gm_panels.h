// The status panels of a player who is not in play (join, credit, selection and countdown): the
// panel records and their fields, panel_state, the ROM tables the panels read, and the building
// blocks they share (script step, frame sprites, child records, the palette request).
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Panel records: eight 64-byte object records, record 0 holding the panel's state ----------------
constexpr uint32_t PANEL_RECORDS = 8;
constexpr uint32_t PANEL_RECORD_SIZE = OBJECT_SIZE;
constexpr Field<int16_t> PANEL_SPEED{26};         // word
constexpr Field<uint16_t> PANEL_CHOICE{42};       // word
constexpr Field<uint16_t> PANEL_OFFSET{44};       // word
constexpr Field<uint32_t> PANEL_X{46};            // long, 16.16
constexpr Field<uint16_t> PANEL_X_INT{46};        // word: the integer word of panel_x
constexpr Field<uint32_t> PANEL_Y{50};            // long, 16.16
constexpr Field<uint16_t> PANEL_Y_INT{50};        // word: the integer word of panel_y
constexpr Field<uint16_t> PANEL_SELECT_TIMER{54}; // word
constexpr Field<uint16_t> PANEL_COUNTDOWN{56};    // word
constexpr uint8_t PANEL_FLAG_VISIBLE = 0x04;
constexpr uint8_t PANEL_FLAG_MIRRORED = 0x10;
constexpr uint8_t PANEL_FLAG_DRAWN_MIRRORED = 0x02;
constexpr uint8_t PANEL_STATUS_ENDED = 0x80;
constexpr uint32_t PANEL_NO_INDEX = 0xFFFF;
constexpr uint32_t PANEL_Y_ROW = 214;
constexpr uint32_t PANEL_WAIT = 180;

inline uint32_t panel_rec(uint32_t a6, uint32_t k) {
    return a6 + PANEL_RECORD_SIZE * k;
}

// ---- panel_state: per player a kind (high byte) and a sub-state (low byte) ---------------------------
constexpr uint32_t PANEL_STATE_NO_CREDIT = 0x0100;
constexpr uint32_t PANEL_STATE_CREDIT = 0x0200;
inline uint32_t panel_state_addr(uint32_t p) {
    return GM_PANEL_STATE + 2 * p;
}
inline uint32_t panel_sub_addr(uint32_t p) {
    return GM_PANEL_STATE + 2 * p + 1;
}

constexpr uint8_t GM_PANEL_ONE_PLAYER_BITS = 0x1C;
constexpr uint32_t GM_PANEL_JOIN_1 = 0x403D48;
constexpr uint32_t GM_PANEL_JOIN_2 = 0x403F48;

// ---- ROM: scripts, frame tables and the tables of each panel ------------------------------------------
constexpr uint32_t GM_ROM_PANEL_STATE_BY_PLAYER = 0x00D4B6;
constexpr uint32_t GM_ROM_JOIN_ROWS = 0x00D684; // 8 bytes per player: x, speed, timer
constexpr uint32_t GM_ROM_JOIN_COLOUR_0 = 0x00D694;
constexpr uint32_t GM_ROM_JOIN_COLOUR_1 = 0x00D696;
constexpr uint32_t GM_ROM_JOIN_SCRIPT_IN = 0x00D9F8;
constexpr uint32_t GM_ROM_JOIN_SCRIPT_2 = 0x00DA14;
constexpr uint32_t GM_ROM_JOIN_SCRIPT_3 = 0x00DA28;
constexpr uint32_t GM_ROM_JOIN_SCRIPT_4 = 0x00DA48;
constexpr uint32_t GM_ROM_JOIN_FRAMES = 0x00D79A;   // frame table longs by character
constexpr uint32_t GM_ROM_CREDIT_FRAMES = 0x00DC78; // frame table longs by character
constexpr uint32_t GM_ROM_COUNT_FRAMES = 0x00E4F6;  // frame table longs by character
constexpr uint32_t GM_PANEL_PALETTE_COLOURS = 32;

// ---- The script step ----------------------------------------------------------------------------------
// Steps the panel's script by one frame: the current pair's delay counts down, and when it runs out
// the next pair with a frame is taken (a pair with delay 0 is passed over at once). A marker pair
// (frame 0) either ends the script (status bit 7, restart from the first pair) or chains on to the
// script right after it, as its second word says. `markers` is false where that rule is not known:
// a marker then bails. A script that never reaches a frame bails after a bound.
int32_t panel_script_step(native_mem_t* fm, native_regs_t* r, uint32_t a6, bool markers);

// The frame number of the current pair.
uint32_t panel_frame(native_mem_t* fm, uint32_t a6);

// The character index of the panel: base plus offset as a signed word.
inline int32_t panel_character(native_mem_t* fm, uint32_t a6) {
    return static_cast<int16_t>((get(fm, a6, PANEL_CHOICE) + get(fm, a6, PANEL_OFFSET)) & 0xFFFF);
}

// Record 0's sprite from the panel's per-character frame table; D0.w = f, A0 = the table, A1 = the
// script. Returns f.
uint32_t panel_frame_sprite(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t tables);

// Record 0 at the panel's position: the integer words of its x and y.
void panel_place(native_mem_t* fm, uint32_t a6);

// The child record beside the panel that follows its frame: an offset and a sprite word per frame,
// both mirrored with the panel. `mask` receives the two mirror words.
void panel_second_sprite(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t child_k, uint32_t xy,
                         uint32_t sprites, uint32_t* mask);

// The panel palette subroutine: a deferred copy of the character's 32 colours into the player's
// palette block, called with the colour set and the player as two pushed words that the caller
// drops afterwards. D0 and D1 keep their values.
int32_t panel_palette(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p, uint32_t set);

// Both mirror bits of a set-up record from bit 0 of the player number.
inline uint8_t panel_mirror(uint32_t p, uint8_t bit) {
    return (p & 1) ? bit : 0;
}
inline void panel_hide(native_mem_t* fm, uint32_t rec) {
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) & ~PANEL_FLAG_VISIBLE);
}
// The script started again from its first pair.
void panel_restart(native_mem_t* fm, uint32_t a6, uint32_t script);
// The character fields copied from the player record in A4; D0.w their sum, D1.w the offset.
void panel_take_character(native_mem_t* fm, native_regs_t* r, uint32_t a6);

// ---- The label beside a panel (record 1) ------------------------------------------------------------
struct panel_label_t {
    uint32_t actions, codes; // action word by frame; code long by action
    bool first_shown;
    uint32_t hide_code, fixed_code, coins_code;
    uint16_t fixed_sprite;
    uint32_t x_mirrored, x_normal; // ROM words
    bool countdown;                // the countdown panel's label: colours, and asks for the coins first
};
constexpr uint32_t GM_PANEL_LABEL_RISE = 23;

// The coins-needed sign's sprite by the coin state; `region_price` is the price read with region 2.
uint32_t panel_coins_sign(native_mem_t* fm, uint32_t region_price, uint32_t inserted_table,
                          uint32_t price_table, uint32_t single_word);

// The label's frame: shown or hidden, and its sprite, colour and position, by the action of the
// current frame; an action code the label does not know bails.
int32_t panel_label(native_mem_t* fm, native_regs_t* r, uint32_t a6, const panel_label_t& l);

constexpr panel_label_t GM_PANEL_JOIN_LABEL = {0x00D97C, 0x00D9A0, false,    0x00D978, 0x00D950,
                                               0x00D94A, 0x03EB,   0x00D99C, 0x00D99E, false};
constexpr panel_label_t GM_PANEL_COUNT_LABEL = {0x00E6B0, 0x00E6C6, true,     0x00E6AC, 0x00E67E,
                                                0x00E666, 0x03EC,   0x00E6C2, 0x00E6C4, true};

// ---- The join panel ---------------------------------------------------------------------------------

// The join panel frame: script step, record 0's sprite and position, the second sprite and the label.
int32_t panel_join_frame(native_mem_t* fm, native_regs_t* r, uint32_t a6);

// Sub-state 1: the panel slides in for panel_timer frames, then waits with the second script.
int32_t panel_join_slide_in(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p);

// Sub-state 0: the panel's start position, speed and script, its palette and its first three records.
int32_t panel_join_setup(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t p);

// ---- The selection panel ------------------------------------------------------------------------------
constexpr uint32_t GM_ROM_SELECT_INPUTS = 0x00E1B8; // input record long per player
constexpr uint32_t GM_ROM_COUNT_INPUTS = 0x00E6D2;
constexpr uint32_t GM_PANEL_CHOICES = 4;

// A choice is taken by a player in play who has it as his character.
bool panel_choice_taken(native_mem_t* fm, uint32_t choice);

// The select step: the time runs down, the stick moves the choice past the taken ones, the display
// and the seconds left follow. Running out of time and confirming are the game code's: both bail.
int32_t panel_select_step(native_mem_t* fm, native_regs_t* r, uint32_t a6);
