// The score row at the top of the screen, the credit line, the join countdown and the signs that
// go with them: their display records, print cells, tile maps and message tables.
#pragma once

#include "recompiled/rounds_screens/gm_playfield_fill.h"
#include "recompiled/text_hud/gm_status_hud.h"
#include "recompiled/zq.h"

#include <cstdint>

// Display records of the row.
constexpr uint32_t SCORE_SIGN_RECORD = gm_display_record(0); // the blinking sign
constexpr uint32_t SCORE_MARK_RECORDS = 0x400E68;            // records 1 and 2: the player marks
constexpr uint32_t SCORE_STAGE_RECORD = 0x400EA8;            // record 3
constexpr uint32_t SCORE_P1_RECORD = 0x400F28;               // record 7
constexpr uint32_t SCORE_P2_RECORD = 0x400F48;               // record 8
constexpr uint32_t SCORE_TOP_RECORD = 0x400F68;              // record 9
constexpr uint32_t SCORE_COUNTDOWN_RECORD = 0x400F88;        // record 10
constexpr uint16_t SCORE_DEPTH = 0xF800;
constexpr uint8_t SCORE_FLAGS_SHOWN = SPR_FLAG_LIVE | SPR_FLAG_VISIBLE;

// Game RAM read by the row.
constexpr uint8_t SCORE_SETTINGS_ONE_PLAYER = 0x1C;   // bits 2-4: no player 2 part
constexpr uint32_t SCORE_SPECIAL_TIMER_P1 = 0x403D80; // special_pool record 4's timer word
constexpr uint32_t SCORE_SPECIAL_TIMER_P2 = 0x403F80; // record 12's
constexpr uint16_t SCORE_PANEL_COUNTING = 0x501;
constexpr uint8_t SCORE_PLAYER_MAY_JOIN = 3;
constexpr uint8_t SCORE_PLAYER_STATE_1 = 1;
constexpr uint8_t SCORE_GAME_MODE_SIGN = 3;
constexpr uint32_t SCORE_STAGE_AREA_NO_SIGN = 21;

// Print cells: stage digits and zero-score cells by player, then the top score's; level marks.
constexpr uint32_t SCORE_STAGE_CELL_P1 = 0x404E76;
constexpr uint32_t SCORE_STAGE_CELL_P2 = 0x404EE6;
constexpr uint32_t SCORE_STAGE_CELL_TOP = 0x404E06;
constexpr uint32_t SCORE_ZERO_CELL_P1 = 0x404E6C;
constexpr uint32_t SCORE_ZERO_CELL_P2 = 0x404EDC;
constexpr uint32_t SCORE_ZERO_CELL_TOP = 0x404DFC;
constexpr uint32_t SCORE_MARK_CELLS = 0x40542E;
constexpr uint32_t SCORE_MARK_CELLS_STRIDE = 282;
constexpr uint32_t SCORE_MARK_ROW_CELLS = 7;
constexpr uint32_t SCORE_STAGE_DIGIT_MAX = 9;

// ROM: messages, stage digit pictures, credit-count maps, tile maps, pictures, the coin system.
constexpr uint32_t SCORE_ROM_MESSAGES = 0x0456A0;       // 12 longs
constexpr uint32_t SCORE_ROM_MSG_PRICE_LEFT = 0x0456B4; // + 4 x coins still missing
constexpr uint32_t SCORE_ROM_MSG_PRICE_B_ONE = 0x0456A4;
constexpr uint32_t SCORE_ROM_MSG_STATE_1 = 0x0456C4;
constexpr uint32_t SCORE_ROM_MSG_BLINK = 0x0456C8;
constexpr uint32_t SCORE_ROM_MSG_BLINK_JOIN = 0x0456CC;
constexpr uint32_t SCORE_ROM_STAGE_DIGITS = 0x0455D8;
constexpr uint32_t SCORE_ROM_CREDIT_MAPS = 0x045886;
constexpr uint32_t SCORE_MAP_P1_LABEL = 0x084A82;
constexpr uint32_t SCORE_MAP_P2_LABEL = 0x084B60;
constexpr uint32_t SCORE_MAP_TOP_LABEL = 0x084B52;
constexpr uint32_t SCORE_MAP_JOIN = 0x084C0E;
constexpr uint32_t SCORE_MAP_INSERT_COIN = 0x084BE8;
constexpr uint32_t SCORE_MAP_COUNTDOWN = 0x084BF4;
constexpr uint32_t SCORE_PICTURE_MARK = 0x054B3E;
constexpr uint16_t SCORE_COIN_TWO_PRICES = 2;
constexpr uint32_t SCORE_ROM_COUNTDOWN_TABLE = 0x0458C4;

// Playfield places and attributes.
constexpr uint32_t SCORE_ROW_P1 = 0x610000;
constexpr uint32_t SCORE_ROW_P2 = 0x610034;
constexpr uint32_t SCORE_ROW_TOP = 0x61001C;
constexpr uint32_t SCORE_ROW_CLEAR_BYTES = 80;
constexpr uint32_t SCORE_CREDIT_LINE = 0x610D3C;
constexpr uint32_t SCORE_CREDIT_LINE_BYTES = 20;
constexpr uint32_t SCORE_COUNTDOWN_LINE = 0x610910;
constexpr uint32_t SCORE_COUNTDOWN_LINE_BYTES = 48;
constexpr uint32_t SCORE_ATTR_MESSAGE = 284;
constexpr uint32_t SCORE_ATTR_P1 = 286;
constexpr uint32_t SCORE_ATTR_P2 = 288;
constexpr uint32_t SCORE_ATTR_TOP = 292;

// Countdown: seconds of 60 frames, its HUD case and its tick sound.
constexpr uint32_t SCORE_FRAMES_PER_SECOND = 60;
constexpr uint32_t SCORE_COUNTDOWN_HUD_CASE = 10;
constexpr uint32_t SCORE_COUNTDOWN_SECONDS_MASK = 0x7FF;
constexpr uint32_t SCORE_COUNTDOWN_TICK = 135;

inline void score_flag(native_mem_t* fm, uint32_t rec, uint8_t bit, bool on) {
    const uint8_t f = static_cast<uint8_t>(get(fm, rec, SPR_FLAGS));
    set(fm, rec, SPR_FLAGS, on ? (f | bit) : (f & ~bit));
}
// Zeros over a line of the playfield; A0 ends past it.
inline void score_clear_line(native_mem_t* fm, native_regs_t* r, uint32_t from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) wr32(fm, from + i, 0);
    r->a[0] = from + bytes;
}
