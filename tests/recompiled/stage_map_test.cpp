// The stage map: unpacking the packed rows, the bordered expansion with the wall edges, and the
// drawing of rows and columns into text and pivot RAM.
#include "recompiled/boot_startup/gm_startup.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Source and destination are kept far enough apart that the largest map, 26 * 40 = 1040 bytes,
// cannot run from one into the other.
constexpr uint32_t SRC = 0x405000;
constexpr uint32_t MAP = 0x406000;

// Unpacking turns every 4-bit digit into a byte. The map is 36 wide: one edge row on top, 216
// words * 4 = 864 cells or 24 rows, and one edge row below, 936 bytes together.
TEST(StageMapUnpack, EdgeRowsAndPackedRows) {
    Machine m;
    // The source opens with eight bytes, of which the first two are copied to the map header. The
    // packed words start at offset 8.
    m.ram_bytes(SRC, {1, 2, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    for (uint32_t i = 0; i < 216; i++) m.ram16(SRC + 8 + 2 * i, 0x1234 + i);
    // An edge row is nine words, 18 bytes, and unpacks to 36 cells.
    for (uint32_t i = 0; i < 9; i++) {
        m.rom16(GS_EDGE_ROWS + 18 + 2 * i, 0xABCD); // edge row 1: the top
        m.rom16(GS_EDGE_ROWS + 36 + 2 * i, 0x5678); // edge row 2: the bottom
    }
    // The header's later bytes hold values unlike the source's, so copying more than two bytes
    // would show as a change.
    m.ram_bytes(GM_STAGE_MAP_HEADER, {0, 0, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
    m.regs.a[0] = 0xA0;
    m.regs.a[1] = 0xA1;
    m.regs.a[2] = 0xA2;
    ASSERT_EQ(m.call(Zq_001988, 0x001988, {L(MAP), L(SRC)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_STAGE_MAP_HEADER, 1));
    EXPECT_TRUE(m.ram8_is(GM_STAGE_MAP_HEADER + 1, 2));
    EXPECT_TRUE(m.ram8_is(MAP, 0xA));
    EXPECT_TRUE(m.ram8_is(MAP + 35, 0xD));
    EXPECT_TRUE(m.ram32_is(MAP + 36, 0x01020304));           // the first packed word 0x1234
    EXPECT_TRUE(m.ram32_is(MAP + 36 + 4 * 215, 0x0103000B)); // the last: 0x1234 + 215 = 0x130B
    // The bottom row starts at 36 + 864 = 900.
    EXPECT_TRUE(m.ram32_is(MAP + 900, 0x05060708));
    EXPECT_TRUE(m.ram8_is(MAP + 935, 0x08));
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2}));
    // Seven registers are saved, which accounts for the 28 stack bytes allowed below.
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2}));
    EXPECT_TRUE(m.changed_only({{MAP, 936}, {GM_STAGE_MAP_HEADER, 2}, {m.entry.a[7] - 28, 28}}));
}

TEST(StageMapUnpack, RowUnpackerLeavesItsRegisters) {
    Machine m;
    m.ram_words(SRC, {0xF00D, 0x0123});
    m.regs.a[2] = SRC;
    m.regs.a[1] = MAP;
    // The low word of D2 is the number of words less one, so 1 unpacks two words and the counter
    // ends at 0xFFFF. The upper half has to survive.
    m.regs.d[2] = 0x55550001;
    m.regs.d[3] = 0x77770000;
    ASSERT_EQ(m.call(Zq_0019E8, 0x0019E8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(MAP, 0x0F00000D));
    EXPECT_TRUE(m.ram32_is(MAP + 4, 0x00010203));
    EXPECT_TRUE(m.reg(A1, MAP + 8));
    EXPECT_TRUE(m.reg(A2, SRC + 4));
    EXPECT_TRUE(m.reg(D2, 0x5555FFFF));
    // D3 is left with the last packed word in its low half.
    EXPECT_TRUE(m.reg(D3, 0x77770123));
    EXPECT_TRUE(m.changed_only({{MAP, 8}}));
}

// Expansion looks each source byte up in one of two ROM tables and frames a row of 36 cells with
// two 0x01 bytes on either side, giving 40 bytes a row.
TEST(StageMapExpansion, BorderedRowsThroughEitherTable) {
    for (uint32_t second : {0u, 1u}) {
        SCOPED_TRACE(second ? "second table" : "first table");
        Machine m;
        m.rom16(GS_CELL_TABLE_SWITCH, second);
        for (uint32_t v = 0; v < 8; v++) m.rom8(GS_CELL_TABLE_A + v, 0x30 + v);
        for (uint32_t v = 0; v < 16; v++) m.rom8(GS_CELL_TABLE_B + v, 0x50 + v);
        // The remainder of 7 keeps the values inside both tables. Since 36 is not a multiple of 7,
        // the rows begin with different values, so a wrong row step shows.
        for (uint32_t i = 0; i < 26 * 36; i++) m.ram8(SRC + i, i % 7);
        ASSERT_EQ(m.call(Zq_001B58, 0x001B58, {L(MAP), L(SRC)}), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t base = second ? 0x50 : 0x30;
        // First, middle and last row. Row 13 starts at source byte 468, whose remainder is 6, so
        // its first cell is the table base plus 6.
        for (uint32_t row : {0u, 13u, 25u}) {
            EXPECT_TRUE(m.ram16_is(MAP + 40 * row, 0x0101));
            EXPECT_TRUE(m.ram16_is(MAP + 40 * row + 38, 0x0101));
            for (uint32_t c = 0; c < 36; c++)
                EXPECT_TRUE(m.ram8_is(MAP + 40 * row + 2 + c, base + (36 * row + c) % 7));
        }
        EXPECT_TRUE(m.changed_only({{MAP, 26 * 40}}));
    }
}

// A bordered map of cells 3 (neither wall nor open) inside the 0x01 borders, and the edge bytes
// 0x41 to 0x47 at 0x001C1D to 0x001C23.
void edge_map(Machine& m) {
    for (uint32_t row = 0; row < 26; row++) {
        m.ram16(MAP + 40 * row, 0x0101);
        for (uint32_t c = 0; c < 36; c++) m.ram8(MAP + 40 * row + 2 + c, 3);
        m.ram16(MAP + 40 * row + 38, 0x0101);
    }
    for (uint32_t i = 1; i <= 7; i++) m.rom8(GS_WALL_EDGES + i, 0x40 + i);
}
// Address of an inner cell. The 2 skips the left border, so the border byte beside column 0 lies
// one below cell(row, 0).
uint32_t cell(uint32_t row, uint32_t c) {
    return MAP + 40 * row + 2 + c;
}

// The edge byte's index is a sum: 4 for an open left neighbour, 2 for below-left, 1 for below.
// Left and below give 4 + 1 = 5 and so 0x45; a sum of 0 leaves the wall as it is.
TEST(StageMapEdges, WallTakesTheEdgeOfItsOpenNeighbours) {
    constexpr uint32_t O = 0, N = 3, KEEP = 9; // open, not open, a wall that stays
    struct Case {
        const char* name;
        uint32_t wall, left, below_left, below;
        uint32_t want;
    };
    const Case cases[] = {
        {"left open only", 9, O, N, N, 0x44},
        {"left and below open", 9, O, N, O, 0x45},
        {"left and below-left open", 9, O, O, N, 0x46},
        {"all three open: the byte after the listed ones", 9, O, O, O, 0x47},
        {"below open", 9, N, N, O, 0x41},
        {"below and below-left open", 9, N, O, O, 0x43},
        {"below-left open", 9, N, O, N, 0x42},
        {"nothing open", 9, N, N, N, KEEP},
        {"wall byte 2", 2, O, N, N, 0x44},
        {"byte 136 is a wall, 130 is open", 136, 130, N, N, 0x44},
        {"byte 8 is not a wall", 8, O, O, O, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        edge_map(m);
        m.ram8(cell(5, 10), c.wall);
        m.ram8(cell(5, 9), c.left);
        m.ram8(cell(6, 9), c.below_left);
        m.ram8(cell(6, 10), c.below);
        ASSERT_EQ(m.call(Zq_001BAA, 0x001BAA, {L(MAP)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(cell(5, 10), c.want));
        // The neighbours are read but not changed, even when they are walls or open cells
        // themselves.
        EXPECT_TRUE(m.changed_only({{cell(5, 10), 1}}));
    }
}

// Border bytes of 0x01 count as open. The bottom row has no row beneath it, and an open left
// neighbour alone gives index 6 there.
TEST(StageMapEdges, BordersBottomRowAndLeftNeighboursAfterTheirChange) {
    Machine m;
    edge_map(m);
    m.ram8(cell(4, 0), 9);  // left border open, below-left the next row's border: open
    m.ram8(cell(8, 20), 9); // a pair: the left one becomes an edge byte, a wall
    m.ram8(cell(8, 21), 9);
    m.ram8(cell(8, 19), 0);
    m.ram8(cell(25, 0), 9); // bottom row, left border open
    m.ram8(cell(25, 5), 9); // bottom row, left not open: stays
    m.ram8(cell(25, 7), 9); // bottom row, left open
    m.ram8(cell(25, 6), 0);
    ASSERT_EQ(m.call(Zq_001BAA, 0x001BAA, {L(MAP)}), 0);
    EXPECT_TRUE(m.ram8_is(cell(4, 0), 0x46));
    EXPECT_TRUE(m.ram8_is(cell(8, 20), 0x44));
    // Its left neighbour has already become 0x44 when this cell is judged, and an edge byte does
    // not count as open.
    EXPECT_TRUE(m.ram8_is(cell(8, 21), 9));
    EXPECT_TRUE(m.ram8_is(cell(25, 0), 0x46));
    EXPECT_TRUE(m.ram8_is(cell(25, 5), 9));
    EXPECT_TRUE(m.ram8_is(cell(25, 7), 0x46));
    EXPECT_TRUE(m.changed_only({{cell(4, 0), 1}, {cell(8, 20), 1}, {cell(25, 0), 1}, {cell(25, 7), 1}}));
}

TEST(StageMapExpansion, WholeStepExpandsThenEdges) {
    Machine m;
    // Source value 1 becomes the wall byte 9 and the others become 3, which is neither wall nor
    // open.
    for (uint32_t v = 0; v < 8; v++) m.rom8(GS_CELL_TABLE_A + v, v == 1 ? 9 : 3);
    for (uint32_t i = 1; i <= 7; i++) m.rom8(GS_WALL_EDGES + i, 0x40 + i);
    m.ram8(SRC + 36 * 3, 1); // a wall at the left border of row 3
    ASSERT_EQ(m.call(Zq_001B30, 0x001B30, {L(MAP), L(SRC)}), 0);
    EXPECT_TRUE(m.returned());
    // The border is open to the left and below-left, 4 + 2 = 6. This needs the borders in place,
    // so the expansion has to come before the edges.
    EXPECT_TRUE(m.ram8_is(cell(3, 0), 0x46));
    EXPECT_TRUE(m.ram8_is(cell(3, 1), 3));
    EXPECT_TRUE(m.changed_only({{MAP, 26 * 40}}));
}

// ROM for the drawing: tile words 0x100 + v, the wall pattern of byte 9, pivot patterns 5 and 7,
// and for map_draw_row 1 the pattern pointers of bytes 4 (0x030000) and 0 (0x030100, a 3 x 2
// tiling).
void draw_rom(Machine& m) {
    for (uint32_t v = 0; v < 16; v++) m.rom16(GS_TILE_WORDS + 2 * v, 0x100 + v);
    // The byte runs start at different values, so the first byte found in pivot RAM names the
    // pattern it came from.
    for (uint32_t b = 0; b < 32; b++) {
        m.rom8(GS_WALL_PATTERNS + 32 * 9 + b, 0x90 + b);
        m.rom8(GM_ROM_TILE_PATTERNS + 32 * 5 + b, 0x50 + b);
        m.rom8(GM_ROM_TILE_PATTERNS + 32 * 7 + b, 0x70 + b);
    }
    m.rom16(GS_PATTERN_OFFSET + 2 * 4, 4);
    m.rom16(GS_PATTERN_OFFSET + 0, 0);
    m.rom32(GM_ROM_PATTERN_POINTERS + 24 + 4, 0x030000);
    m.rom32(GM_ROM_PATTERN_POINTERS + 24 + 0, 0x030100);
    m.rom16(0x030000 + 4, 5);      // byte 4: the word at P + 2v - 4
    m.rom_bytes(0x030100, {3, 2}); // W 3, H 2
    // Six words for the 3 x 2 tiling, row by row. Only the first names pattern 7, so a wrong
    // position in the tiling is noticed.
    m.rom_words(0x030102, {7, 1, 1, 1, 1, 1});
    m.ram16(GM_MAP_DRAW_ROW, 1);
    // Byte 2 draws a text tile and nothing in pivot RAM, which makes it a neutral filling.
    for (uint32_t i = 0; i < 26 * 40; i++) m.ram8(MAP + i, 2);
}

TEST(StageMapDrawing, RowCellsOfEveryKind) {
    Machine m;
    draw_rom(m);
    m.ram_bytes(MAP + 40 * 2, {2, 9, 4, 0});
    // With the flag set the tile words rise by 0x600: 0x102 is drawn as 0x702.
    m.ram8(GS_TILE_BANK_FLAG, 1);
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
    ASSERT_EQ(m.call(Zq_001C24, 0x001C24, {W(1), W(0x43), W(2), L(MAP)}), 0); // y 0x43 wraps to 3
    EXPECT_TRUE(m.returned());
    // A text row is 128 bytes, 64 cells of a word, which is why the screen row wraps at 64.
    const uint32_t text = GM_TEXT_RAM + 128 * 3;
    EXPECT_TRUE(m.ram16_is(text, 0x702));
    EXPECT_TRUE(m.ram16_is(text + 2, 0x709));
    EXPECT_TRUE(m.ram16_is(text + 78, 0x702));
    // Pivot RAM goes by columns: 1024 bytes to a column and 32 to a cell, so columns 1, 2 and 3
    // lie at 1024, 2048 and 3072.
    const uint32_t pivot = GM_PIVOT_RAM + 32 * 3;
    EXPECT_TRUE(m.ram32_is(pivot + 1024, 0x90919293));
    EXPECT_TRUE(m.ram32_is(pivot + 2048, 0x50515253));
    // Byte 0 at map column 3, row 2 takes tiling position 3 % 3 = 0, 2 % 2 = 0, hence pattern 7.
    // Its last long starts at 0x70 + 28 = 0x8C.
    EXPECT_TRUE(m.ram32_is(pivot + 3072 + 28, 0x8C8D8E8F));
    EXPECT_TRUE(m.kept({D0, D7}));
    EXPECT_TRUE(m.changed_only(
        {{text, 80}, {pivot + 1024, 32}, {pivot + 2048, 32}, {pivot + 3072, 32}, {m.entry.a[7] - 56, 56}}));
}

TEST(StageMapDrawing, CountZeroDrawsAllRowsAndAllColumns) {
    {
        SCOPED_TRACE("26 rows");
        Machine m;
        draw_rom(m);
        ASSERT_EQ(m.call(Zq_001C24, 0x001C24, {W(0), W(0), W(0), L(MAP)}), 0);
        EXPECT_TRUE(m.ram16_is(GM_TEXT_RAM + 128 * 25 + 78, 0x102));
        // The last row adds 80 bytes, not 128, because 40 cells of the 64 are drawn.
        EXPECT_TRUE(m.changed_only({{GM_TEXT_RAM, 128 * 25 + 80}, {m.entry.a[7] - 56, 56}}));
    }
    {
        SCOPED_TRACE("40 columns from map row 0 on screen row 2");
        Machine m;
        draw_rom(m);
        // A wall in the very last map cell shows that the drawing reaches column 39 of row 25.
        m.ram8(MAP + 40 * 25 + 39, 9);
        ASSERT_EQ(m.call(Zq_001DFC, 0x001DFC, {W(0), W(0), W(0), L(MAP)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_TEXT_RAM + 0x100, 0x102));
        EXPECT_TRUE(m.ram16_is(GM_TEXT_RAM + 0x100 + 78 + 128 * 25, 0x109));
        // Screen row 2 shifts the text by 2 * 128 = 0x100 bytes and the pivot cells by 2 * 32 =
        // 0x40.
        const uint32_t pivot = GM_PIVOT_RAM + 0x40 + 1024 * 39 + 32 * 25;
        EXPECT_TRUE(m.ram32_is(pivot, 0x90919293));
        EXPECT_TRUE(
            m.changed_only({{GM_TEXT_RAM + 0x100, 128 * 25 + 80}, {pivot, 32}, {m.entry.a[7] - 56, 56}}));
    }
}

TEST(StageMapDrawing, FloorTilingWithoutWidthBails) {
    Machine m;
    draw_rom(m);
    // A width of 0 leaves no column position to work out within the tiling, so the routine answers
    // -1 once it meets a cell of byte 0.
    m.rom_bytes(0x030100, {0, 2});
    m.ram8(MAP + 40 * 2 + 5, 0);
    EXPECT_EQ(m.call(Zq_001C24, 0x001C24, {W(1), W(3), W(2), L(MAP)}), -1);
}

} // namespace
