// The object mover and its wall and floor tests: the ROM tables that drive them, the stop words of
// the deferred tests, and the record, box, row and column arithmetic every test shares. All of it
// is the game's signed 16-bit pixel arithmetic on the integer words of 16.16 positions.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

// ---- ROM tables ------------------------------------------------------------------------------------

// Word: number of tables - 1; then per table a long base, a word stride and a word count - 1.
constexpr uint32_t GM_MOVER_TABLE_LIST = 0x016614;
constexpr uint32_t GM_MOVER_TABLE_ROWS = 0x016616;
constexpr uint32_t GM_MOVER_TABLE_ROW_SIZE = 8;
// Eight bytes per move_box_index: signed words left, right, top, bottom (pixel offsets).
constexpr uint32_t GM_MOVER_BOX_TABLE = 0x01663E;
constexpr uint32_t GM_MOVER_BOX_SIZE = 8;
constexpr Field<int16_t> GM_MOVER_BOX_LEFT{0};
constexpr Field<int16_t> GM_MOVER_BOX_RIGHT{2};
constexpr Field<int16_t> GM_MOVER_BOX_TOP{4};
constexpr Field<int16_t> GM_MOVER_BOX_BOTTOM{6};
// One long per move_kind (signed index): the code of the kind.
constexpr uint32_t GM_MOVER_KIND_TABLE = GM_ROM_MOVER_JUMP_TABLE;
// Indexed by the low word of D5 (0xFFFF moving left, 0 otherwise): the left and the right test.
constexpr uint32_t GM_MOVER_DIRECTION_TABLE = 0x01515E;

// ---- Game RAM --------------------------------------------------------------------------------------

// Stopping integer positions stored by the deferred tests and applied by the mover's apply step.
constexpr uint32_t GM_MOVER_STOP_X = 0x408210;
constexpr uint32_t GM_MOVER_STOP_Y = 0x408212;
// Play statistics byte: vertical wraps of a player record during a game.
constexpr uint32_t GM_MOVER_WRAP_COUNT = 0x40EA77;

// ---- Record fields the mover reads -----------------------------------------------------------------

constexpr Field<uint8_t> GM_MOVER_BOX_INDEX{25}; // byte

// ---- Codes of the movement kinds and of the two edge tests -----------------------------------------

constexpr uint32_t GM_MOVER_KIND_BY_DIRECTION = 0x015134;
constexpr uint32_t GM_MOVER_KIND_LAND_AND_WALL = 0x015AD2;
constexpr uint32_t GM_MOVER_KIND_COLUMN_UNDO = 0x015ADC;
constexpr uint32_t GM_MOVER_KIND_COLUMN_AND_LEDGE = 0x015AE2;
constexpr uint32_t GM_MOVER_KIND_WALL_FACES = 0x015AEC;
constexpr uint32_t GM_MOVER_KIND_SCREEN = 0x015B12;
constexpr uint32_t GM_MOVER_KIND_WALL_AT_ONCE = 0x015B38;
constexpr uint32_t GM_MOVER_KIND_LAND_AND_SCREEN = 0x015B3E;
constexpr uint32_t GM_MOVER_LEFT_TEST = 0x015A0C;
constexpr uint32_t GM_MOVER_RIGHT_TEST = 0x01577A;

// ---- Screen and map limits in pixels ----------------------------------------------------------------

constexpr int32_t GM_MOVER_LEFT_LIMIT = 16;   // first pixel right of the left border
constexpr int32_t GM_MOVER_RIGHT_LIMIT = 303; // last pixel left of the right border
constexpr int32_t GM_MOVER_RIGHT_BORDER = 304;
constexpr int32_t GM_MOVER_TOP_LIMIT = 16;
constexpr int32_t GM_MOVER_BOTTOM_LIMIT = 212; // the screen clamp's stopping bottom edge
constexpr int32_t GM_MOVER_MAP_BOTTOM = 224;   // first pixel below the map
constexpr int32_t GM_MOVER_FIRST_COLUMN = 2;
constexpr int32_t GM_MOVER_LAST_COLUMN = 37;
constexpr int32_t GM_MOVER_FIRST_ROW = 2;
constexpr int32_t GM_MOVER_LAST_ROW = 27;
// The by-direction kind's own edges: the left test fires left of pixel 9.
constexpr int32_t GM_MOVER_DIRECTION_LEFT_EDGE = 9;

// Wrap positions (16.16): above -16 pixels moving up, or at 240 and below, a record moves by 256.
constexpr int32_t GM_MOVER_WRAP_TOP = -0x100000;
constexpr int32_t GM_MOVER_WRAP_BOTTOM = 0xF00000;
constexpr uint32_t GM_MOVER_WRAP_STEP = 0x1000000;

// The column test's answers: 0 all open, 1 one isolated solid cell, 2 one solid cell next to a
// solid cell outside the segment, 3 several solid cells, 4 all solid.
constexpr uint32_t GM_MOVER_COLUMN_OPEN = 0;
constexpr uint32_t GM_MOVER_COLUMN_ONE = 1;
constexpr uint32_t GM_MOVER_COLUMN_JOINED = 2;
constexpr uint32_t GM_MOVER_COLUMN_SEVERAL = 3;
constexpr uint32_t GM_MOVER_COLUMN_SOLID = 4;
// The first cell below stage_map row 0 and the first cell of row 25 (the last row but one).
constexpr uint32_t GM_MOVER_MAP_ROW1 = 0x40754C;
constexpr uint32_t GM_MOVER_MAP_ROW25 = 0x4078AC;

// The pass visits at most this many records: the registered tables hold 284, so a longer walk
// means a corrupt table list and the pass bails before touching anything.
constexpr uint32_t GM_MOVER_RECORD_LIMIT = 4096;

// ---- Arithmetic --------------------------------------------------------------------------------------

// A signed 16-bit result of the game's word arithmetic.
constexpr int32_t mover_w(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}
// ASR.W #3: pixel to 8-pixel row or column.
constexpr int32_t mover_cell8(int32_t pixel) {
    return mover_w(pixel) >> 3;
}
// The map cell of screen row r and column c: the offset 36r + c is a 16-bit word.
constexpr uint32_t mover_cell(int32_t row, int32_t column) {
    return GM_STAGE_MAP_ORIGIN +
           (static_cast<uint32_t>(row * static_cast<int32_t>(GM_STAGE_MAP_ROW_BYTES) + column) & 0xFFFFu);
}
// Cells of a range from first to last: a range that runs backwards wraps through 65,536.
constexpr uint32_t mover_span(int32_t first, int32_t last) {
    return (static_cast<uint32_t>(last - first) & 0xFFFFu) + 1;
}

// The record at A6 and its move box at A4, as every test reads them.
struct mover_view_t {
    uint32_t rec;
    int32_t x, px, y, py;     // 16.16 longs
    int32_t xi, pxi, yi, pyi; // their integer words
    int32_t left, right, top, bottom;
};
mover_view_t mover_view(native_mem_t* fm, const native_regs_t* r);

inline void mover_or_misc(native_mem_t* fm, uint32_t rec, uint8_t bits) {
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | bits);
}
inline void mover_or_status(native_mem_t* fm, uint32_t rec, uint8_t bits) {
    set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) | bits);
}
// A horizontal stop: the integer x word and the bits of the side.
inline void mover_stop_left(native_mem_t* fm, uint32_t rec, int32_t xi) {
    set(fm, rec, SPR_X_INT, static_cast<uint32_t>(xi));
    mover_or_misc(fm, rec, SPR_MISC_STOPPED_LEFT | SPR_MISC_STOPPED_H);
}
inline void mover_stop_right(native_mem_t* fm, uint32_t rec, int32_t xi) {
    set(fm, rec, SPR_X_INT, static_cast<uint32_t>(xi));
    mover_or_misc(fm, rec, SPR_MISC_STOPPED_RIGHT | SPR_MISC_STOPPED_H);
}

// The border stops of a horizontal move whose leading edge entered `column`: at the right or the
// left border the record is stopped there. True when the column lies between the borders.
bool mover_column_inside(native_mem_t* fm, const mover_view_t& v, int32_t column);

// The column test (0x016510, with `return_pc`) of the rows `top` to `bottom` of `column`, with the
// registers as it saves them: D5.w the row count, D6.w the direction word (0xFFFF moving left),
// D7 the x long swapped over the column, A0 the top cell. Returns the rating the test leaves on the
// stack, or -1 when it bails.
int32_t mover_rate_column(native_mem_t* fm, native_regs_t* r, const mover_view_t& v, bool left,
                          int32_t column, int32_t top, int32_t bottom, uint32_t return_pc);

// Row and column clamps of the box.
inline int32_t mover_top_row(const mover_view_t& v) {
    const int32_t t = mover_w(v.yi + v.top);
    if (t < GM_MOVER_TOP_LIMIT) return GM_MOVER_FIRST_ROW;
    if (t < GM_MOVER_MAP_BOTTOM) return t >> 3;
    return GM_MOVER_LAST_ROW;
}
inline int32_t mover_bottom_row(const mover_view_t& v) {
    const int32_t b = mover_cell8(v.yi + v.bottom + 2);
    if (b < GM_MOVER_FIRST_ROW) return GM_MOVER_FIRST_ROW;
    if (b > GM_MOVER_LAST_ROW) return GM_MOVER_LAST_ROW;
    return b;
}
inline int32_t mover_left_column(const mover_view_t& v) {
    const int32_t c = mover_cell8(v.xi + v.left);
    return c < GM_MOVER_FIRST_COLUMN ? GM_MOVER_FIRST_COLUMN : c;
}
inline int32_t mover_right_column(const mover_view_t& v) {
    const int32_t c = mover_cell8(v.xi + v.right);
    return c > GM_MOVER_LAST_COLUMN ? GM_MOVER_LAST_COLUMN : c;
}

// The floor row a downward move reaches, and the row of the previous position: a bottom edge
// resting at 8r - 3 is in row r for the first and row r - 1 for the second.
inline int32_t mover_floor_row(const mover_view_t& v) {
    return mover_cell8(v.yi + v.bottom + 3);
}
inline int32_t mover_prev_floor_row(const mover_view_t& v) {
    return mover_cell8(v.pyi + v.bottom + 2);
}

// The columns the landing tests scan: false when there are none.
bool mover_landing_columns(const mover_view_t& v, int32_t* first, int32_t* last);

// The first solid cell of a column from row `top` down to row `bottom` (a backward range reads on
// through the address space, as the game does, at most 65,536 cells). True when there is one.
bool mover_solid_down(native_mem_t* fm, int32_t column, int32_t top, int32_t bottom);
// The first cell of a column range whose cell is solid while the cell `beside` bytes away is open
// (a face of a wall), scanned downward like mover_solid_down. True when found.
bool mover_face_down(native_mem_t* fm, int32_t column, int32_t top, int32_t bottom, int32_t beside);

// The landing test that kinds 0x015AD2 and 0x015B3E call first (the caller has pushed its return
// address): a record whose box reaches into a new row with a solid cell under it stands on it, its
// bottom edge at 8r - 3. It runs whatever the direction, so a record resting there lands again in
// every frame: the previous position's row is taken with +2 and the new one with +3.
int32_t mover_landing_test(native_mem_t* fm, native_regs_t* r);
