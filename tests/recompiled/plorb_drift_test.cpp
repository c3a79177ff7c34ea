// Plorb drift: the current scan over the stage-map cells round a plorb, and the drift step with its
// separation from floating neighbours, its push by a walking player and its current move.
#include "plorb_support.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

using namespace recfix;
using namespace plorbfix;

namespace {

// Tests how a floating plorb picks its directions and moves. The low nibble of the drift byte
// holds two 2-bit current fields, which the scan updates from nearby map cells, and the high
// nibble holds the separation direction taken from a neighbour. The drift step calls the scan only
// when the plorb has entered another cell, looks for neighbours only in some phases, and then
// applies separation, push and current to the position. The tests hold some of these parts still
// through the previous position, the phase and the push byte, so that the rest can be checked
// alone.
const ram_range_t STACK{STACK_TOP - 0x100, 0x100};

// Six cells in a row from the block base: offsets 0-5.
void block_list(Machine& m) {
    // Both offset lists get the same values, so cell k lies at base + k whichever list the scan
    // takes for its row.
    m.rom_words(PLORB_ROM_SCAN_BLOCK, {0, 1, 2, 3, 4, 5});
    m.rom_words(PLORB_ROM_SCAN_ROW, {0, 1, 2, 3, 4, 5});
}

// Direction k of the vector table: y factor and x factor.
void vector(Machine& m, uint32_t k, int16_t y, int16_t x) {
    // Each direction takes 4 bytes in either table. The casts keep the bits of negative factors:
    // -0x80 is stored as 0xFF80.
    m.rom16(PLORB_ROM_DRIFT_Y + 4 * k, static_cast<uint16_t>(y));
    m.rom16(PLORB_ROM_DRIFT_X + 4 * k, static_cast<uint16_t>(x));
}

} // namespace

// Calls the scan directly with one row of cells. 0x0E is field 0 = 2 and field 1 = 3; code 2 turns
// field 0 to 0, which leaves 0x0C.
TEST(PlorbCurrentScan, FieldsFollowTheCells) {
    struct Case {
        const char* name;
        uint8_t drift;
        std::vector<uint32_t> cells;
        uint8_t want;
    };
    // Field 0 (bits 0-1) reads codes 2 and 1, field 1 (bits 2-3) codes 3 and 4.
    const Case cases[] = {
        {"field 2 meets code 2: 0", 0x0E, {0, 0, 2, 1}, 0x0C},
        {"field 3 meets code 1: 1", 0x0F, {0, 1, 2}, 0x0D},
        {"field 2 and no code: kept", 0x0E, {0, 0, 0}, 0x0E},
        {"field 1 sees its own code 2: 0", 0x0D, {2, 0}, 0x0C},
        {"field 1 and other cells only: 3", 0x0D, {5}, 0x0F},
        {"field 1 meets the opposite code 1: kept", 0x0D, {2, 1}, 0x0D},
        {"field 0 sees code 1: 1", 0x0C, {1}, 0x0D},
        {"field 0 and empty cells: kept", 0x0C, {}, 0x0C},
        {"field 1 of the second pair sees code 3: 0", 0x06, {3}, 0x02},
        {"both fields at once", 0x05, {2, 3}, 0x00},
        {"a cell past the sixth is not read", 0x0E, {0, 0, 0, 0, 0, 0, 2}, 0x0E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        block_list(m);
        const uint32_t p = plorb(0), column = 10, row = 5;
        // Rows are 8 pixels high and start at y 8, so y 48 is row 5. With 36 cells a row the block
        // begins at 10 + 36 * 5 = 190.
        Record(m, p).b(OBJ_DRIFT_BITS, c.drift).w(SPR_Y_INT, 8 + 8 * row);
        const uint32_t base = GM_STAGE_MAP_ORIGIN + column + 36 * row;
        for (size_t k = 0; k < c.cells.size(); k++) m.ram8(base + k, c.cells[k]);
        m.regs.a[6] = p;
        // The flags select D0 as the column here, so the value in D1 must have no effect.
        m.regs.d[0] = column, m.regs.d[1] = 0x77;
        ASSERT_EQ(m.call(Zq_0433CC_scan, 0x0433CC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_DRIFT_BITS), c.want));
        EXPECT_TRUE(m.reg(A1, base));
        EXPECT_TRUE(m.reg(D7, 5));
        EXPECT_TRUE(m.changed_only({{field_addr(p, OBJ_DRIFT_BITS), 1}, STACK}));
    }
}

// Rows near or beyond the map's edges use their own base addresses and shorter scans. D7 returns
// the cell count less one: 5 stands for the six cells of an inner row. Row 2 starts at 2 * 36 = 72
// and row 25 at 900.
TEST(PlorbCurrentScan, BlockByRowAndTheSwap) {
    struct Case {
        const char* name;
        int32_t y;
        bool swap;
        uint32_t base, d7;
    };
    const uint32_t col = 12;
    const Case cases[] = {
        {"above the map", 0, false, PLORB_MAP_ABOVE + col, 1},
        {"row 1", 16, false, PLORB_MAP_ABOVE + col, 3},
        {"row 2", 24, false, GM_STAGE_MAP_ORIGIN + col + 72, 5},
        {"row 25", 208, false, GM_STAGE_MAP_ORIGIN + col + 900, 5},
        {"row 26", 216, false, PLORB_MAP_ROW26 + col, 3},
        {"below the map", 400, false, PLORB_MAP_BELOW + col, 1},
        {"N set: the column comes from D1", 24, true, GM_STAGE_MAP_ORIGIN + col + 72, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        block_list(m);
        Record(m, plorb(0)).b(OBJ_DRIFT_BITS, 0x0E).w(SPR_Y_INT, static_cast<uint32_t>(c.y));
        m.ram8(c.base, 2); // the first cell turns field 0 to 0
        m.regs.a[6] = plorb(0);
        // The register that should be ignored holds 99, which would shift the base in A1 by 87.
        m.regs.d[0] = c.swap ? 99 : col;
        m.regs.d[1] = c.swap ? col : 99;
        if (c.swap) m.regs.sr |= CC_N;
        ASSERT_EQ(m.call(Zq_0433CC_scan, 0x0433CC), 0);
        EXPECT_TRUE(m.reg(A1, c.base));
        EXPECT_TRUE(m.reg(D7, c.d7));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(0), OBJ_DRIFT_BITS), 0x0C));
    }
}

// A scan must run on a change of column or row only. From y 90 to 100 the row goes from (90 - 8) /
// 8 = 10 to 11, while 102 and 100 are both in row 11.
TEST(PlorbDrift, CurrentsFollowTheCellEntered) {
    struct Case {
        const char* name;
        uint32_t x, y, x2, y2;
        uint8_t want;
    };
    // A code 2 cell wherever the scans look: field 0 (value 2) turns to 0 only when a scan runs.
    const Case cases[] = {
        {"same cell: kept", 100, 100, 101, 102, 0x0E},
        {"new column", 100, 100, 90, 100, 0x0C},
        {"new row, same column", 100, 100, 100, 90, 0x0C},
        {"low nibble 15 starts as 3", 100, 100, 101, 102, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        block_list(m);
        // The range is filled completely, so a scan that runs finds code 2 in whichever block it
        // reads.
        for (uint32_t a = 0x407500; a < 0x407900; a++) m.ram8(a, 2);
        const uint8_t drift = c.want == 0x03 ? 0x0F : 0x0E;
        Record(m, plorb(0))
            .b(OBJ_DRIFT_BITS, drift)
            .b(OBJ_PUSH, 0xC0)
            .l(SPR_X, c.x << 16)
            .l(SPR_Y, c.y << 16)
            .l(OBJ_POS2_X, c.x2 << 16)
            .l(OBJ_POS2_Y, c.y2 << 16);
        // Phase 1 skips the neighbour search, which would otherwise rewrite the high nibble.
        m.ram8(PLORB_PHASE, 1);
        // The scan itself leaves its count in D7, so the drift step has to save and restore the
        // register around it.
        m.regs.a[6] = plorb(0), m.regs.d[7] = 0xD7D7D7D7;
        ASSERT_EQ(m.call(Zq_04322E, 0x04322E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D7}));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(0), OBJ_DRIFT_BITS), c.want));
        EXPECT_TRUE(m.reg(D0, c.want & 0xF));
        EXPECT_TRUE(m.changed_only({{field_addr(plorb(0), OBJ_DRIFT_BITS), 1}, STACK}));
    }
}

// dx and dy are the plorb's position minus the neighbour's, and both must lie in -16 to 15. The
// search stops at the first hit, so record 1 in range gives one pair; otherwise record 7 is
// compared too, making two.
TEST(PlorbDrift, SeparationFromTheFirstNeighbour) {
    struct Case {
        const char* name;
        int32_t dx, dy;
        uint32_t phase, contacts;
        bool found;
        uint32_t want_pairs;
    };
    const Case cases[] = {
        {"15 pixels right: seen", 15, 0, 4, 2, true, 1}, {"16 pixels: not seen", -16 + 32, 0, 4, 2, false, 2},
        {"-16 pixels: seen", -16, -16, 0, 0, true, 1},   {"16 below: not seen", 0, 16, 0, 0, false, 2},
        {"not this phase", 0, 0, 5, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The plorb at record 3 checks; a floating neighbour at record 1 (dx, dy away) and one far
        // away at record 7. Separation table: byte = low 8 bits of the index, so the nibble tells it.
        floating_plorb(m, 3, 200, 100);
        // Contact count and high nibble 5 are preset so that the skipped phase can show both
        // unchanged.
        Record(m, plorb(3)).b(OBJ_CONTACT_COUNT, c.contacts).b(OBJ_DRIFT_BITS, 0x53);
        floating_plorb(m, 1, static_cast<uint32_t>(200 - c.dx), static_cast<uint32_t>(100 - c.dy));
        floating_plorb(m, 7, 20, 20);
        floating_plorb(m, 9, 200, 100);
        // This record is at the very same place, so it would count as a hit if the floating bit
        // were not tested.
        m.ram8(field_addr(plorb(9), SPR_MISC), 0); // not floating: not a neighbour
        for (int32_t i = -16 * 32 - 16; i < 16 * 32; i++)
            m.rom8(PLORB_ROM_SEPARATION + static_cast<uint32_t>(i), static_cast<uint32_t>(i & 0xFF) | 0x40);
        m.ram8(PLORB_PHASE, c.phase);
        m.ram16(PLORB_PAIR_COUNT, 0);
        m.regs.a[6] = plorb(3);
        ASSERT_EQ(m.call(Zq_04322E, 0x04322E), 0);
        const uint32_t drift = m.peek8(field_addr(plorb(3), OBJ_DRIFT_BITS));
        // The search needs a phase whose low two bits are 0: 4 and 0 run it, 5 does not.
        if (c.phase & 3) {
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), OBJ_CONTACT_COUNT), c.contacts));
            EXPECT_EQ(drift >> 4, 5u);
        } else if (c.found) {
            // The table is indexed by dy * 32 + dx and reaches below its base: -16, -16 gives
            // -528, the lowest entry filled above. The low nibble of the byte becomes the new
            // direction.
            const int32_t index = c.dy * 32 + c.dx;
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), OBJ_CONTACT_COUNT), c.contacts + 1));
            EXPECT_EQ(drift >> 4, static_cast<uint32_t>(index) & 0xF);
        } else {
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), OBJ_CONTACT_COUNT), 0));
            // 15 is the value for no neighbour. The first case also ends with nibble 15, from
            // index 15, and only the contact count tells the two apart.
            EXPECT_EQ(drift >> 4, 15u);
        }
        EXPECT_TRUE(m.ram16_is(PLORB_PAIR_COUNT, c.want_pairs));
    }
}

// Separation and current are tested against the limits one after the other, so one may be refused
// while the other still moves the plorb. In the x limit case separation reaches 0x180040, and the
// current's -0x80 is then dropped.
TEST(PlorbDrift, MovesWithinTheLimits) {
    struct Case {
        const char* name;
        uint32_t x, y;          // 16.16
        uint8_t contacts, push; // push byte: bits 6-7 direction (3 none), 4-5 the player
        int32_t player_move;    // the pushing player's x - previous x
        uint32_t want_x, want_y;
    };
    // Separation direction 2: y +0x100, x +0x200 per step at speed 0x100 (>> 8): moved by 1.5 x.
    // Current direction 1: y +0x40, x -0x80.
    const Case cases[] = {
        {"separation and current", 0x500000, 0x500000, 0, 0xC0, 0, 0x500000 + 0x300 - 0x80,
         0x500000 + 0x180 + 0x40},
        {"four contacts: twice the separation", 0x500000, 0x500000, 4, 0xC0, 0, 0x500000 + 0x600 - 0x80,
         0x500000 + 0x300 + 0x40},
        {"separation past the y limit moves neither", 0x500000, 0xCFFFFF - 0x100, 0, 0xC0, 0, 0x500000 - 0x80,
         0xCFFFFF - 0x100 + 0x40},
        {"current past the x limit: y still moves", 0x17FD40, 0x500000, 0, 0xC0, 0, 0x180040,
         0x500000 + 0x1C0},
        {"pushed towards larger x, cut to the limit", 0x500000, 0x500000, 0, 0x40, 0x50000,
         0x500000 + 0x300 - 0x80 + 0x20000, 0x500000 + 0x180 + 0x40},
        {"pushed towards smaller x by a small move", 0x500000, 0x500000, 0, 0x00, -0x1000,
         0x500000 + 0x300 - 0x80 - 0x1000, 0x500000 + 0x180 + 0x40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Drift byte 0x21 uses entry 2 for separation and entry 1 for the current. For x, 0x200 *
        // 0x100 >> 8 = 0x200, and 1.5 times that is 0x300.
        vector(m, 2, 0x100, 0x200);
        vector(m, 1, 0x40, -0x80);
        // The drift speed is the push limit's low word, as the game keeps them.
        m.ram32(GM_PLORB_PUSH_LIMIT, 0x100);
        m.rom32(PLORB_ROM_PUSHERS, player(0));
        // The push is the player's own movement since the previous position, so 0x50000 is cut to
        // 0x20000 while -0x1000 passes whole.
        Record(m, player(0))
            .l(SPR_X, 0x600000 + static_cast<uint32_t>(c.player_move))
            .l(OBJ_POS2_X, 0x600000);
        // Equal current and previous positions keep the scan from running, so the direction in the
        // low nibble stays 1.
        Record(m, plorb(0))
            .b(OBJ_DRIFT_BITS, 0x21)
            .b(OBJ_CONTACT_COUNT, c.contacts)
            .b(OBJ_PUSH, c.push)
            .l(SPR_X, c.x)
            .l(SPR_Y, c.y)
            .l(OBJ_POS2_X, c.x)
            .l(OBJ_POS2_Y, c.y);
        // With the search skipped, the preset contact count and separation direction are used as
        // they are.
        m.ram8(PLORB_PHASE, 1);
        m.regs.a[6] = plorb(0), m.regs.d[7] = 0x77;
        ASSERT_EQ(m.call(Zq_04322E, 0x04322E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(0), SPR_X), c.want_x));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(0), SPR_Y), c.want_y));
        EXPECT_TRUE(m.kept({D7}));
        EXPECT_TRUE(m.reg(D0, 1));
        EXPECT_TRUE(m.reg(D2, 0x40));
        const uint32_t push = (c.push >> 6) == 3 ? 0 : c.player_move < 0 ? 0u - 0x1000u : 0x20000u;
        EXPECT_TRUE(m.reg(D5, push));
        // The eight bytes are the x and y longs; the previous position must stay as it was.
        EXPECT_TRUE(m.changed_only({{field_addr(plorb(0), SPR_X), 8}, STACK}));
    }
}
