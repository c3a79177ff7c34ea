// The object mover: the movement pass over the ROM table list, the vertical wrap with its play
// statistic, the mover's box, directions and dispatch by movement kind with the apply step, the
// screen-edge stops of its own kinds, and the kind tested by direction.
#include "mover_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;
using namespace moverfix;

namespace {

// The eight codes of the kind table in kind order 0-7; kind 8 holds an unknown code and kind -1
// (the long before the table) a known one.
constexpr uint32_t KIND_CODES[] = {GM_MOVER_KIND_BY_DIRECTION, GM_MOVER_KIND_LAND_AND_WALL,
                                   GM_MOVER_KIND_COLUMN_UNDO,  GM_MOVER_KIND_COLUMN_AND_LEDGE,
                                   GM_MOVER_KIND_WALL_FACES,   GM_MOVER_KIND_SCREEN,
                                   GM_MOVER_KIND_WALL_AT_ONCE, GM_MOVER_KIND_LAND_AND_SCREEN};
constexpr uint32_t KIND_UNKNOWN = 8;
// The kind word is used as a signed index, so 0xFFFF means -1 and reads the long just in front of
// the table.
constexpr uint32_t KIND_BEFORE = 0xFFFF;

void kind_tables(Machine& m) {
    for (uint32_t k = 0; k < 8; k++) m.rom32(GM_MOVER_KIND_TABLE + 4 * k, KIND_CODES[k]);
    // Puts a code the mover does not know at index 8, right behind the eight real kinds. Records
    // given this kind make the mover bail, which also shows whether it was reached at all.
    m.rom32(GM_MOVER_KIND_TABLE + 4 * KIND_UNKNOWN, 0x015B56);
    m.rom32(GM_MOVER_KIND_TABLE - 4, GM_MOVER_KIND_WALL_AT_ONCE);
    // The direction word is the index here: 0xFFFF for moving left reads the long before the table
    // and 0 reads the first one. Both have to be set, since a record at rest uses the first.
    m.rom32(GM_MOVER_DIRECTION_TABLE - 4, GM_MOVER_LEFT_TEST);
    m.rom32(GM_MOVER_DIRECTION_TABLE, GM_MOVER_RIGHT_TEST);
}

// The mover's record: kind and box index in their fields.
void mover_record(Machine& m, uint32_t rec, uint32_t kind) {
    m.ram16(field_addr(rec, ACT_MOVE_KIND), kind);
    m.ram8(field_addr(rec, GM_MOVER_BOX_INDEX), BOX_INDEX);
}

// ---- Dispatch
// ----------------------------------------------------------------------------------------------

TEST(ObjectMover, BoxDirectionsAndTheKindsReturnAddresses) {
    // Runs a resting record through the known kinds and compares what stays behind: the box
    // pointer in A4, the kind in D3, the direction words in D5 and D6, and the last return address
    // on the stack.
    struct Case {
        uint32_t kind;
        uint32_t below_entry; // the long just below the entry A7: the kind's last return address
    };
    // A record at rest in open space: no test changes it, so only the mover's own work shows.
    const Case cases[] = {{0, REC}, // the by-direction kind saves A6 last there
                          {1, 0x015ADA}, {2, 0x015AE0}, {3, 0x015AEA}, {4, 0x015AF4},
                          {5, 0x015B1A}, {6, 0x015B3C}, {7, 0x015B46}, {KIND_BEFORE, 0x015B3C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Machine m;
        // Position and previous position are equal, so neither direction word may be marked. The
        // fractions are there to show that the position longs come through whole.
        setup(m, px(100, 0x1234), px(100, 0x1234), px(60, 0x5678), px(60, 0x5678));
        kind_tables(m);
        mover_record(m, REC, c.kind);
        // Cleared so that finding BOX in A4 afterwards proves that the mover loaded it.
        m.regs.a[4] = 0;
        ASSERT_EQ(m.call(Zq_0150E4, 0x0150E4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A4, BOX));
        EXPECT_TRUE(m.reg(D3, c.kind));
        // The high word is the whole pixel, 100 = 0x64 for x, and the low word is the direction.
        // D6 holds the same for y, with 60 = 0x3C.
        EXPECT_TRUE(m.reg(D5, 0x00640000)); // not moving: low word 0
        EXPECT_TRUE(m.reg(D6, 0x003C0000));
        EXPECT_TRUE(m.kept({D0, D1, D2, D4, D7, A0, A1, A2, A3, A5, A6}));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.below_entry));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_X), px(100, 0x1234)));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_Y), px(60, 0x5678)));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}}));
    }
}

// x goes from 101 to 100.5 and y from 61 to 60.25. The low words become 0xFFFF for left and up,
// while the high words take the whole pixels 100 and 60 without the fractions.
TEST(ObjectMover, MovingLeftAndUpMarkTheDirectionWords) {
    Machine m;
    setup(m, px(100, 0x8000), px(101), px(60, 0x4000), px(61));
    kind_tables(m);
    mover_record(m, REC, 6); // the wall stop at once: open map, nothing stops
    ASSERT_EQ(m.call(Zq_0150E4, 0x0150E4), 0);
    EXPECT_TRUE(m.reg(D5, 0x0064FFFF));
    EXPECT_TRUE(m.reg(D6, 0x003CFFFF));
}

// The mover must refuse an unknown kind before it writes anything, its stack included, so the
// caller finds RAM as it was.
TEST(ObjectMover, AnUnknownKindCodeBails) {
    Machine m;
    setup(m, px(100), px(101), px(60), px(60));
    kind_tables(m);
    mover_record(m, REC, KIND_UNKNOWN);
    EXPECT_EQ(m.call(Zq_0150E4, 0x0150E4), -1);
    EXPECT_TRUE(m.changed_only({}));
}

// ---- The apply step of the deferred kinds
// ------------------------------------------------------------------

TEST(ObjectMover, DeferredKindsApplyTheirStopWords) {
    // These kinds first note a stop pixel in the stop words and then apply it to the record. A
    // stop replaces the pixel and keeps the fraction: 23 with fraction 0x1234 becomes 24 with
    // fraction 0x1234.
    struct Case {
        const char* name;
        uint32_t kind;
        // Current position first, then the previous one, for both axes. The pair gives the
        // direction of movement as well as the edge that was crossed.
        uint32_t x, prev_x, y, prev_y;
        std::vector<cell_t> cells;
        uint32_t want_x, want_y;
        // Results are added to the starting values 0x50 and 0x80. In misc a left stop adds 0x0A, a
        // right stop 0x06 and a vertical stop 0x01; in status a top stop adds 1 and a stop below
        // adds 2. Left and top together give 0x5B and 0x81.
        uint8_t misc, status;
        // The value 0x77 is what the test puts there beforehand, so it means that this stop word
        // was not written.
        uint32_t stop_x, stop_y;
    };
    const Case cases[] = {
        {"screen: left border and top",
         5,
         px(23, 0x1234),
         px(24),
         px(31, 0x5678),
         px(32),
         {},
         px(24, 0x1234),
         px(32, 0x5678),
         0x5B,
         0x81,
         24,
         32},
        {"screen: right border",
         5,
         px(297),
         px(296),
         px(60),
         px(60),
         {},
         px(296),
         px(60),
         0x56,
         0x80,
         296,
         0x77},
        {"screen: bottom",
         5,
         px(100),
         px(100),
         px(214),
         px(213),
         {},
         px(100),
         px(213),
         0x51,
         0x82,
         0x77,
         213},
        // The screen stop fires only as the edge crosses into the border column.
        {"screen: beyond the border in the same column",
         5,
         px(22),
         px(23),
         px(60),
         px(60),
         {},
         px(22),
         px(60),
         0x50,
         0x80,
         0x77,
         0x77},
        {"wall faces: right into a face and down onto a floor",
         4,
         px(153),
         px(152),
         px(102),
         px(100),
         {{12, 20}, {13, 19}},
         px(152),
         px(101),
         0x57,
         0x82,
         152,
         101},
        // The landing test sets misc bit 0 itself; the stop word left from an earlier record is
        // never applied by this kind.
        {"land and screen: only x is applied",
         7,
         px(297),
         px(296),
         px(105),
         px(100),
         {{13, 37}},
         px(296),
         px(102),
         0x57,
         0x82,
         296,
         0x77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        setup(m, c.x, c.prev_x, c.y, c.prev_y);
        kind_tables(m);
        mover_record(m, REC, c.kind);
        for (const cell_t& s : c.cells) solid(m, {s});
        // The upper bits set here must survive: the mover may add its result bits but not rebuild
        // the bytes.
        m.ram8(field_addr(REC, SPR_MISC), 0x50);
        m.ram8(field_addr(REC, SPR_STATUS), 0x80);
        // Leftover stop words as an earlier record would leave them. If a kind applied a word it
        // had not set itself, the record would jump to pixel 0x77 = 119.
        m.ram16(GM_MOVER_STOP_X, 0x77);
        m.ram16(GM_MOVER_STOP_Y, 0x77);
        ASSERT_EQ(m.call(Zq_0150E4, 0x0150E4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_X), c.want_x));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_Y), c.want_y));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SPR_MISC), c.misc));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SPR_STATUS), c.status));
        EXPECT_TRUE(m.ram16_is(GM_MOVER_STOP_X, c.stop_x));
        EXPECT_TRUE(m.ram16_is(GM_MOVER_STOP_Y, c.stop_y));
        // Two bytes from misc take in the status byte, eight from x take in the y long, and four
        // from the first stop word take in the second.
        EXPECT_TRUE(m.changed_only({{field_addr(REC, SPR_MISC), 2},
                                    {field_addr(REC, SPR_X), 8},
                                    {GM_MOVER_STOP_X, 4},
                                    {m.entry.a[7] - 24, 24}}));
    }
}

// ---- The kind tested by direction ------------------------------------------------------------------------

TEST(DirectionKind, TheLeftOrRightEdgeTestByTheDirectionWord) {
    // Calls the by-direction kind on its own. A stop here puts the record back on its previous
    // pixel with fraction 0xFFFF, unlike the deferred kinds, which keep the current fraction.
    struct Case {
        const char* name;
        // The low word of D5 as the mover would leave it: 0xFFFF picks the left test, 0 the right
        // one.
        uint32_t d5_low;
        int32_t x;
        uint32_t want_x;
        uint8_t misc;
    };
    // The rows sit on both sides of each limit. At x 17 the box's left edge, eight pixels out, is
    // on pixel 9 and passes, while x 16 stops. At x 296 the right edge, seven pixels out, reaches
    // 303 and stops, while 295 passes.
    const Case cases[] = {
        {"left: the edge left of pixel 9", 0xFFFF, 16, px(40, 0xFFFF), 0x5A},
        {"left: at pixel 9", 0xFFFF, 17, px(17, 0x1234), 0x50},
        // A record that is not moving takes the right test too.
        {"right: at pixel 303", 0, 296, px(40, 0xFFFF), 0x56},
        {"right: short of it", 0, 295, px(295, 0x1234), 0x50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The previous x of 40 is far from the tested positions, so a stop that goes back to it
        // cannot be mistaken for a small correction. Its own fraction 0xABCD must not appear in
        // the result.
        setup(m, px(c.x, 0x1234), px(40, 0xABCD), px(60), px(60));
        kind_tables(m);
        m.ram8(field_addr(REC, SPR_MISC), 0x50);
        // The mover normally works this word out. As the kind is called directly, the test has to
        // supply it.
        zq_set_low16(&m.regs.d[5], c.d5_low);
        ASSERT_EQ(m.call(Zq_015134, 0x015134), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_X), c.want_x));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SPR_MISC), c.misc));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.saved_below({D3, D4, D5, D6, D7, A0, A1, A6}));
        EXPECT_TRUE(m.changed_only(
            {{field_addr(REC, SPR_MISC), 1}, {field_addr(REC, SPR_X), 4}, {m.entry.a[7] - 32, 32}}));
    }
}

TEST(DirectionKind, AnUnknownDirectionCodeBailsBeforeAnyWrite) {
    Machine m;
    setup(m, px(16), px(40), px(60), px(60));
    kind_tables(m);
    // Overwrites the left entry that kind_tables() has just written, so the order of the two
    // matters. Moving left then picks an unknown code.
    m.rom32(GM_MOVER_DIRECTION_TABLE - 4, 0x015A0E);
    zq_set_low16(&m.regs.d[5], 0xFFFF);
    EXPECT_EQ(m.call(Zq_015134, 0x015134), -1);
    EXPECT_TRUE(m.changed_only({}));
    // Through the mover the bail is passed on.
    mover_record(m, REC, 0);
    // The mover works out the direction itself: 16 against a previous 41 is a move to the left,
    // which leads kind 0 to the same unknown code.
    m.ram32(field_addr(REC, ACT_TARGET_POS_X), px(41));
    EXPECT_EQ(m.call(Zq_0150E4, 0x0150E4), -1);
}

// ---- Vertical wrap
// -----------------------------------------------------------------------------------------

TEST(VerticalWrap, WrapsThroughTopAndBottomAndCountsPlayers) {
    // The wrap moves a record that has left through the top or bottom by 256 pixels to the other
    // side. For a record of the player table during a game it also raises a counter.
    constexpr uint32_t ENEMIES = GM_ENEMY_TABLE, PLAYERS = GM_PLAYER_TABLE;
    struct Case {
        const char* name;
        // Positions are 16.16 fixed point, so -0x110000 is pixel -17. The row pairs sit on the
        // limits: -17 wraps and -16 does not, and going down the wrap starts at 240.
        int32_t y, prev_y;
        // Bit 0x40 switches the wrap off and leaves the byte alone. Otherwise bit 0x20 reports the
        // outcome: it is set on a wrap and cleared without one, so 0x21 becomes 0x01 for a record
        // at rest.
        uint8_t facing;
        uint32_t table;
        uint8_t mode, count;
        // Current and previous position move by the same 256 pixels: -17 and -16 become 239 and
        // 240. Moving just one of them would turn the small step into a huge one and reverse the
        // direction the mover reads from the pair.
        int32_t want_y, want_prev_y;
        uint8_t want_facing, want_count;
        uint32_t count_return; // 0: the counter is not called
    };
    // The two ends differ. Above the top a record must be moving up to wrap, while from 240 on it
    // wraps in either direction as long as y has changed.
    const Case cases[] = {
        {"no wrap bit", -0x200000, -0x100000, 0x60, PLAYERS, 2, 5, -0x200000, -0x100000, 0x60, 5, 0},
        {"not moving is never wrapped", -0x200000, -0x200000, 0x21, PLAYERS, 2, 5, -0x200000, -0x200000, 0x01,
         5, 0},
        {"17 pixels above the top moving up", -0x110000, -0x100000, 0x01, ENEMIES, 2, 5, 0xEF0000, 0xF00000,
         0x21, 5, 0},
        {"16 pixels above is not enough", -0x100000, -0xF0000, 0x20, ENEMIES, 2, 5, -0x100000, -0xF0000, 0x00,
         5, 0},
        {"above the top but moving down", -0x110000, -0x120000, 0x00, ENEMIES, 2, 5, -0x110000, -0x120000,
         0x00, 5, 0},
        {"at 240 moving down", 0xF00000, 0xEF0000, 0x00, ENEMIES, 2, 5, -0x100000, -0x110000, 0x20, 5, 0},
        {"below 240 moving up", 0xF10000, 0xF20000, 0x00, ENEMIES, 2, 5, -0xF0000, -0xE0000, 0x20, 5, 0},
        {"a player in a game", -0x110000, -0x100000, 0x00, PLAYERS, 2, 5, 0xEF0000, 0xF00000, 0x20, 6,
         0x01509E},
        {"a player wrapping down", 0xF00000, 0xEF0000, 0x00, PLAYERS, 2, 5, -0x100000, -0x110000, 0x20, 6,
         0x0150DC},
        {"the player table with bit 7 set", 0xF00000, 0xEF0000, 0x00, PLAYERS | 0x80, 2, 5, -0x100000,
         -0x110000, 0x20, 6, 0x0150DC},
        {"a player outside a game", 0xF00000, 0xEF0000, 0x00, PLAYERS, 1, 5, -0x100000, -0x110000, 0x20, 5,
         0x0150DC},
        {"the counter stops at 255", 0xF00000, 0xEF0000, 0x00, PLAYERS, 2, 255, -0x100000, -0x110000, 0x20,
         255, 0x0150DC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        setup(m, px(100), px(100), static_cast<uint32_t>(c.y), static_cast<uint32_t>(c.prev_y));
        m.ram8(field_addr(REC, SPR_FACING), c.facing);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_MOVER_WRAP_COUNT, c.count);
        // The routine takes the table from D4 to decide whether the record is a player. An address
        // inside the first player record, with bit 7 set, has to count as the player table too.
        m.regs.d[4] = c.table;
        ASSERT_EQ(m.call(Zq_015048, 0x015048), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(REC, SPR_Y), static_cast<uint32_t>(c.want_y)));
        EXPECT_TRUE(m.ram32_is(field_addr(REC, ACT_TARGET_POS_Y), static_cast<uint32_t>(c.want_prev_y)));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, SPR_FACING), c.want_facing));
        // The counter stays at 5 outside mode 2 and stops at 255 instead of going round to 0. In
        // both cases it is still called, as its return address on the stack shows.
        EXPECT_TRUE(m.ram8_is(GM_MOVER_WRAP_COUNT, c.want_count));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.saved_below({D0}));
        const uint32_t e = m.entry.a[7];
        if (c.count_return != 0) {
            // The counter's argument, its return address and its own save of D0.
            EXPECT_TRUE(m.ram32_is(e - 8, GM_MOVER_WRAP_COUNT));
            EXPECT_TRUE(m.ram32_is(e - 12, c.count_return));
            EXPECT_TRUE(m.ram32_is(e - 16, m.entry.d[0]));
        }
        EXPECT_TRUE(m.changed_only({{field_addr(REC, SPR_FACING), 1},
                                    {field_addr(REC, SPR_Y), 4},
                                    {field_addr(REC, ACT_TARGET_POS_Y), 4},
                                    {GM_MOVER_WRAP_COUNT, 1},
                                    {e - 16, 16}}));
    }
}

// ---- Movement pass
// ------------------------------------------------------------------------------------------

constexpr uint32_t OBJ0 = GM_OBJECT_TABLE, OBJ1 = OBJ0 + 64, OBJ2 = OBJ0 + 128;
constexpr uint32_t PLAYER = GM_PLAYER_TABLE;

// Two tables: three objects (stride 64) and one player (stride 128).
void pass_list(Machine& m) {
    // The list starts with the number of tables less one, so 1 means two tables. The rows are
    // eight bytes: a long for the address, a word for the stride and a word for the number of
    // records less one, where 2 means three objects and 0 one player.
    m.rom16(GM_MOVER_TABLE_LIST, 1);
    m.rom32(GM_MOVER_TABLE_ROWS, OBJ0);
    m.rom16(GM_MOVER_TABLE_ROWS + 4, 64);
    m.rom16(GM_MOVER_TABLE_ROWS + 6, 2);
    m.rom32(GM_MOVER_TABLE_ROWS + 8, PLAYER);
    m.rom16(GM_MOVER_TABLE_ROWS + 12, 128);
    m.rom16(GM_MOVER_TABLE_ROWS + 14, 0);
}

void pass_records(Machine& m) {
    // Object 0: the screen kind, crossing the left border; its old result bits are cleared first.
    Record(m, OBJ0).b(SPR_FLAGS, 0x84).b(SPR_MISC, 0x35).b(SPR_STATUS, 0x83);
    place(m, OBJ0, px(23), px(24), px(60), px(60));
    mover_record(m, OBJ0, 5);
    // Object 1: not live, never touched.
    Record(m, OBJ1).b(SPR_FLAGS, 0x04).b(SPR_MISC, 0x0F).b(SPR_STATUS, 0x03);
    place(m, OBJ1, px(23), px(24), px(0xF0), px(0xEF));
    // The unknown kind is a trap: if the pass handed this dead record to the mover, the whole pass
    // would return -1.
    mover_record(m, OBJ1, KIND_UNKNOWN);
    // Object 2: not move-tested, yet wrapped; its result bits stay.
    Record(m, OBJ2).b(SPR_FLAGS, 0x80).b(SPR_MISC, 0x0F).b(SPR_STATUS, 0x43);
    place(m, OBJ2, px(23), px(24), px(0xF0), px(0xEF));
    // The same trap for a record that is live but lacks flag 0x04. It must be wrapped without
    // reaching the mover.
    mover_record(m, OBJ2, KIND_UNKNOWN);
    // The player: wraps up through the top during a game, then the wall stop kind.
    Record(m, PLAYER).b(SPR_FLAGS, 0x80);
    place(m, PLAYER, px(100), px(100), static_cast<uint32_t>(-0x110000), static_cast<uint32_t>(-0x100000));
    mover_record(m, PLAYER, 6);
    // Replaces the index written by mover_record(), so the player's box differs from the objects'
    // box and A4 shows afterwards which record was moved last.
    m.ram8(field_addr(PLAYER, GM_MOVER_BOX_INDEX), 1);
}

// One pass over two tables, run once directly and once by address. The records differ in flags, so
// the result shows who is wrapped, who is moved and who is left out.
TEST(MovementPass, WrapsAndMovesEveryLiveRecordOfTheList) {
    for (bool wrapped_call : {false, true}) {
        SCOPED_TRACE(wrapped_call ? "through the table row" : "direct");
        Machine m;
        open_map(m);
        box(m, BOX, BOX_L, BOX_R, BOX_T, BOX_B);
        // The second box of the table, which the player's box index 1 selects.
        box(m, GM_MOVER_BOX_TABLE + GM_MOVER_BOX_SIZE, -4, 4, -8, -1);
        kind_tables(m);
        pass_list(m);
        pass_records(m);
        seed(m);
        m.ram8(GM_GAME_MODE, 2);
        m.ram8(GM_MOVER_WRAP_COUNT, 7);
        m.ram16(GM_MOVER_STOP_X, 0x77);
        if (wrapped_call) {
            ASSERT_EQ(m.call_wrapped(0x014FEC), 0);
        } else {
            ASSERT_EQ(m.call(Zq_014FEC, 0x014FEC), 0);
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A4, GM_MOVER_BOX_TABLE + GM_MOVER_BOX_SIZE)); // the player's box, last moved
        // A4 is missing from this list because the mover leaves its box pointer there; the other
        // registers must come back unchanged.
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A5, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, A0, A6}));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 40, 0x015038)); // the last call: the mover's

        EXPECT_TRUE(m.ram16_is(field_addr(OBJ0, SPR_X_INT), 24));
        // The old low bits go first and the new ones are added: 0x35 becomes 0x30, and the left
        // stop adds 0x0A. Status 0x83 likewise loses its two low bits and gains none, as there was
        // no vertical stop.
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ0, SPR_MISC), 0x3A));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ0, SPR_STATUS), 0x80));
        EXPECT_TRUE(m.ram16_is(GM_MOVER_STOP_X, 24));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ1, SPR_MISC), 0x0F));
        // At 240 and moving down this record would wrap if it were live, so an unchanged y shows
        // that the live test comes before the wrap.
        EXPECT_TRUE(m.ram32_is(field_addr(OBJ1, SPR_Y), px(0xF0)));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ2, SPR_MISC), 0x0F));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ2, SPR_STATUS), 0x43));
        // From 240 to -16: the wrap is applied although this record is not tested for movement.
        EXPECT_TRUE(m.ram32_is(field_addr(OBJ2, SPR_Y), px(-0x10)));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ2, SPR_FACING), SPR_FACING_WRAPPED));
        EXPECT_TRUE(m.ram32_is(field_addr(PLAYER, SPR_Y), 0xEF0000));
        EXPECT_TRUE(m.ram8_is(GM_MOVER_WRAP_COUNT, 8)); // the player only: the objects are not counted
        EXPECT_TRUE(m.changed_only({{field_addr(OBJ0, SPR_MISC), 3},
                                    {field_addr(OBJ0, SPR_X), 4},
                                    {field_addr(OBJ2, SPR_FACING), 1},
                                    {field_addr(OBJ2, SPR_Y), 4},
                                    {field_addr(OBJ2, ACT_TARGET_POS_Y), 4},
                                    {field_addr(PLAYER, SPR_FACING), 1},
                                    {field_addr(PLAYER, SPR_Y), 4},
                                    {field_addr(PLAYER, ACT_TARGET_POS_Y), 4},
                                    {GM_MOVER_WRAP_COUNT, 1},
                                    {GM_MOVER_STOP_X, 2},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

// Two ways for the pass to give up: a bail by the mover in the middle of the list, and a list too
// long to be real. The second has to be seen from the table rows before the first record is
// touched.
TEST(MovementPass, BailsOnAMoverBailAndOnAnOverlongList) {
    {
        SCOPED_TRACE("the mover bails");
        Machine m;
        open_map(m);
        kind_tables(m);
        pass_list(m);
        pass_records(m);
        // Object 0 is live and move-tested, so the unknown kind reaches the mover. RAM is not
        // compared here, because the pass clears a record's old result bits before it moves it.
        m.ram16(field_addr(OBJ0, ACT_MOVE_KIND), KIND_UNKNOWN);
        seed(m);
        EXPECT_EQ(m.call(Zq_014FEC, 0x014FEC), -1);
    }
    {
        SCOPED_TRACE("more records than any table list holds");
        Machine m;
        kind_tables(m);
        pass_list(m);
        pass_records(m);
        m.rom16(GM_MOVER_TABLE_ROWS + 14, 0x0FFF); // 4,096 players after the 3 objects
        seed(m);
        EXPECT_EQ(m.call(Zq_014FEC, 0x014FEC), -1);
        EXPECT_TRUE(m.changed_only({})); // decided before the first write
    }
}

} // namespace
