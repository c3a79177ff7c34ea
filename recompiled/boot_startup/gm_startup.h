// Game start-up, the credit and join watches, the scene screen set-ups and the stage map: the
// variables and ROM tables these routines use beyond the shared map.
#pragma once

#include "recompiled/zq.h"

// ---- Work RAM ----------------------------------------------------------------------------------------
constexpr uint32_t GS_START_STAGE = 0x404D49;    // byte: set to 2 by the start-up step
constexpr uint32_t GS_DISPLAY_SWITCH = 0x404D4A; // byte: nonzero asks for the conditional display set-up
constexpr uint32_t GS_CREDITS_SEEN = 0x404D88;   // word: credits as the credits watch last saw them
constexpr uint32_t GS_DISPLAY_MODE = 0x404D98;   // byte: set to 1 with the conditional display set-up
constexpr uint32_t GS_TILE_BANK_FLAG = 0x4080FF; // byte: bit 0 moves the map's text tiles by 0x600
// The two special objects that count the credit blink.
constexpr uint32_t GS_BLINK_OBJECT_A = GM_SPECIAL_POOL + 4 * OBJECT_SIZE + 56;
constexpr uint32_t GS_BLINK_OBJECT_B = GM_SPECIAL_POOL + 12 * OBJECT_SIZE + 56;
constexpr uint32_t GS_CREDIT_BLINK_FRAMES = 120;
constexpr uint32_t GS_BLINK_OBJECT_TIME = 1260;

// ---- Game ROM ----------------------------------------------------------------------------------------
constexpr uint32_t GS_INPUT_CHANNEL_BYTES = 80;
constexpr uint32_t GS_PANEL_KEEP = 0x00D51C;        // byte per panel-state high byte: 0 clears it
constexpr uint32_t GS_EDGE_ROWS = 0x001A10;         // 18 bytes per edge row
constexpr uint32_t GS_CELL_TABLE_SWITCH = 0x001B98; // word: nonzero selects the second table
constexpr uint32_t GS_CELL_TABLE_A = 0x001B9A;
constexpr uint32_t GS_CELL_TABLE_B = 0x001BA2;
constexpr uint32_t GS_WALL_EDGES = 0x001C1C;     // edge bytes at +1 to +7
constexpr uint32_t GS_TILE_WORDS = 0x001D62;     // word per map cell byte
constexpr uint32_t GS_PATTERN_OFFSET = 0x001D4E; // signed word per cell byte 0 to 8
constexpr uint32_t GS_WALL_PATTERNS = 0x001C5C;
constexpr uint32_t GS_DISPLAY_LIST = 0x003838; // 8-byte entries, a zero sprite word ends it
constexpr uint32_t GS_COPY_LIST = 0x003896;    // (source, destination) pairs, a zero source ends it

// ---- Map geometry ------------------------------------------------------------------------------------
constexpr uint32_t GS_MAP_ROWS = 26;
constexpr uint32_t GS_MAP_COLUMNS = 36;
constexpr uint32_t GS_BORDERED_COLUMNS = 40;
constexpr uint32_t GS_TEXT_CELL_ROW = 128;
constexpr uint32_t GS_PIVOT_CELL = 32;
constexpr uint32_t GS_PIVOT_COLUMN = 1024;

// The line-RAM row word of the screen orientation.
inline uint32_t gs_row_word(native_mem_t* fm) {
    return rd16(fm, GM_ROM_FLIP_ROW_WORD + static_cast<uint32_t>(2 * rd16s(fm, GM_SCREEN_FLIP)));
}

// The game's video initialisation, called with `setup_return`: the two line-RAM sections, the eight
// line-RAM blocks, the line-RAM program, section 0x200, the pivot clear, the scroll clear, the
// playfield clears and last `palette_copy`, whose result is returned (a bail of any step is passed
// on). With `loop_registers` D1-D3 are left as the block loop's last pass has them.
int32_t gs_video_setup(native_mem_t* fm, native_regs_t* r, uint32_t setup_return, bool loop_registers,
                       native_routine_fn palette_copy);

// Map cell classes of the edge rules.
inline bool gs_wall(uint32_t c) {
    return c == 2 || static_cast<int8_t>(c - 9) >= 0;
}
inline bool gs_open(uint32_t n) {
    return static_cast<int8_t>(n - 2) < 0;
}

// The stage map row unpack loop: D2 + 1 words from A2, each as four nibble bytes (highest first)
// from A1. Leaves A1 and A2 past the data, D2's low word 0xFFFF and D3's low word the last word.
inline void gs_unpack_words(native_mem_t* fm, native_regs_t* r) {
    for (;;) {
        const uint32_t w = rd16(fm, r->a[2]);
        r->a[2] += 2;
        zq_set_low16(&r->d[3], w);
        for (int s = 12; s >= 0; s -= 4) wr8(fm, r->a[1]++, (w >> s) & 0xF);
        if (!zq_dbf(&r->d[2])) break;
    }
}

// Expansion of a 26 x 36 map into 26 bordered rows of 40: the word 0x0101, the 36 cells through
// the translation table, the word 0x0101.
inline void gs_expand_map(native_mem_t* fm, uint32_t dst, uint32_t src) {
    const uint32_t table = rd16(fm, GS_CELL_TABLE_SWITCH) != 0 ? GS_CELL_TABLE_B : GS_CELL_TABLE_A;
    for (uint32_t row = 0; row < GS_MAP_ROWS; row++) {
        const uint32_t to = dst + GS_BORDERED_COLUMNS * row, from = src + GS_MAP_COLUMNS * row;
        wr16(fm, to, 0x0101);
        for (uint32_t c = 0; c < GS_MAP_COLUMNS; c++) wr8(fm, to + 2 + c, rd8(fm, table + rd8(fm, from + c)));
        wr16(fm, to + 2 + GS_MAP_COLUMNS, 0x0101);
    }
}

// Wall edges of a bordered map, in place, left to right and top to bottom: a wall takes the edge
// byte of its open left, below-left and below neighbours.
inline void gs_wall_edges(native_mem_t* fm, uint32_t map) {
    for (uint32_t row = 0; row < GS_MAP_ROWS; row++)
        for (uint32_t c = 0; c < GS_MAP_COLUMNS; c++) {
            const uint32_t at = map + GS_BORDERED_COLUMNS * row + 2 + c;
            if (!gs_wall(rd8(fm, at))) continue;
            const bool l = gs_open(rd8(fm, at - 1));
            if (row == GS_MAP_ROWS - 1) {
                if (l) wr8(fm, at, rd8(fm, GS_WALL_EDGES + 6));
                continue;
            }
            const bool bl = gs_open(rd8(fm, at + 39)), b = gs_open(rd8(fm, at + 40));
            uint32_t edge = 0;
            if (l)
                edge = 4 + (bl ? 2 : 0) + (b ? 1 : 0); // 0x001C20 to 0x001C23
            else if (b)
                edge = bl ? 3 : 1;
            else if (bl)
                edge = 2;
            if (edge != 0) wr8(fm, at, rd8(fm, GS_WALL_EDGES + edge));
        }
}

// One bordered-map byte v drawn: its tile word into text RAM and its pattern into the pivot cell
// (none for v = 2). Floor bytes 0 and 1 take a pattern of a W x H tiling picked by column k and
// map row j; false, with nothing drawn to pivot RAM, when the ROM gives that tiling no width or
// height.
inline bool gs_draw_cell(native_mem_t* fm, uint32_t v, uint32_t k, uint32_t j, uint32_t text,
                         uint32_t pivot) {
    uint32_t tile = rd16(fm, GS_TILE_WORDS + 2 * v);
    if (rd8(fm, GS_TILE_BANK_FLAG) & 1) tile += 0x600;
    wr16(fm, text, tile);
    if (v == 2) return true;
    uint32_t pattern;
    if (v >= 9) {
        pattern = GS_WALL_PATTERNS + GS_PIVOT_CELL * v;
    } else {
        const uint32_t p = rd32(fm, GM_ROM_PATTERN_POINTERS + 24 * rd16(fm, GM_MAP_DRAW_ROW) +
                                        static_cast<uint32_t>(rd16s(fm, GS_PATTERN_OFFSET + 2 * v)));
        uint32_t n;
        if (v >= 3) {
            n = rd16(fm, p + 2 * v - 4);
        } else {
            const uint32_t w = rd8(fm, p), h = rd8(fm, p + 1);
            if (w == 0 || h == 0) return false;
            n = rd16(fm, p + 2 + 2 * ((k % w) + w * (j % h)));
        }
        pattern = GM_ROM_TILE_PATTERNS + GS_PIVOT_CELL * n;
    }
    for (uint32_t b = 0; b < GS_PIVOT_CELL; b += 4) wr32(fm, pivot + b, rd32(fm, pattern + b));
    return true;
}
