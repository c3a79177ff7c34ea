// Rounds: the starting stage, the round start and its counters, the round bonus items, the round
// clear check and the freeze timer. Variables, ROM tables and the small pieces several of these
// routines share.
#pragma once

#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Round flow variables ---------------------------------------------------------------------------
constexpr uint32_t GM_ROUNDS_START_SELECT = 0x404D8C; // word: low 3 bits the starting-stage index
constexpr uint32_t GM_ROUNDS_START_INDEX = 0x4081DE;  // word
constexpr uint32_t GM_ROUNDS_ROUND_START_COUNT = 0x40EA6A;
constexpr uint32_t GM_ROUNDS_ROUND_CLEAR = 0x4081F8; // byte
constexpr uint32_t GM_ROUNDS_CLEAR_COUNT = 0x40818C; // word
constexpr uint32_t GM_ROUNDS_SHOT_STOCK = 0x40829A;
constexpr uint32_t GM_ROUNDS_SPECIAL_CODE = 0x408209;
constexpr uint32_t GM_ROUNDS_FREEZE_PREV = 0x4081AE;
constexpr uint32_t GM_ROUNDS_STAGE_AREA_PLAYER_TIMERS = 21;
constexpr uint32_t GM_ROUNDS_PANEL_TIME = 1800;

// ROM tables of the round flow.
constexpr uint32_t GM_ROUNDS_ROM_START_OVERRIDE = 0x00BA40;
constexpr uint32_t GM_ROUNDS_ROM_START_TABLE = 0x00BA1E;
constexpr uint32_t GM_ROUNDS_ROM_PARAMS_0 = 0x00B32E; // music word, then six words
constexpr uint32_t GM_ROUNDS_ROM_PARAMS_1 = 0x00B33C;
constexpr uint32_t GM_ROUNDS_ROM_CLEAR_LIST = 0x00B2C4;
constexpr uint32_t GM_ROUNDS_ROM_SPECIAL_TABLE = 0x0AA2D8;
constexpr uint32_t GM_ROUNDS_SPECIAL_ROW = 6;
constexpr uint32_t GM_ROUNDS_OVERRIDE_AREA = 16;
constexpr uint32_t GM_ROUNDS_OVERRIDE_STAGE = 1;
constexpr uint32_t GM_ROUNDS_SPECIAL_SHOTS_GIVEN = 16;

// Actor fields of the enemies read here.
constexpr uint32_t GM_ROUNDS_HIT_FROZEN = 4;

// ---- Round clear bonus -------------------------------------------------------------------------------
constexpr uint32_t GM_ROUNDS_CLEAR_BONUS_CODE = 0x40ECAC;  // word: the code chosen by list or digits
constexpr uint32_t GM_ROUNDS_CLEAR_BONUS_STATE = 0x40ECAE; // word: how the bonus was chosen
constexpr uint32_t GM_ROUNDS_BONUS_BY_INDEX = 0;
constexpr uint32_t GM_ROUNDS_BONUS_BY_LIST = 1;
constexpr uint32_t GM_ROUNDS_BONUS_BY_DIGITS = 2;
// Bytes p: a player's last score digit; bytes 4 + p: the digit before it.
constexpr uint32_t GM_ROUNDS_SCORE_DIGITS = 0x40ECF4;
constexpr uint32_t GM_ROUNDS_SCORE_TENS = GM_ROUNDS_SCORE_DIGITS + 4;
constexpr uint32_t GM_ROUNDS_ROM_INDEX_PLORB_CODES = 0x0AF5B4; // word per bonus index, from 1
constexpr uint32_t GM_ROUNDS_ROM_INDEX_EXTRA_CODES = 0x0AF594; // word per bonus index 1-12
constexpr uint32_t GM_ROUNDS_INDEX_EXTRA_LAST = 11;            // index - 1 of the last extra effect
constexpr uint32_t GM_ROUNDS_ROM_STAGE_BONUS_LISTS = 0x0AF514; // long per area, from 1
constexpr uint32_t GM_ROUNDS_ROM_DIGIT_CODES = 0x0AF5D4;       // word per digit; + 10 a shared pair
constexpr uint32_t GM_ROUNDS_SHARED_PAIR = 10;

// ---- Round bonus items -------------------------------------------------------------------------------
constexpr uint32_t GM_ROUNDS_BONUS_ITEM_CLOCK = 0x4081A4; // long
constexpr uint32_t GM_ROUNDS_PREV_CLOCK = 0x4081A6;       // its low word
constexpr uint32_t GM_ROUNDS_BONUS_CELLS = 0x40EA48;      // long
constexpr uint32_t GM_ROUNDS_BONUS_ITEM_CODE = 0x40ECA8;  // word
constexpr uint32_t GM_ROUNDS_CLEAR_BONUS_INDEX = 0x40ECAA;
constexpr uint32_t GM_ROUNDS_BONUS_CODE = 0x40EA50;   // word
constexpr uint32_t GM_ROUNDS_BONUS_RANDOM = 0x40EA63; // byte
constexpr uint32_t GM_ROUNDS_HURRY_TIMER = 0x40ECF0;  // signed byte
constexpr uint32_t GM_ROUNDS_ROUND_STARTS_ANY = 0x40EA6C;
constexpr uint32_t GM_ROUNDS_START_EFFECT = 0x40ECE3;
constexpr uint32_t GM_ROUNDS_IN_PLAY_BITS = 0x40EA2F;
constexpr uint32_t GM_ROUNDS_PLAYER_PTR = 0x40EA30; // 2 longs
constexpr uint32_t GM_ROUNDS_PLAYER_PAIR = 0x40EA38;
constexpr uint32_t GM_ROUNDS_PAIR_SWAP = 0x40EA40;
constexpr uint32_t GM_ROUNDS_IN_PLAY_PREV = 0x40EA41;
constexpr uint32_t GM_ROUNDS_PAIR_TIMER = 0x40EA42;
constexpr int32_t GM_ROUNDS_PAIR_PERIOD = 600;
constexpr uint8_t GM_ROUNDS_END_CLEARED = 0x01;
constexpr uint8_t GM_ROUNDS_END_SIGNAL = 0x02;
constexpr uint32_t GM_ROUNDS_BONUS_LAST_AREA = 20; // areas above this have no timed items
constexpr uint32_t GM_ROUNDS_ITEM_TIME = 120;
constexpr uint32_t GM_ROUNDS_ITEM_TIME_HURRY = 29;
constexpr uint32_t GM_ROUNDS_CODE_TIME = 420;
constexpr uint32_t GM_ROUNDS_CODE_TIME_HURRY = 30;
constexpr uint32_t GM_ROUNDS_CODE_MIN_TIMER = 60;
constexpr uint32_t GM_ROUNDS_CLEAR_TIME = 1800; // the previous round's count that gives entry 0

constexpr uint32_t GM_ROUNDS_ROM_STAGE_RECORD_NUMBER = 0x046A9E;
constexpr uint32_t GM_ROUNDS_ROM_STAGE_RECORDS = 0x046D68;
constexpr uint32_t GM_ROUNDS_STAGE_RECORD_SIZE = 18;
constexpr uint32_t GM_ROUNDS_STAGE_RECORD_CELLS = 12;
constexpr uint32_t GM_ROUNDS_ROM_TIMED_CODES = 0x0AB958;
constexpr uint32_t GM_ROUNDS_ROM_RANDOM_CODES = 0x0AB9A8;
constexpr uint32_t GM_ROUNDS_ROM_SELECT_CODES = 0x0AB9C0;
constexpr uint32_t GM_ROUNDS_ROM_CONDITIONS = 0x0A9518;
constexpr uint32_t GM_ROUNDS_CONDITION_SIZE = 16;
constexpr uint32_t GM_ROUNDS_CONDITION_COUNT = 61;
constexpr uint32_t GM_ROUNDS_ROM_START_ITEM_LISTS = 0x0A9BA4;
constexpr uint32_t GM_ROUNDS_ROM_START_ITEM_CODES = 0x0A9D8E;
constexpr uint32_t GM_ROUNDS_ROM_START_EFFECTS = 0x0AF960;
constexpr uint32_t GM_ROUNDS_ROM_CODE_STEPS = 0x0AF9AE;

// The bonus signal: its sound and the palette entry it lights.
constexpr uint32_t GM_ROUNDS_SIGNAL_SOUND = 120;
constexpr uint32_t GM_ROUNDS_SIGNAL_PALETTE = 0x443F84;

// The effect allocator's call: the code, x and y words pushed (y on top), the 6 bytes removed
// afterwards; the allocator's carry is the result.
inline int32_t rounds_spawn(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code, uint32_t x,
                            uint32_t y) {
    zq_push16(fm, r, code);
    zq_push16(fm, r, x);
    zq_push16(fm, r, y);
    if (zq_call(fm, r, return_pc, Zq_0AFC24) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

// The round start's clears of the bonus state.
constexpr uint32_t GM_ROUNDS_BONUS_BYTE_60 = 0x40EA60; // byte
constexpr uint32_t GM_ROUNDS_ITEM_LISTS_LONGS = 8;
constexpr uint32_t GM_ROUNDS_TWO_STAGE_A = 0x408206; // byte
constexpr uint32_t GM_ROUNDS_TWO_STAGE_CODE = 251;
constexpr Field<uint16_t> GM_ROUNDS_ITEM_TYPE{6};
constexpr uint32_t GM_ROUNDS_ITEM_TYPE_FIRST = 8;

// The 68000 routines of the round start run as steps: a return address pushed, the work, the
// return address dropped.
inline void rounds_step_enter(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
}
inline void rounds_step_leave(native_regs_t* r) {
    r->a[7] += 4;
}

// ---- Round timers, scene animation and stage title ---------------------------------------------------
constexpr uint32_t GM_ROUNDS_TITLE_CELLS = 0x405074; // display cells, 10 bytes each
constexpr uint32_t GM_ROUNDS_TITLE_TENS = 0x405088;
constexpr uint32_t GM_ROUNDS_TITLE_UNITS = 0x405092;
constexpr uint32_t GM_ROUNDS_TITLE_LINE = 0x4050D8;     // 32 cells
constexpr uint32_t GM_ROUNDS_TITLE_ITEMS = 0x405218;    // 3 cells
constexpr Field<uint16_t> GM_ROUNDS_RECORD_TITLE{16};   // word of a stage record: its title line
constexpr uint32_t GM_ROUNDS_ROM_AREA_NAMES = 0x00EF04; // per area: word name index, word stage base
constexpr uint32_t GM_ROUNDS_ROM_NAME_IMAGES = 0x00EE74;
constexpr uint32_t GM_ROUNDS_ROM_DIGIT_IMAGES = 0x00EEE0;
constexpr uint32_t GM_ROUNDS_ROM_LINE_SWITCH = 0x00EF80;
constexpr uint32_t GM_ROUNDS_ROM_ITEMS_SWITCH = 0x00EF82;
constexpr uint32_t GM_ROUNDS_ROM_TITLE_TEXTS = 0x04796E; // 32 character bytes per line
constexpr uint32_t GM_ROUNDS_ROM_CHAR_IMAGES = 0x09E48C;
constexpr uint32_t GM_ROUNDS_ROM_ITEM_IMAGES = 0x00EF5C;
constexpr uint32_t GM_ROUNDS_TITLE_LINE_CELLS = 32;
constexpr uint32_t GM_ROUNDS_TITLE_ITEM_CELLS = 3;
constexpr uint32_t GM_ROUNDS_WAVE_SCROLL = 0x40A296; // long: scroll accumulator
constexpr uint32_t GM_ROUNDS_WAVE_LINE = 0x40A29A;   // long: line-RAM address
constexpr uint32_t GM_ROUNDS_WAVE_SCENE = 0x04AB12;  // the one scene routine recompiled
constexpr uint32_t GM_ROUNDS_LAYER_ROW = 10;
constexpr uint32_t GM_ROUNDS_LAYER_ROWS = 4;
constexpr Field<uint16_t> GM_ROUNDS_LAYER_TICK{4};
constexpr Field<int16_t> GM_ROUNDS_LAYER_DURATION{6};
constexpr Field<uint16_t> GM_ROUNDS_LAYER_INDEX{8};

// The line-RAM row word of the screen's orientation.
inline uint32_t rounds_row_word(native_mem_t* fm) {
    return rd16(fm, GM_ROM_FLIP_ROW_WORD + static_cast<uint32_t>(2 * rd16s(fm, GM_SCREEN_FLIP)));
}

// ---- Screen and scene set-up -------------------------------------------------------------------------
constexpr uint32_t GM_ROUNDS_COUNTDOWN_FRAMES = 0x408198; // word
constexpr uint32_t GM_ROUNDS_COUNTDOWN_AUX = 0x40819A;    // word
constexpr uint32_t GM_ROUNDS_SCREEN_ALT = 0x40ECED;       // byte
constexpr uint32_t GM_ROUNDS_SECTION_PIXELS = 224;        // words of a line-RAM section row span
constexpr uint32_t GM_ROUNDS_LINE_PROGRAM_RETURN = 0x01C76C;
constexpr uint32_t GM_ROUNDS_LINE_PROGRAM_OPCODE = 0x01C768;
constexpr uint32_t GM_ROUNDS_ADDRESS_RETURN = 0x0EE0F6;
constexpr uint32_t GM_ROUNDS_ADDRESS_OPCODE = 0x0EE0F2;
constexpr uint32_t GM_ROUNDS_SVC_LINE_RAM_ADDRESS = 0x38;
// A line-RAM program past this many entries has lost its end.
constexpr int GM_ROUNDS_PROGRAM_ENTRIES_MAX = 1024;

// Line-RAM section reset, the 68000 subroutine of the countdown screen and the screen reset:
// section 0x201 filled with 0xFFFF and section 0x202 kept to its top bits.
inline int32_t rounds_section_reset(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    constexpr uint32_t FIRST_RETURN = 0x01C950, SECOND_RETURN = 0x01C96C;
    zq_push32(fm, r, return_pc);
    zq_set_low16(&r->d[0], rounds_row_word(fm));
    uint32_t s1 = 0, s2 = 0;
    if (aline_text_cell(fm, r, FIRST_RETURN, 0x0201, r->d[0], r->sr, false, &s1) < 0) return -1;
    r->a[7] += 4;
    zq_set_low16(&r->d[0], rounds_row_word(fm));
    if (aline_text_cell(fm, r, SECOND_RETURN, 0x0202, r->d[0], r->sr, false, &s2) < 0) return -1;
    r->a[7] += 4;
    for (uint32_t k = 0; k < GM_ROUNDS_SECTION_PIXELS; k++) {
        wr16(fm, s1 + 2 * k, 0xFFFF);
        wr16(fm, s2 + 2 * k, rd16(fm, s2 + 2 * k) & 0xFE00);
    }
    r->a[0] = s1 + 2 * GM_ROUNDS_SECTION_PIXELS;
    r->a[1] = s2 + 2 * GM_ROUNDS_SECTION_PIXELS;
    zq_set_low16(&r->d[1], 0xFFFF);
    wr8(fm, GM_SCREEN_RESET_FLAG, 0);
    r->a[7] += 4;
    return 0;
}

// The line-RAM program subroutine of the scene set-ups: the list pointer pushed, the subroutine
// called with `return_pc`, and A-line service 0x3A run on the list (its body compiled in): every
// (first, second, value) entry fills two spans of the section the address service gives, and the
// mark word follows. The caller drops the list argument.
inline int32_t rounds_line_program(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t list) {
    zq_push32(fm, r, list);
    zq_push32(fm, r, return_pc);
    zq_push32(fm, r, r->a[0]);
    r->a[0] = list;
    zq_push32(fm, r, list);
    const uint32_t frame = aline_enter(fm, r, GM_ROUNDS_LINE_PROGRAM_RETURN, r->sr);
    zq_set_low16(&r->d[0], rd16(fm, GM_ROUNDS_LINE_PROGRAM_OPCODE) & GM_ALINE_NUMBER_MASK);
    r->a[0] = GM_ROUNDS_LINE_PROGRAM_RETURN;
    aline_push_epilogue(fm, r);
    constexpr uint16_t kept = ZQ_D1 | ZQ_D2 | ZQ_A1;
    zq_save(fm, r, kept);
    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    uint32_t entry = rd32(fm, frame + ALINE_PARAM);
    for (int n = 0;; n++, entry += 6) {
        if (n == GM_ROUNDS_PROGRAM_ENTRIES_MAX) return -1;
        const uint32_t h = rd16(fm, entry), l = rd16(fm, entry + 2), v = rd16(fm, entry + 4);
        if (h & 0x8000) break;
        const uint32_t word = ((h << 8) | l) & 0xFFFF;
        zq_push32(fm, r, word);
        const uint16_t sr = static_cast<uint16_t>((r->sr & ~CC_NZVC) | zq_cc_nz_of<16>(word));
        if (aline_call(fm, r, GM_ROUNDS_ADDRESS_RETURN, sr,
                       rd16(fm, GM_ROUNDS_ADDRESS_OPCODE) & GM_ALINE_NUMBER_MASK,
                       ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0EE180) < 0)
            return -1;
        r->a[7] += 4;
        const uint32_t step = flipped ? 0xFFFFFFFEu : 2u;
        uint32_t at = r->d[0];
        for (uint32_t i = 0; i < GM_ROUNDS_SECTION_PIXELS; i++, at += step) {
            wr16(fm, at, v);
            wr16(fm, at + 2048, v);
        }
        r->a[0] = at;
    }
    zq_restore(fm, r, kept);
    aline_leave(fm, r, 0);
    r->a[7] += 4; // the service parameter
    wr16(fm, flipped ? 0x6261C2 : 0x626000, 0x0800);
    r->a[0] = zq_pop32(fm, r);
    r->a[7] += 4; // the subroutine's return
    return 0;
}

// A whole-palette or 16-colour transfer through A-line service 0x1F: source, destination, the
// colour count and the three factor words 4, 4, 4 pushed; the 16 bytes are left for the caller.
// D0 is the service's result (0, or -1 when no fade slot was free).
inline int32_t rounds_palette_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr,
                                   uint32_t source, uint32_t destination, uint32_t colours) {
    zq_push32(fm, r, source);
    zq_push32(fm, r, destination);
    zq_push16(fm, r, colours);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, 4);
    return sLineA(fm, r, return_pc, sr, Zq_0ED85C);
}
constexpr uint32_t GM_ROUNDS_PALETTE_ARGS = 16;

constexpr uint16_t GM_ROUNDS_SCENE_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;

// Playfields 2 and 3 through their clear routines, playfield 4 by the local clear (D0/A0 saved).
inline int32_t rounds_playfield_clears(native_mem_t* fm, native_regs_t* r, uint32_t return_2,
                                       uint32_t return_3, uint32_t return_4) {
    if (zq_call(fm, r, return_2, Zq_01B3FE) < 0) return -1;
    if (zq_call(fm, r, return_3, Zq_01B40A) < 0) return -1;
    zq_push32(fm, r, return_4);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    for (uint32_t i = 0; i < 0x2000; i += 4) wr32(fm, 0x616000 + i, 0);
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    r->a[7] += 4;
    return 0;
}
constexpr uint32_t GM_ROUNDS_MAP_SELECT = 0x4080FE; // word: bit 0 the second buffer pair
