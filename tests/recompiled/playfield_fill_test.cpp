// Playfield, text and line-RAM fills: the row writers, the tile-map copy and its lists, the
// playfield clears, the line-RAM program with tile maps, the line-RAM section fills and the text
// fill.
#include "recompiled/rounds_screens/gm_playfield_fill.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The map lies in ROM and the destination inside the playfield area from 0x610000 to 0x618000 that
// the clear tests cover.
constexpr uint32_t MAP = 0x0A0000;
constexpr uint32_t DEST = 0x610100;

// ---- Row writers -----------------------------------------------------------------------------------

TEST(PlayfieldRowWriters, ForwardsAndBackwards) {
    struct Case {
        const char* name;
        bool backwards;
        // The count is the number of cells minus 1, so 0 still writes one cell and there is no way
        // to ask for none.
        uint32_t count; // D3.w
    };
    const Case cases[] = {{"forwards, one cell", false, 0},
                          {"forwards, three cells", false, 2},
                          {"backwards, one cell", true, 0},
                          {"backwards, three cells", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(MAP, {0x0011, 0x0022, 0x0033, 0x0044});
        // Starting 0x40 bytes in leaves room on both sides, so cells written in the wrong
        // direction are seen by the range check.
        const uint32_t start = DEST + 0x40;
        // The high halves are junk on purpose: just the low words of D0 and D3 may be used.
        m.regs.d[0] = 0xABCD0123, m.regs.d[3] = 0x77770000 | c.count;
        m.regs.a[0] = MAP, m.regs.a[2] = start;
        ASSERT_EQ(m.call(c.backwards ? Zq_01B496 : Zq_01B48C, c.backwards ? 0x01B496 : 0x01B48C), 0);
        const uint32_t cells = c.count + 1;
        for (uint32_t i = 0; i < cells; i++) {
            const uint32_t cell = c.backwards ? start - 4 * (i + 1) : start + 4 * i;
            EXPECT_TRUE(m.ram16_is(cell, 0x0123));
            EXPECT_TRUE(m.ram16_is(cell + 2, 0x11 * (i + 1)));
        }
        // The loop counts the low word down past 0 to 0xFFFF and leaves the high half alone.
        // Callers see this value, so D3 is not preserved here.
        EXPECT_TRUE(m.reg(D3, 0x7777FFFF));
        EXPECT_TRUE(m.reg(A0, MAP + 2 * cells));
        EXPECT_TRUE(m.reg(A2, c.backwards ? start - 4 * cells : start + 4 * cells));
        EXPECT_TRUE(m.kept({D0, D1, D2}));
        EXPECT_TRUE(m.returned());
        // No stack range is allowed, as the row writers save nothing. The copy below saves the
        // registers for them.
        EXPECT_TRUE(m.changed_only({{c.backwards ? start - 4 * cells : start, 4 * cells}}));
    }
}

// ---- Tile-map copy ---------------------------------------------------------------------------------

void fill_regs(Machine& m) {
    for (int i = 0; i < 4; i++) m.regs.d[i] = 0xD0000000u + i, m.regs.a[i] = 0xA0000000u + i;
}

// A map starts with its width and height, each minus 1, followed by the tiles row by row. The copy
// adds 0x400 to the attribute, and bit 14 of the sum decides whether rows are written backwards.
TEST(TileMapCopy, ForwardMirroredAndOneCell) {
    struct Case {
        const char* name;
        uint32_t w, h, attribute;
        bool mirrored;
    };
    // 0x3C05 + 0x400 = 0x4005 shows that the bit is tested after the addition, since 0x3C05 itself
    // does not have it. 0x4001 becomes 0x4401 and keeps it, and 0x011E becomes 0x051E and runs
    // forwards.
    const Case cases[] = {{"2 x 2 forwards", 1, 1, 0x011E, false},
                          {"3 x 2 mirrored by the bias", 2, 1, 0x3C05, true},
                          {"bit 14 already set", 1, 0, 0x4001, true},
                          {"one cell", 0, 0, 0x0001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom8(MAP, c.w), m.rom8(MAP + 1, c.h);
        const uint32_t w = c.w + 1, h = c.h + 1;
        for (uint32_t i = 0; i < w * h; i++) m.rom16(MAP + 2 + 2 * i, 0x100 + i);
        fill_regs(m);
        ASSERT_EQ(m.call(Zq_01B434_copy, 0x01B434, {L(DEST), W(c.attribute), L(MAP)}), 0);
        const uint32_t attribute = (c.attribute + 0x400) & 0xFFFF;
        std::vector<ram_range_t> changed;
        for (uint32_t y = 0; y < h; y++) {
            for (uint32_t x = 0; x < w; x++) {
                // Mirroring reverses the columns inside the map's own width and leaves the rows in
                // order. In the 3 x 2 map the first tile goes to column 2 and the third to column
                // 0.
                const uint32_t column = c.mirrored ? w - 1 - x : x;
                // Playfield rows are 256 bytes apart, which is 64 cells of 4 bytes.
                const uint32_t cell = DEST + 256 * y + 4 * column;
                EXPECT_TRUE(m.ram16_is(cell, attribute));
                EXPECT_TRUE(m.ram16_is(cell + 2, 0x100 + w * y + x));
            }
            changed.push_back({DEST + 256 * y, 4 * w});
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2, A3}));
        // 36 bytes are eight saved longs plus the 4-byte return address of the row writer.
        changed.push_back({m.entry.a[7] - 36, 36}); // the saves and the row writer's return
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// A null map is a request to clear: 0x2000 bytes from the destination become 0, whatever the
// attribute says. The marks just outside both ends must survive.
TEST(TileMapCopy, NullSourceClears8K) {
    Machine m;
    for (uint32_t at : {DEST - 2, DEST, DEST + 0x1FFE, DEST + 0x2000}) m.ram16(at, 0x5A5A);
    fill_regs(m);
    ASSERT_EQ(m.call(Zq_01B434_copy, 0x01B434, {L(DEST), W(0x011E), L(0)}), 0);
    EXPECT_TRUE(m.ram16_is(DEST, 0));
    EXPECT_TRUE(m.ram16_is(DEST + 0x1FFE, 0));
    EXPECT_TRUE(m.ram16_is(DEST - 2, 0x5A5A));
    EXPECT_TRUE(m.ram16_is(DEST + 0x2000, 0x5A5A));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
    // The stack use drops to the eight saves, 32 bytes, as no row writer is called on this path.
    EXPECT_TRUE(m.changed_only({{DEST, 0x2000}, {m.entry.a[7] - 32, 32}}));
}

// ---- Playfield clears ------------------------------------------------------------------------------

TEST(PlayfieldClears, EachClearItsOwnAreas) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, from, to;
        uint32_t stack; // dead-stack bytes below the entry A7
    };
    const Case cases[] = {{"all four", Zq_01B3E0, 0x01B3E0, 0x610000, 0x618000, 12},
                          {"the second", Zq_01B3FE, 0x01B3FE, 0x612000, 0x614000, 8},
                          {"the third", Zq_01B40A, 0x01B40A, 0x614000, 0x616000, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // A step of 0x1FFE, slightly less than an area, puts at least one mark in each of the
        // four: 0x610000, 0x611FFE, 0x613FFC, 0x615FFA and 0x617FF8.
        for (uint32_t at = 0x610000; at < 0x618000; at += 0x1FFE) m.ram16(at, 0x1234);
        m.ram16(0x618000, 0x1234);
        m.regs.d[0] = 0xD0, m.regs.a[0] = 0xA0;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        for (uint32_t at = 0x610000; at <= 0x618000; at += 0x1FFE)
            EXPECT_TRUE(m.ram16_is(at, at >= c.from && at < c.to ? 0 : 0x1234)) << hex(at);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, A0}));
        EXPECT_TRUE(m.changed_only({{c.from, c.to - c.from}, {m.entry.a[7] - c.stack, c.stack}}));
    }
}

// ---- Tile-map lists --------------------------------------------------------------------------------

constexpr uint32_t LIST = 0x0B0000;

void small_maps(Machine& m) {
    m.rom_bytes(MAP, {0, 0}); // one cell
    m.rom16(MAP + 2, 0x0AAA);
    m.rom_bytes(MAP + 0x10, {1, 0}); // two cells
    m.rom_words(MAP + 0x12, {0x0BBB, 0x0CCC});
}
// n = 1: the one-cell map at 0x610000 and the two-cell map, mirrored, at 0x614100.
void two_entries(Machine& m, uint32_t at) {
    m.rom16(at, 1);
    m.rom32(at + 2, MAP), m.rom16(at + 6, 0x0010), m.rom32(at + 8, 0x610000);
    m.rom32(at + 12, MAP + 0x10), m.rom16(at + 16, 0x3C00), m.rom32(at + 18, 0x614100);
}
// The copy's bias shows in both attributes: 0x0010 becomes 0x0410, and 0x3C00 becomes 0x4000,
// which sets bit 14 and swaps the two tiles.
void expect_two_maps(const Machine& m) {
    EXPECT_TRUE(m.ram16_is(0x610000, 0x0410));
    EXPECT_TRUE(m.ram16_is(0x610002, 0x0AAA));
    EXPECT_TRUE(m.ram16_is(0x614100, 0x4000));
    EXPECT_TRUE(m.ram16_is(0x614102, 0x0CCC));
    EXPECT_TRUE(m.ram16_is(0x614104, 0x4000));
    EXPECT_TRUE(m.ram16_is(0x614106, 0x0BBB));
}

TEST(TileMapList, EveryEntryInOrder) {
    Machine m;
    small_maps(m);
    two_entries(m, LIST);
    m.regs.d[0] = 0xD0D0D0D0, m.regs.a[0] = 0xA0A0A0A0;
    ASSERT_EQ(m.call(Zq_01B4A0, 0x01B4A0, {L(LIST)}), 0);
    expect_two_maps(m);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, A0}));
    EXPECT_TRUE(m.saved_below({D0, A0}));
    // The saves, the pushed entry, the copy's return and its saves and row writer's return.
    EXPECT_TRUE(m.changed_only({{0x610000, 4}, {0x614100, 8}, {m.entry.a[7] - 62, 62}}));
}

// ---- Line-RAM program with tile maps ---------------------------------------------------------------

// The address service's base words, as the real ROM has them.
void line_bases(Machine& m) {
    m.rom16(GM_ROM_LINE_BASE_UNFLIPPED, 0x3E);
    m.rom16(GM_ROM_LINE_BASE_FLIPPED, 0x1C0);
}

// The list begins with the address of a line program, followed by an ordinary tile-map list. The
// program consists of three-word records and ends at 0xFFFF. Both screen orientations are run
// because the flip changes the base address and the direction of the lines.
TEST(LineProgramAndMaps, SpansMarkAndMaps) {
    constexpr uint32_t PROGRAM = 0x0B1000;
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        Machine m;
        line_bases(m);
        small_maps(m);
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        m.rom16(0x01C768, 0xA03A);
        m.rom16(0x0EE0F2, 0xA038);
        m.rom_words(PROGRAM, {0x06, 0x02, 0x00FF, 0xFFFF});
        m.rom32(LIST, PROGRAM);
        two_entries(m, LIST + 4);
        m.regs.d[0] = 0xD0D0D0D0, m.regs.d[1] = 0xD1, m.regs.d[2] = 0xD2;
        m.regs.a[0] = 0xA0A0, m.regs.a[1] = 0xA1, m.regs.a[6] = 0xA6A6;
        ASSERT_EQ(m.call(Zq_01B4C2, 0x01B4C2, {L(LIST)}), 0);
        // The program's first two words select the section: 6 gives 6 x 0x1000 and 2 gives 2 x
        // 0x200. Unflipped, the first line is at 0x62A43E.
        const uint32_t k = 0x624000 + 0x6000 + 0x400 + (flipped ? 0x1C0 : 0x3E);
        // When flipped the lines run downwards from 0x62A5C0, so the lowest of the 224 words is
        // 446 bytes below it, at 0x62A402.
        const uint32_t low = flipped ? k - 2 * 223 : k;
        for (uint32_t i = 0; i < 224; i++) {
            EXPECT_TRUE(m.ram16_is(low + 2 * i, 0x00FF));
            // The value is written a second time 2048 bytes higher, for the same 224 lines.
            EXPECT_TRUE(m.ram16_is(low + 2048 + 2 * i, 0x00FF));
        }
        const uint32_t mark = flipped ? 0x6261C2 : 0x626000;
        EXPECT_TRUE(m.ram16_is(mark, 0x0800));
        expect_two_maps(m);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
        EXPECT_TRUE(m.saved_below({D0, A0}));
        EXPECT_TRUE(m.changed_only({{low, 448},
                                    {low + 2048, 448},
                                    {mark, 2},
                                    {0x610000, 4},
                                    {0x614100, 8},
                                    {m.entry.a[7] - 0x70, 0x70}}));
    }
    // A program without its 0xFFFF end mark must make the routine give up with -1 and not loop for
    // ever. The 2000 records of zeros supply enough data for that limit to be reached.
    Machine endless;
    line_bases(endless);
    endless.rom32(LIST, PROGRAM);
    for (uint32_t i = 0; i < 2000; i++) endless.rom_words(PROGRAM + 6 * i, {0, 0, 0});
    EXPECT_EQ(endless.call(Zq_01B4C2, 0x01B4C2, {L(LIST)}), -1);
}

// ---- Line-RAM section fills ------------------------------------------------------------------------

// Row word 5 unflipped, 9 flipped; the address of (section, row) as the address service gives it.
void row_words(Machine& m, bool flipped) {
    line_bases(m);
    m.rom16(0x0064D4, 5);
    m.rom16(0x0064D2, 9);
    m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
}
// Computes the expected address independently of the routine. Bits 8-10 of the section number
// select a 0x1000 block and bits 0-1 a 0x200 part of it. The row word is doubled, then added
// unflipped or subtracted flipped. Section 0x501 gives 0x629200 + 0x3E + 10 = 0x629248 unflipped
// and 0x629200 + 0x1C0 - 18 = 0x6293AE flipped.
uint32_t section_address(uint32_t section, bool flipped) {
    const uint32_t p = flipped ? 9 : 5;
    const uint32_t base = ((section >> 8) & 7) << 12 | (section & 3) << 9;
    return 0x624000 + ((base + (flipped ? 0x1C0 - 2 * p : 0x3E + 2 * p)) & 0xFFFF);
}

TEST(LineSectionFills, PriorityAndClearedSections) {
    for (bool flipped : {false, true}) {
        for (bool priority : {true, false}) {
            SCOPED_TRACE(std::string(flipped ? "flipped " : "") + (priority ? "priority" : "cleared"));
            Machine m;
            row_words(m, flipped);
            const uint32_t at = section_address(priority ? 0x200 : 0x602, flipped);
            // One line more than the 224 of a section is seeded, to catch a fill that runs too
            // far.
            for (uint32_t i = 0; i < 225; i++) m.ram16(at + 2 * i, 0x1100 + i);
            m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1D1D1D1, m.regs.a[0] = 0xA0;
            ASSERT_EQ(m.call(priority ? Zq_01C63A : Zq_01C6F2, priority ? 0x01C63A : 0x01C6F2), 0);
            for (uint32_t i = 0; i < 224; i++)
                EXPECT_TRUE(m.ram16_is(at + 2 * i, priority ? 0xA200 | ((0x1100 + i) & 0xFF) : 0));
            EXPECT_TRUE(m.ram16_is(at + 448, 0x1100 + 224)); // one line past the section
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.kept({D0, D1, A0, A6}));
            EXPECT_TRUE(m.saved_below({D0, D1, A0}));
            EXPECT_TRUE(m.changed_only({{at, 448}, {m.entry.a[7] - 0x30, 0x30}}));
        }
    }
}

// A run is a count and the word to repeat, and a count of 0 ends the list. {2, 0x0101, 1, 0x0202,
// 0} therefore writes three words. The end test comes before the first write, so a list that
// starts with 0 changes no line RAM.
TEST(LineSectionFills, RunsUpToACountOfZero) {
    constexpr uint32_t RUNS = 0x0B2000;
    struct Case {
        const char* name;
        std::vector<uint32_t> runs;
        std::vector<uint32_t> words;
    };
    const std::vector<Case> cases = {
        {"two runs", {2, 0x0101, 1, 0x0202, 0}, {0x0101, 0x0101, 0x0202}},
        {"a first count of 0 writes nothing", {0, 0x0101}, {}},
    };
    for (bool flipped : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(flipped ? "flipped " : "") + c.name);
            Machine m;
            row_words(m, flipped);
            for (size_t i = 0; i < c.runs.size(); i++) m.rom16(RUNS + 2 * uint32_t(i), c.runs[i]);
            for (int i = 0; i < 5; i++) m.regs.d[i] = 0xD0 + i, m.regs.a[i] = 0xA0 + i;
            ASSERT_EQ(m.call(Zq_01C724, 0x01C724, {L(RUNS), W(0x0501)}), 0);
            const uint32_t at = section_address(0x0501, flipped);
            for (size_t i = 0; i < c.words.size(); i++)
                EXPECT_TRUE(m.ram16_is(at + 2 * uint32_t(i), c.words[i]));
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
            EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1}));
            // The address service ran even when nothing is written: its frame, with the row word's
            // flags in the SR word (5 and 9: neither N nor Z), lies below the saves and the two words.
            EXPECT_EQ(m.peek32(m.entry.a[7] - 30), 0x01C744u);
            // The five saved registers and the two pushed words take 24 bytes, so the frame's SR
            // word lies at -32 and its return address at -30. 0x2000 has the supervisor bit alone.
            EXPECT_EQ(m.peek16(m.entry.a[7] - 32), 0x2000u);
            EXPECT_TRUE(m.changed_only({{at, 2 * uint32_t(c.words.size())}, {m.entry.a[7] - 0x40, 0x40}}));
        }
    }
    Machine endless;
    row_words(endless, false);
    for (uint32_t i = 0; i < 1100; i++) endless.rom_words(RUNS + 4 * i, {1, 7});
    EXPECT_EQ(endless.call(Zq_01C724, 0x01C724, {L(RUNS), W(0x0501)}), -1);
    // The missing end mark is found before anything is written, so the machine is still in its
    // entry state when the routine gives back -1.
    EXPECT_TRUE(endless.changed_only({}));
}

// ---- Text fill and the entry left to the interpreter -----------------------------------------------

TEST(TextFill, EveryCellTheAttribute) {
    Machine m;
    m.ram16(0x61BFFE, 0x7777), m.ram16(0x61E000, 0x7777);
    m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1, m.regs.a[0] = 0xA0;
    ASSERT_EQ(m.call(Zq_01C78C, 0x01C78C, {W(3)}), 0);
    // The step of 0x3FE samples the area instead of reading every word. The last word is checked
    // separately because the steps do not land on it.
    for (uint32_t at = 0x61C000; at < 0x61E000; at += 0x3FE) EXPECT_TRUE(m.ram16_is(at, 0x0600));
    EXPECT_TRUE(m.ram16_is(0x61DFFE, 0x0600));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, A0}));
    EXPECT_TRUE(m.changed_only({{0x61C000, 0x2000}, {m.entry.a[7] - 12, 12}}));
}

// Returning -1 leaves the work to the interpreter, so the entry must not have changed any memory
// before that.
TEST(InterpretedEntry, AlwaysGivesBack) {
    Machine m;
    EXPECT_EQ(m.call(Zq_0A9F54, 0x0A9F54), -1);
    EXPECT_TRUE(m.changed_only({}));
}

} // namespace
