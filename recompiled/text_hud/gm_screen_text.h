// Screen cells, glyphs, digit cells, tile blocks and line RAM as the game's drawing routines and
// line-RAM services address them.
#pragma once

#include "recompiled/zq_field.h"

#include <cstdint>

// The 32-byte pattern of screen cell (column x, row y) in pivot RAM, and its attribute word in text
// RAM; both wrap the cell coordinates as the game's address arithmetic does.
constexpr uint32_t GM_PIVOT_CELL_STRIDE_X = 1024;
constexpr uint32_t GM_PIVOT_CELL_SIZE = 32;
constexpr uint32_t GM_TEXT_ROW_STRIDE = 128;
constexpr uint32_t gm_pivot_cell(uint32_t x, uint32_t y) {
    return 0x630000 + GM_PIVOT_CELL_STRIDE_X * (x & 0x3F) + GM_PIVOT_CELL_SIZE * (y & 0x1F);
}
constexpr uint32_t gm_text_cell(uint32_t x, uint32_t y) {
    return 0x61C000 + GM_TEXT_ROW_STRIDE * (y & 0x3F) + 2 * (x & 0x3F);
}

// Text printer: glyph patterns by character code, and its list bytes.
constexpr uint8_t GM_TEXT_LIST_END = 255;
constexpr uint8_t GM_TEXT_STRING_END = 0;
constexpr uint8_t GM_TEXT_NEW_LINE = 10;
constexpr uint32_t GM_TEXT_ATTRIBUTE_SHIFT = 9;

// Tile blocks: tile patterns by tile number; the start column of the block being drawn.
constexpr uint32_t GM_TILE_BLOCK_COLUMN = 0x4074FC;
constexpr Field<uint32_t> TILE_ENTRY_BLOCK{0};
constexpr Field<uint16_t> TILE_ENTRY_ATTRIBUTE{4};
constexpr Field<uint16_t> TILE_ENTRY_COLUMN{6};
constexpr Field<uint16_t> TILE_ENTRY_ROW{8};
constexpr uint32_t TILE_ENTRY_SIZE = 10;

// Digit cells: the powers of ten, descending to 1 at GM_ROM_POWERS_ONE, then a 0 long; the blank
// digit's image; the four digit sets (ten image longs each).
constexpr uint32_t GM_ROM_POWERS_ONE = 0x006362;
constexpr uint32_t GM_DIGITS_HUD = 0x00620C;
constexpr uint32_t GM_DIGITS_SMALL = 0x006234;
constexpr uint32_t GM_DIGITS_PANEL = 0x00625C;
constexpr uint32_t GM_DIGITS_ROUND = 0x006284;
// HUD cases 0-4 and 5-6: ROM longs holding their cell lists.
constexpr uint32_t GM_ROM_HUD_SCORE_LISTS = 0x0060CA;
constexpr uint32_t GM_ROM_HUD_PAIR_LISTS = 0x00610C;
constexpr uint32_t GM_HUD_CASE_LAST = 10;

// Line RAM: the fill service's sections and their OR words, the address service's area and its
// base offsets, the line-RAM program list.
constexpr uint32_t GM_LINE_FILL_BASE = 0x6201C0;
constexpr uint32_t GM_LINE_FILL_UNFLIPPED_BACK = 0x182;
constexpr uint32_t GM_LINE_SECTION_STRIDE = 512;
constexpr uint32_t GM_LINE_ADDRESS_AREA = 0x624000;
constexpr uint32_t GM_ROM_LINE_BASE_UNFLIPPED = 0x0EE1D0;
constexpr uint32_t GM_ROM_LINE_BASE_FLIPPED = 0x0EE1D2;
constexpr uint32_t GM_ROM_LINE_PROGRAM = 0x0EE37A;
constexpr uint32_t GM_LINE_PROGRAM_SPAN = 224;      // words per span
constexpr uint32_t GM_LINE_PROGRAM_MIRROR = 2048;   // the second span, bytes on
constexpr uint32_t GM_LINE_PROGRAM_MARK = 0x626000; // gets 0x0800 after the program
constexpr uint32_t GM_LINE_PROGRAM_MARK_FLIPPED = 0x6261C2;

// Layer and area clears.
constexpr uint32_t GM_ROM_LAYER_ADDRESSES = 0x0EEAC4;
constexpr uint32_t GM_LAYER_CLEAR_LONGS = 2048;
constexpr uint32_t GM_ROM_AREA_WIDTHS = 0x0EF0C0;
constexpr uint32_t GM_ROM_AREA_HEIGHTS = 0x0EF0C8;
constexpr uint32_t GM_ROM_AREA_STARTS = 0x0EF0D0;

// A list the game walks to its terminator is never near this long; a longer walk means corrupt
// data, and the routine bails rather than run on.
constexpr int GM_DRAW_LIST_LIMIT = 16384;
