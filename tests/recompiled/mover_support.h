// Builders shared by the object mover and wall test tables: an open stage map with solid cells
// placed by screen row and column, a moved record with its previous position, and move boxes in
// the ROM box table.
#pragma once

#include "recompiled/mover_walls/gm_mover.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace moverfix {

using recfix::Machine;

// An enemy record, far from the stack and the map.
constexpr uint32_t REC = 0x404148;
// Box 3: left -8, right 7, top -16, bottom -1 (a 16 x 16 box whose anchor is its bottom middle),
// so a sign slip in any offset shows.
constexpr uint32_t BOX_INDEX = 3;
constexpr uint32_t BOX = GM_MOVER_BOX_TABLE + GM_MOVER_BOX_SIZE * BOX_INDEX;
constexpr int32_t BOX_L = -8, BOX_R = 7, BOX_T = -16, BOX_B = -1;

// A 16.16 position from whole pixels, with an optional fraction.
constexpr uint32_t px(int32_t pixels, uint32_t frac = 0) {
    return (static_cast<uint32_t>(pixels) << 16) | frac;
}

inline void box(Machine& m, uint32_t at, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    m.rom16(field_addr(at, GM_MOVER_BOX_LEFT), static_cast<uint32_t>(left));
    m.rom16(field_addr(at, GM_MOVER_BOX_RIGHT), static_cast<uint32_t>(right));
    m.rom16(field_addr(at, GM_MOVER_BOX_TOP), static_cast<uint32_t>(top));
    m.rom16(field_addr(at, GM_MOVER_BOX_BOTTOM), static_cast<uint32_t>(bottom));
}

// Every stage_map cell open; the RAM around it stays zero, that is solid.
inline void open_map(Machine& m) {
    for (uint32_t i = 0; i < GM_STAGE_MAP_ROWS * GM_STAGE_MAP_ROW_BYTES; i++) m.ram8(GM_STAGE_MAP + i, 1);
}
using cell_t = std::pair<int32_t, int32_t>; // screen row, column
inline void solid(Machine& m, std::initializer_list<cell_t> cells) {
    for (const cell_t& c : cells) m.ram8(mover_cell(c.first, c.second), 0);
}

// The record's position longs: x, y and the previous x, y.
inline void place(Machine& m, uint32_t rec, uint32_t x, uint32_t prev_x, uint32_t y, uint32_t prev_y) {
    m.ram32(field_addr(rec, SPR_X), x);
    m.ram32(field_addr(rec, ACT_TARGET_POS_X), prev_x);
    m.ram32(field_addr(rec, SPR_Y), y);
    m.ram32(field_addr(rec, ACT_TARGET_POS_Y), prev_y);
}

// Distinct values in every register but A5 and A7, the record in A6 and the box in A4, as the
// mover hands them to a test.
inline void seed(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 5; i++) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
    m.regs.a[4] = BOX;
    m.regs.a[6] = REC;
}

// A standard machine for one test of a record: open map, box 3, the record placed, registers seeded.
inline void setup(Machine& m, uint32_t x, uint32_t prev_x, uint32_t y, uint32_t prev_y) {
    open_map(m);
    box(m, BOX, BOX_L, BOX_R, BOX_T, BOX_B);
    place(m, REC, x, prev_x, y, prev_y);
    seed(m);
}

} // namespace moverfix
