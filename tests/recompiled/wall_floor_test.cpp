// Wall and floor tests of the object mover on a small stage map: the column rating, the
// horizontal stops at walls and wall faces, the ceiling and floor stops, and the two movement
// kinds made of map tests with their landing tests.
#include "mover_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace recfix;
using namespace moverfix;

namespace {

constexpr uint8_t MISC0 = 0x50;   // high nibble belongs to the record's owner and must survive
constexpr uint8_t STATUS0 = 0x80; // the script-end bit likewise
constexpr uint32_t STOP0 = 0x7777;

// One move of the record on an open map with some solid cells, and what it must leave.
struct Move {
    const char* name;
    uint32_t x, prev_x, y, prev_y;
    std::vector<cell_t> cells;
    uint32_t want_x, want_y;
    uint8_t misc, status;
};

// A box of the row's own in place of the standard one.
struct Box {
    int32_t left, right, top, bottom;
};
constexpr Box STANDARD{BOX_L, BOX_R, BOX_T, BOX_B};

std::unique_ptr<Machine> run_move(const Move& c, native_routine_fn fn, uint32_t entry, Box b = STANDARD) {
    auto m = std::make_unique<Machine>();
    setup(*m, c.x, c.prev_x, c.y, c.prev_y);
    box(*m, BOX, b.left, b.right, b.top, b.bottom);
    for (const cell_t& s : c.cells) solid(*m, {s});
    m->ram8(field_addr(REC, SPR_MISC), MISC0);
    m->ram8(field_addr(REC, SPR_STATUS), STATUS0);
    m->ram16(GM_MOVER_STOP_X, STOP0);
    m->ram16(GM_MOVER_STOP_Y, STOP0);
    EXPECT_EQ(m->call(fn, entry), 0);
    EXPECT_TRUE(m->returned());
    EXPECT_TRUE(m->ram32_is(field_addr(REC, SPR_X), c.want_x));
    EXPECT_TRUE(m->ram32_is(field_addr(REC, SPR_Y), c.want_y));
    EXPECT_TRUE(m->ram8_is(field_addr(REC, SPR_MISC), c.misc));
    EXPECT_TRUE(m->ram8_is(field_addr(REC, SPR_STATUS), c.status));
    return m;
}

// The bytes a test of the record may change: misc, status, the position longs and the stack.
std::vector<ram_range_t> record_and_stack(const Machine& m, uint32_t stack_bytes) {
    return {{field_addr(REC, SPR_MISC), 2},
            {field_addr(REC, SPR_X), 8},
            {m.entry.a[7] - stack_bytes, stack_bytes}};
}

// ---- Column rating -----------------------------------------------------------------------------------

TEST(ColumnRating, CountsSolidCellsAndJoinsSingleOnes) {
    struct Case {
        const char* name;
        int32_t row, n;
        std::vector<cell_t> cells;
        uint32_t rating;
    };
    const Case cases[] = {
        {"a one-cell segment that is solid is all solid", 10, 0, {{10, 20}}, 4},
        {"all open", 10, 3, {{9, 20}, {14, 20}}, 0},
        {"two solid cells", 10, 3, {{11, 20}, {13, 20}}, 3},
        {"every cell solid", 10, 2, {{10, 20}, {11, 20}, {12, 20}}, 4},
        {"an isolated cell", 10, 3, {{11, 20}}, 1},
        {"a cell joined to one below the segment", 10, 3, {{11, 20}, {14, 20}}, 2},
        {"the first cell joined to one above", 10, 3, {{10, 20}, {9, 20}}, 2},
        {"the first cell with an open one above", 10, 3, {{10, 20}, {8, 20}}, 1},
        // Row 1 is outside the map and zero (solid), but it is not read from the map's top row.
        {"the first cell in the map's top row", 2, 3, {{2, 20}}, 1},
        // The same below the map's last row but one.
        {"a segment reaching the map's last row", 24, 3, {{25, 20}}, 1},
        {"a segment ending just above it", 23, 3, {{24, 20}, {27, 20}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        open_map(m);
        for (const cell_t& s : c.cells) solid(m, {s});
        seed(m);
        ASSERT_EQ(m.call(Zq_016510, 0x016510, {W(static_cast<uint32_t>(c.n)), L(mover_cell(c.row, 20))}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] + 4, c.rating));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] + 6, mover_cell(c.row, 20)));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.saved_below({D0, D5, D6, D7, A0, A1, A2, A3}));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}, {m.entry.a[7] + 4, 2}}));
    }
}

// ---- Horizontal move undone at walls -------------------------------------------------------------------

TEST(ColumnUndo, EdgesClampAndWalledColumnsUndoTheMove) {
    // Fractions tell a stop (integer word only) from an undo (the whole previous long).
    struct Case {
        Move move;
        bool rated;
        int32_t top_row, n;
        uint32_t rating;
    };
    const uint32_t X = px(153, 0x4000), PX = px(152, 0xC000), Y = px(100);
    const Case cases[] = {
        {{"no move", X, X, Y, Y, {{11, 20}, {12, 20}}, X, Y, MISC0, STATUS0}, false, 0, 0, 0},
        {{"right border", px(297, 0x4000), px(296), Y, Y, {}, px(296, 0x4000), Y, 0x56, STATUS0},
         false,
         0,
         0,
         0},
        {{"left border", px(23, 0x4000), px(24), Y, Y, {}, px(24, 0x4000), Y, 0x5A, STATUS0}, false, 0, 0, 0},
        // The edge clamps look at the column only, not at the direction.
        {{"a right move left of the border",
          px(0, 0x4000),
          px(-1, 0xC000),
          Y,
          Y,
          {},
          px(24, 0x4000),
          Y,
          0x5A,
          STATUS0},
         false,
         0,
         0,
         0},
        {{"an isolated cell lets it pass", X, PX, Y, Y, {{11, 20}}, X, Y, MISC0, STATUS0}, true, 10, 2, 1},
        {{"two solid cells", X, PX, Y, Y, {{11, 20}, {12, 20}}, PX, Y, MISC0, STATUS0}, true, 10, 2, 3},
        {{"a cell joined below", X, PX, Y, Y, {{11, 20}, {13, 20}}, PX, Y, MISC0, STATUS0}, true, 10, 2, 2},
        {{"moving left into a wall",
          px(167, 0x4000),
          px(168, 0xC000),
          Y,
          Y,
          {{10, 19}, {11, 19}},
          px(168, 0xC000),
          Y,
          MISC0,
          STATUS0},
         true,
         10,
         2,
         3},
        {{"top row clamped to 2", X, PX, px(30), px(30), {{2, 20}, {3, 20}}, PX, px(30), MISC0, STATUS0},
         true,
         2,
         1,
         4},
        {{"bottom row clamped to 27", X, PX, px(239), px(239), {{27, 20}}, PX, px(239), MISC0, STATUS0},
         true,
         27,
         0,
         4},
        {{"box top below row 27", X, PX, px(240), px(240), {{27, 20}}, X, px(240), MISC0, STATUS0},
         false,
         0,
         0,
         0},
        {{"box bottom above row 3", X, PX, px(24), px(24), {{2, 20}}, X, px(24), MISC0, STATUS0},
         false,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.name);
        auto m = run_move(c.move, Zq_015C7A, 0x015C7A);
        const uint32_t e = m->entry.a[7];
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->saved_below({D4, D5, D6, D7, A0}));
        EXPECT_TRUE(m->changed_only(record_and_stack(*m, c.rated ? 62 : 20)));
        if (!c.rated) continue;
        // The column test's arguments, its answer in the argument word, its return address and
        // the registers it saved as this test had set them.
        const bool left = c.move.x < c.move.prev_x;
        const int32_t column = left ? 19 : 20;
        const uint32_t cell = mover_cell(c.top_row, column);
        EXPECT_TRUE(m->ram32_is(e - 24, cell));
        EXPECT_TRUE(m->ram16_is(e - 26, c.rating));
        EXPECT_TRUE(m->ram32_is(e - 30, 0x015CEC));
        EXPECT_TRUE(m->ram32_is(e - 62, m->entry.d[0]));
        EXPECT_TRUE(m->ram32_is(e - 58, (m->entry.d[5] & 0xFFFF0000) | static_cast<uint32_t>(c.n)));
        EXPECT_TRUE(m->ram32_is(e - 54, (m->entry.d[6] & 0xFFFF0000) | (left ? 0xFFFF : 0)));
        EXPECT_TRUE(m->ram32_is(e - 50, (c.move.x << 16) | static_cast<uint32_t>(column)));
        EXPECT_TRUE(m->ram32_is(e - 46, cell));
        EXPECT_TRUE(m->ram32_is(e - 42, m->entry.a[1]));
    }
}

// ---- Horizontal wall stop applied at once ----------------------------------------------------------------

TEST(WallStop, StopsAtTheSideOfTheFirstSolidCellOfANewColumn) {
    const uint32_t Y = px(100); // rows 10 to 12
    const Move cases[] = {
        {"no move", px(167), px(167), Y, Y, {{12, 19}}, px(167), Y, MISC0, STATUS0},
        {"left within its column", px(165), px(166), Y, Y, {{10, 19}, {11, 19}}, px(165), Y, MISC0, STATUS0},
        {"left border", px(23, 0x8000), px(24), Y, Y, {}, px(24, 0x8000), Y, 0x5A, STATUS0},
        {"left into a wall", px(167), px(168), Y, Y, {{12, 19}}, px(168), Y, 0x5A, STATUS0},
        {"left past cells above and below the box",
         px(167),
         px(168),
         Y,
         Y,
         {{9, 19}, {13, 19}},
         px(167),
         Y,
         MISC0,
         STATUS0},
        {"right border", px(297), px(296), Y, Y, {}, px(296), Y, 0x56, STATUS0},
        {"right into a wall", px(153), px(152), Y, Y, {{10, 20}}, px(152), Y, 0x56, STATUS0},
        // The scan's bottom row is taken 2 pixels below the box: 103 - 1 + 2 is in row 13.
        {"the bottom row reaches below the box",
         px(167),
         px(168),
         px(103),
         px(103),
         {{13, 19}},
         px(168),
         px(103),
         0x5A,
         STATUS0},
    };
    for (const Move& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = run_move(c, Zq_0163C6, 0x0163C6);
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->saved_below({D4, D5, D6, D7, A0}));
        EXPECT_TRUE(m->changed_only(record_and_stack(*m, 20)));
    }
}

TEST(WallStop, ABackwardRowRangeReadsOnBelowTheMap) {
    // A box whose bottom offset lies above its top: rows 27 down to 24 wrap, so the scan reads the
    // open cell of row 27 and then the zero byte after the map, and stops there.
    const uint32_t Y = px(230);
    const Move c{"backward rows", px(153), px(152), Y, Y, {}, px(152), Y, 0x56, STATUS0};
    auto m = run_move(c, Zq_0163C6, 0x0163C6, {BOX_L, BOX_R, 0, -40});
    EXPECT_TRUE(m->changed_only(record_and_stack(*m, 20)));
}

// ---- Horizontal stop at wall faces, deferred
// ----------------------------------------------------------------

TEST(WallFaceStop, StoresTheStopForTheApplyStep) {
    struct Case {
        Move move;
        uint32_t stop_x;
    };
    const uint32_t Y = px(100);
    const Case cases[] = {
        {{"no move", px(167), px(167), Y, Y, {{11, 19}}, px(167), Y, MISC0, STATUS0}, STOP0},
        {{"left within its column", px(165), px(166), Y, Y, {{11, 19}}, px(165), Y, MISC0, STATUS0}, STOP0},
        {{"left border", px(23), px(24), Y, Y, {}, px(23), Y, 0x5A, STATUS0}, 24},
        {{"left into a wall face", px(167), px(168), Y, Y, {{11, 19}}, px(167), Y, 0x5A, STATUS0}, 168},
        {{"left: a solid cell with a solid one beside is no face",
          px(167),
          px(168),
          Y,
          Y,
          {{11, 19}, {11, 20}},
          px(167),
          Y,
          MISC0,
          STATUS0},
         STOP0},
        // Column 37 has no map column beside it: any solid cell holds the left edge at pixel 304.
        {{"left into column 37 from beyond the border",
          px(311),
          px(312),
          Y,
          Y,
          {{11, 37}, {11, 38}},
          px(311),
          Y,
          0x5A,
          STATUS0},
         312},
        {{"right border", px(297), px(296), Y, Y, {}, px(297), Y, 0x56, STATUS0}, 296},
        {{"right into a wall face", px(153), px(152), Y, Y, {{12, 20}}, px(153), Y, 0x56, STATUS0}, 152},
        {{"right: no face", px(153), px(152), Y, Y, {{12, 20}, {12, 19}}, px(153), Y, MISC0, STATUS0}, STOP0},
        {{"right into column 2 from the border",
          px(9),
          px(8),
          Y,
          Y,
          {{10, 2}, {10, 1}},
          px(9),
          Y,
          0x56,
          STATUS0},
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.name);
        auto m = run_move(c.move, Zq_015FD4, 0x015FD4);
        EXPECT_TRUE(m->ram16_is(GM_MOVER_STOP_X, c.stop_x));
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->saved_below({D4, D5, D6, D7, A0}));
        EXPECT_TRUE(m->changed_only(
            {{field_addr(REC, SPR_MISC), 1}, {GM_MOVER_STOP_X, 2}, {m->entry.a[7] - 20, 20}}));
    }
}

// ---- Ceiling and floor stop, deferred
// -----------------------------------------------------------------------

TEST(CeilingFloorStop, StoresTheStopForTheApplyStep) {
    struct Case {
        Move move;
        uint32_t stop_y;
        int32_t x_left, x_right, top; // the box's offsets
    };
    const uint32_t X = px(100); // columns 11 to 13
    const Case cases[] = {
        {{"no move", X, X, px(100), px(100), {{10, 12}}, X, px(100), MISC0, STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"up under a ceiling", X, X, px(100), px(101), {{10, 12}}, X, px(100), 0x51, 0x81},
         104,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"up into a solid block",
          X,
          X,
          px(100),
          px(101),
          {{10, 11}, {11, 11}, {10, 12}, {11, 12}, {10, 13}, {11, 13}},
          X,
          px(100),
          MISC0,
          STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"up in row 27", X, X, px(232), px(233), {{27, 12}}, X, px(232), MISC0, STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
        // Moving up, the previous row is taken without the top offset: 104 >> 3 is the new row 13.
        {{"up: previous row taken without the offset",
          X,
          X,
          px(100),
          px(104),
          {{13, 12}},
          X,
          px(100),
          MISC0,
          STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         8},
        // 36 columns (2 to 37): the ninth, with 27 after it, stops on a solid cell alone.
        {{"up: the column with 27 after it",
          px(160),
          px(160),
          px(100),
          px(101),
          {{10, 10}, {11, 10}},
          px(160),
          px(100),
          0x51,
          0x81},
         104,
         -150,
         150,
         BOX_T},
        {{"up: the same block one column on",
          px(160),
          px(160),
          px(100),
          px(101),
          {{10, 11}, {11, 11}},
          px(160),
          px(100),
          MISC0,
          STATUS0},
         STOP0,
         -150,
         150,
         BOX_T},
        {{"down onto a floor", X, X, px(102), px(100), {{13, 12}}, X, px(102), 0x51, 0x82},
         101,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"down: a floor under a solid cell",
          X,
          X,
          px(102),
          px(100),
          {{13, 12}, {12, 12}},
          X,
          px(102),
          MISC0,
          STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"down within its row", X, X, px(101), px(100), {{12, 12}, {13, 12}}, X, px(101), MISC0, STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
        {{"down into row 28", X, X, px(222), px(220), {{27, 12}}, X, px(222), MISC0, STATUS0},
         STOP0,
         BOX_L,
         BOX_R,
         BOX_T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.name);
        auto m = run_move(c.move, Zq_016152, 0x016152, {c.x_left, c.x_right, c.top, BOX_B});
        EXPECT_TRUE(m->ram16_is(GM_MOVER_STOP_Y, c.stop_y));
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->saved_below({D4, D5, D6, D7, A0}));
        EXPECT_TRUE(m->changed_only(
            {{field_addr(REC, SPR_MISC), 2}, {GM_MOVER_STOP_Y, 2}, {m->entry.a[7] - 20, 20}}));
    }
}

// ---- Kind 0x015AD2: landing, then the bottom-row wall test ----------------------------------------------

TEST(LandAndWall, LandsOnTheRowBelowThenStopsAtWallsOnTheBottomRow) {
    const uint32_t X = px(100); // columns 11 to 13
    const Move cases[] = {
        {"lands on a floor", X, X, px(105), px(100), {{13, 13}}, X, px(102), 0x51, 0x82},
        // The landing puts the bottom edge at 8r - 3, and the next frame still sees row r - 1 for
        // the previous position, so a resting record lands again in every frame.
        {"a resting record lands again", X, X, px(102), px(102), {{13, 12}}, X, px(102), 0x51, 0x82},
        {"within its row", X, X, px(101), px(100), {{12, 12}, {13, 12}}, X, px(101), MISC0, STATUS0},
        {"above row 4", X, X, px(20), px(10), {{2, 12}, {3, 12}}, X, px(20), MISC0, STATUS0},
        {"columns start at 2 left of the border",
         px(10),
         px(10),
         px(105),
         px(100),
         {{13, 2}},
         px(10),
         px(102),
         0x51,
         0x82},
        {"a box left of column 2",
         px(5),
         px(5),
         px(105),
         px(100),
         {{13, 0}, {13, 1}, {13, 2}},
         px(5),
         px(105),
         MISC0,
         STATUS0},
        {"columns end at 37",
         px(300),
         px(300),
         px(105),
         px(100),
         {{13, 38}},
         px(300),
         px(105),
         MISC0,
         STATUS0},
        {"a floor in column 37",
         px(300),
         px(300),
         px(105),
         px(100),
         {{13, 37}},
         px(300),
         px(102),
         0x51,
         0x82},
        // Level moves (row 12 both times) that meet walls on the bottom row.
        {"right border", px(297), px(296), px(100), px(100), {}, px(296), px(100), 0x56, STATUS0},
        {"left border", px(23), px(24), px(100), px(100), {}, px(24), px(100), 0x5A, STATUS0},
        {"right into a wall",
         px(153, 0x2000),
         px(152),
         px(100),
         px(100),
         {{12, 20}},
         px(152, 0x2000),
         px(100),
         0x56,
         STATUS0},
        {"left into a wall", px(167), px(168), px(100), px(100), {{12, 19}}, px(168), px(100), 0x5A, STATUS0},
        {"a wall above the bottom row",
         px(153),
         px(152),
         px(100),
         px(100),
         {{11, 20}},
         px(153),
         px(100),
         MISC0,
         STATUS0},
        {"a bottom row above pixel 24",
         px(153),
         px(152),
         px(20),
         px(20),
         {{2, 20}},
         px(153),
         px(20),
         MISC0,
         STATUS0},
        // The wall test looks at the row the landing left: 101 >> 3 = 12, not 104 >> 3.
        {"the landed bottom row is tested",
         px(153),
         px(152),
         px(105),
         px(100),
         {{13, 19}, {12, 20}},
         px(152),
         px(102),
         0x57,
         0x82},
    };
    for (const Move& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = run_move(c, Zq_015AD2, 0x015AD2);
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->ram32_is(m->entry.a[7] - 4, 0x015ADA));       // the second call's return address
        EXPECT_TRUE(m->ram32_is(m->entry.a[7] - 24, m->entry.d[4])); // the landing test's save of D4-D7/A0
        EXPECT_TRUE(m->ram32_is(m->entry.a[7] - 8, m->entry.d[7]));  // the wall test's of D4-D7
        EXPECT_TRUE(m->changed_only(record_and_stack(*m, 24)));
    }
}

// ---- Kind 0x015AE2: the column-rated horizontal test, then the ledge landing test
// ---------------------------

TEST(ColumnAndLedge, AnySolidCellStopsTheMoveAtTheColumn) {
    struct Case {
        Move move;
        bool rated;
        uint32_t rating;
    };
    const uint32_t Y = px(100); // rows 10 to 12; the ledge test sees row 12 twice and does nothing
    const Case cases[] = {
        {{"right border", px(297), px(296), Y, Y, {}, px(296), Y, 0x56, STATUS0}, false, 0},
        {{"left border", px(23), px(24), Y, Y, {}, px(24), Y, 0x5A, STATUS0}, false, 0},
        {{"an isolated cell stops it", px(153), px(152), Y, Y, {{11, 20}}, px(152), Y, 0x56, STATUS0},
         true,
         1},
        {{"an open column", px(153), px(152), Y, Y, {{9, 20}, {13, 20}}, px(153), Y, MISC0, STATUS0},
         true,
         0},
        {{"inside the walled column the move is undone",
          px(154, 0x4000),
          px(153, 0xC000),
          Y,
          Y,
          {{11, 20}},
          px(153, 0xC000),
          Y,
          MISC0,
          STATUS0},
         true,
         1},
        {{"left into a wall", px(167), px(168), Y, Y, {{10, 19}}, px(168), Y, 0x5A, STATUS0}, true, 1},
        {{"moving left inside the walled column",
          px(165, 0x4000),
          px(166, 0xC000),
          Y,
          Y,
          {{11, 19}},
          px(166, 0xC000),
          Y,
          MISC0,
          STATUS0},
         true,
         1},
        {{"a box above row 4",
          px(153),
          px(152),
          px(40),
          px(40),
          {{3, 20}, {4, 20}},
          px(153),
          px(40),
          MISC0,
          STATUS0},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.name);
        auto m = run_move(c.move, Zq_015AE2, 0x015AE2);
        const uint32_t e = m->entry.a[7];
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->ram32_is(e - 4, 0x015AEA));
        EXPECT_TRUE(m->changed_only(record_and_stack(*m, c.rated ? 66 : 24)));
        if (!c.rated) continue;
        const bool left = c.move.x < c.move.prev_x;
        const int32_t column = left ? 19 : 20;
        EXPECT_TRUE(m->ram32_is(e - 28, mover_cell(10, column)));
        EXPECT_TRUE(m->ram16_is(e - 30, c.rating));
        EXPECT_TRUE(m->ram32_is(e - 34, 0x015DB2));
        EXPECT_TRUE(m->ram32_is(e - 54, (c.move.x << 16) | static_cast<uint32_t>(column))); // D7 as saved
    }
}

TEST(ColumnAndLedge, LandsOnlyWhereNoSolidCellHasAnotherOnTop) {
    struct Case {
        Move move;
        uint32_t a1;
    };
    const uint32_t X = px(100); // columns 11 to 13
    const uint32_t FULL = mover_cell(12, 13) + 1;
    const Case cases[] = {
        {{"lands on a ledge", X, X, px(105), px(100), {{13, 12}}, X, px(102), 0x51, 0x82}, FULL},
        {{"a solid cell under a solid one ends the scan",
          X,
          X,
          px(105),
          px(100),
          {{13, 11}, {13, 12}, {12, 12}},
          X,
          px(105),
          MISC0,
          STATUS0},
         mover_cell(12, 12)},
        {{"an open row", X, X, px(105), px(100), {}, X, px(105), MISC0, STATUS0}, FULL},
        {{"a resting record lands again", X, X, px(102), px(102), {{13, 13}}, X, px(102), 0x51, 0x82}, FULL},
        {{"within its row", X, X, px(101), px(100), {{12, 12}, {13, 12}}, X, px(101), MISC0, STATUS0},
         0xA0A01111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.name);
        auto m = run_move(c.move, Zq_015AE2, 0x015AE2);
        EXPECT_TRUE(m->reg(A1, c.a1));
        EXPECT_TRUE(m->kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m->changed_only(record_and_stack(*m, 24)));
    }
}

} // namespace
