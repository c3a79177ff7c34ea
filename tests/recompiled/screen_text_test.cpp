// Drawing and utility routines: the text printer, play-time counters, HUD numbers and digit
// cells, tile blocks, the scroll clear, the line-RAM program and services, the colour services,
// the layer and area clears, and the xorshift step.
#include "recompiled/kernel/gm_colour.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// ---- Xorshift and the play-time counters -----------------------------------------------------------

TEST(Xorshift, StepAndSeed) {
    struct Case {
        uint32_t state, next;
    };
    // The three rows fit one step: x ^= x << 17, then x ^= x >> 15, on 32 bits. State 1 becomes
    // 0x00020001, then 0x00020005. A plain xorshift would stay at 0 for good, so 0 has to be
    // replaced first: the expected 0x0012002D is what the same step gives from 9.
    const Case cases[] = {{0, 0x0012002D}, {1, 0x00020005}, {0x80000000, 0x80010000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.state));
        Machine m;
        m.ram32(GM_XORSHIFT_STATE, c.state);
        m.regs.d[0] = 0x11, m.regs.d[1] = 0x22, m.regs.d[2] = 0x33;
        ASSERT_EQ(m.call(Zq_00657A, 0x00657A), 0);
        EXPECT_TRUE(m.ram32_is(GM_XORSHIFT_STATE, c.next));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2}));
        // The step may write its four state bytes and the 12 bytes under the entry stack pointer,
        // which are the saves of D0, D1 and D2. A write anywhere else fails the test.
        EXPECT_TRUE(m.changed_only({{GM_XORSHIFT_STATE, 4}, {m.entry.a[7] - 12, 12}}));
    }
}

// Runs both widths of counter through one set of cases. A counter moves in mode 2 and holds in
// mode 1, and at its top value it stays there instead of wrapping to 0.
TEST(PlayCounters, CountOnlyInPlayAndStopAtTheTop) {
    struct Case {
        const char* name;
        uint32_t mode, before, after;
    };
    constexpr uint32_t AT = 0x408164;
    for (bool word : {true, false}) {
        // The limit follows the width: 0xFFFF for the word counter and 0xFF for the byte counter.
        // The row one below the top shows that the limit itself can be reached: 0xFE goes to 0xFF.
        const uint32_t top = word ? 0xFFFF : 0xFF;
        const Case cases[] = {{"outside play", 1, 7, 7},
                              {"in play", 2, 7, 8},
                              {"in play at the top", 2, top, top},
                              {"in play one below the top", 2, top - 1, top}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(word ? "word " : "byte ") + c.name);
            Machine m;
            m.ram8(GM_GAME_MODE, c.mode);
            if (word)
                m.ram16(AT, c.before);
            else
                m.ram8(AT, c.before);
            ASSERT_EQ(m.call(word ? Zq_005FA6 : Zq_005FC6, word ? 0x005FA6 : 0x005FC6, {L(AT)}), 0);
            EXPECT_EQ(word ? m.peek16(AT) : m.peek8(AT), c.after);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.saved_below({D0}));
            // The byte counter is allowed one changed byte, so a word-sized write that spilled
            // into its neighbour would be caught. The other four bytes are the save of D0.
            EXPECT_TRUE(m.changed_only({{AT, word ? 2u : 1u}, {m.entry.a[7] - 4, 4}}));
        }
    }
}

// ---- Text printer ----------------------------------------------------------------------------------

void glyph(Machine& m, uint32_t code) {
    // Each byte of a glyph differs from the one before it, so a copy that is shifted or cut short
    // does not match. Glyph 65 runs 65, 66, 67 and so on, while glyph 66 starts at 66, so a wrong
    // character fails on its first byte.
    for (uint32_t i = 0; i < 32; i++) m.rom8(GM_ROM_GLYPHS + 32 * code + i, code + i);
}
::testing::AssertionResult has_glyph(const Machine& m, uint32_t x, uint32_t y, uint32_t code) {
    for (uint32_t i = 0; i < 32; i++) {
        const uint32_t at = gm_pivot_cell(x, y) + i;
        // The sum is cut to a byte because the ROM pattern was stored as bytes; without the mask,
        // codes near 255 would never match.
        if (m.peek8(at) != ((code + i) & 0xFF))
            return ::testing::AssertionFailure()
                   << "cell (" << x << ", " << y << ") byte " << i << " at " << hex(at);
    }
    return ::testing::AssertionSuccess();
}

TEST(TextPrinter, StringsLinesAndAttributes) {
    Machine m;
    glyph(m, 65), glyph(m, 66), glyph(m, 67);
    constexpr uint32_t LIST = 0x0A0000;
    // (3, 4) attribute 5: "A", new line, "BC"; then (63, 31) attribute 0x81: "C"; end.
    m.rom_bytes(LIST, {3, 4, 5, 65, 10, 66, 67, 0, 63, 31, 0x81, 67, 0, 255});
    for (int i = 0; i < 4; i++) m.regs.d[i] = 0x100 + i, m.regs.a[i] = 0x200 + i;
    ASSERT_EQ(m.call(Zq_005F16, 0x005F16, {L(LIST)}), 0);
    EXPECT_TRUE(has_glyph(m, 3, 4, 65));
    EXPECT_TRUE(has_glyph(m, 3, 5, 66));
    EXPECT_TRUE(has_glyph(m, 4, 5, 67));
    EXPECT_TRUE(has_glyph(m, 63, 31, 67));
    EXPECT_TRUE(m.ram16_is(gm_text_cell(3, 4), 5 << 9));
    EXPECT_TRUE(m.ram16_is(gm_text_cell(4, 5), 5 << 9));
    EXPECT_TRUE(m.ram16_is(gm_text_cell(63, 31), 0x0200)); // 0x81 << 9 cut to a word
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2, A3}));
    // The two maps run in different directions. Pivot cells of one column follow each other, so 64
    // bytes from (3, 4) take in (3, 5) as well. Text cells of one row follow each other, so 4
    // bytes from (3, 5) take in (4, 5).
    EXPECT_TRUE(m.changed_only({{gm_pivot_cell(3, 4), 64},
                                {gm_pivot_cell(4, 5), 32},
                                {gm_pivot_cell(63, 31), 32},
                                {gm_text_cell(3, 4), 2},
                                {gm_text_cell(3, 5), 4},
                                {gm_text_cell(63, 31), 2},
                                {m.entry.a[7] - 32, 32}}));
}

TEST(TextPrinter, ListWithoutEndBails) {
    Machine m;
    constexpr uint32_t LIST = 0x0A0000;
    // Three header bytes place the string at (0, 0) with attribute 0. The filler is 1 because 0
    // would end the string and 10 would start a new line. The printer has to give up with -1
    // instead of running on through the ROM.
    m.rom_bytes(LIST, {0, 0, 0});
    for (uint32_t i = 3; i < 0x10000; i++) m.rom8(LIST + i, 1); // a string that never ends
    EXPECT_EQ(m.call(Zq_005F16, 0x005F16, {L(LIST)}), -1);
}

// ---- Digit cells and HUD numbers -------------------------------------------------------------------

constexpr uint32_t IMAGE = 0x070000; // digit d of a set s: IMAGE + 0x1000 s + 0x10 d

void digit_tables(Machine& m) {
    uint32_t p = 1;
    // The table is built backwards from its last power: 1 at GM_ROM_POWERS_ONE, 10 one long below
    // it, up to 1,000,000,000 at 36 bytes below. Read upwards it gives the highest power first.
    // The last multiplication overflows, but p is unsigned and is not used again.
    for (int i = 0; i < 10; i++, p *= 10) m.rom32(GM_ROM_POWERS_ONE - 4 * i, p);
    // The 0 after the ones entry marks the end of the powers.
    m.rom32(GM_ROM_POWERS_ONE + 4, 0);
    const uint32_t sets[] = {GM_DIGITS_HUD, GM_DIGITS_SMALL, GM_DIGITS_PANEL, GM_DIGITS_ROUND};
    // Sixteen longs are written for each set although there are ten digits. Where the next set
    // starts right after ten, as GM_DIGITS_SMALL does after GM_DIGITS_HUD, its own pass overwrites
    // the surplus. The order of the sets therefore matters to the case that expects a digit above
    // 9.
    for (uint32_t s = 0; s < 4; s++)
        for (uint32_t d = 0; d < 16; d++) m.rom32(sets[s] + 4 * d, IMAGE + 0x1000 * s + 0x10 * d);
}

constexpr uint32_t CELLS = 0x405000;
constexpr uint32_t BLANK = GM_BLANK_DIGIT_IMAGE;

std::vector<uint32_t> images(const Machine& m, uint32_t cells, int n) {
    std::vector<uint32_t> v;
    // The image address is the first long of a display cell; the other fields of the cell are
    // skipped by the stride.
    for (int i = 0; i < n; i++) v.push_back(m.peek32(cells + DISPLAY_CELL_SIZE * i));
    return v;
}

TEST(DigitCells, ValuesCountsAndAttributes) {
    auto D = [](uint32_t d) { return IMAGE + 0x10 * d; };
    struct Case {
        const char* name;
        uint32_t value, count, attribute;
        std::vector<uint32_t> want;
    };
    // Leading zeros become the blank image, but the last digit is drawn even for 0. A negative
    // value is drawn as 0, except 0x80000000, whose negation is itself and which then reads as
    // 2147483648. The count does not limit the value: 123 in two digits gives 12 tens, and entry
    // 12 is digit 2 of the next set.
    const Case cases[] = {
        {"0 in 2 digits", 0, 2, 0, {BLANK, D(0)}},
        {"5 in 10 digits", 5, 10, 0, {BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, D(5)}},
        {"inner zeros shown", 1002, 4, 0, {D(1), D(0), D(0), D(2)}},
        {"negative shows 0", 0xFFFFFFF6, 3, 0, {BLANK, BLANK, D(0)}},
        // The long 12 places into the set lies in the next digit set, as it does in the game's ROM.
        {"too large for the count: first digit above 9", 123, 2, 0, {IMAGE + 0x1020, D(3)}},
        {"the most negative value counts as 2^31",
         0x80000000,
         10,
         0,
         {D(2), D(1), D(4), D(7), D(4), D(8), D(3), D(6), D(4), D(8)}},
        {"attribute written", 42, 2, 0x1207, {D(4), D(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        digit_tables(m);
        for (int i = 0; i < 5; i++) m.regs.d[i] = 0x300 + i;
        ASSERT_EQ(m.call(Zq_0062D4_draw, 0x0062D4,
                         {W(c.attribute), L(c.value), W(c.count), L(GM_DIGITS_HUD), L(CELLS)}),
                  0);
        EXPECT_EQ(images(m, CELLS, int(c.count)), c.want);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A1, A2}));
        // The cells drawn are exactly as many as the count, and the 32 bytes below the stack
        // pointer hold the eight saved registers, D0 to D4 and A0 to A2.
        EXPECT_TRUE(m.changed_only({{CELLS, DISPLAY_CELL_SIZE * c.count}, {m.entry.a[7] - 32, 32}}));
        for (uint32_t i = 0; i < c.count; i++) {
            const uint32_t attribute = m.peek8(CELLS + field_addr(DISPLAY_CELL_SIZE * i, CELL_ATTRIBUTE));
            // The cell takes the low byte of the attribute word: 0x1207 gives 0x07, and an
            // attribute of 0 leaves 0.
            EXPECT_EQ(attribute, (c.attribute & 0xFF) ? (c.attribute & 0xFF) : 0u);
        }
    }
}

TEST(DigitCells, ACountBeyondThePowersTableBails) {
    Machine m;
    digit_tables(m);
    // Ten powers fill the 36 bytes below the ones entry and that entry itself, so a count of 200
    // asks for places far below the table. The filler stops those longs from reading as the
    // closing 0.
    for (uint32_t at = 0x006000; at < GM_ROM_POWERS_ONE - 36; at += 4)
        m.rom32(at, 7); // no 0 before the table
    EXPECT_EQ(m.call(Zq_0062D4_draw, 0x0062D4, {W(0), L(1), W(200), L(GM_DIGITS_HUD), L(CELLS)}), -1);
}

TEST(HudNumbers, Cases) {
    constexpr uint32_t SCORE_LIST = 0x405100, PAIR_LIST = 0x405200;
    struct Case {
        const char* name;
        uint32_t which;
        std::vector<arg_t> args;
        uint32_t cells, set_index, count;
        std::vector<ram_range_t> extra;
    };
    // Each row names the cell address, the digit set and the number of digits that the case number
    // selects. Case 2 takes its address from a ROM table, the other three write to fixed
    // addresses.
    const Case cases[] = {
        {"case 2: a score", 2, {L(123456)}, SCORE_LIST, 0, 10, {}},
        {"case 8: the countdown", 8, {W(7)}, 0x4052E8, 0, 2, {}},
        {"case 9: the round", 9, {W(31)}, 0x4052FE, 3, 2, {}},
        {"case 10", 10, {W(99)}, 0x405A38, 2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        digit_tables(m);
        // The table of score lists is indexed by the case number itself, four bytes an entry, so
        // case 2 reads the third long.
        m.rom32(GM_ROM_HUD_SCORE_LISTS + 4 * 2, SCORE_LIST);
        m.regs.d[0] = 0xAAAA0000, m.regs.d[1] = 0xBBBB, m.regs.a[0] = 0xCCCC;
        const uint32_t value = c.args[0].value;
        // The case number is the first argument and the value follows it, as a long for the score
        // and as a word for the others.
        std::vector<arg_t> all = {W(c.which)};
        all.insert(all.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(m.call(Zq_00606A, 0x00606A, all), 0);
        uint32_t v = value;
        std::vector<uint32_t> want(c.count, BLANK);
        // Builds the expected images from the right, dividing by 10 until nothing is left. For 31
        // it writes 1 and then 3. For 7 it writes 7 and stops, which leaves the tens place blank.
        // The test on the last index makes a value of 0 show one digit.
        for (int i = int(c.count) - 1; i >= 0 && (v || i == int(c.count) - 1); i--, v /= 10)
            want[size_t(i)] = IMAGE + 0x1000 * c.set_index + 0x10 * (v % 10);
        EXPECT_EQ(images(m, c.cells, int(c.count)), want);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A0}));
        EXPECT_TRUE(m.saved_below({D0, D1, A0}));
        // The stack allowance is wider than the three saved registers because the HUD routine
        // calls the digit draw, which pushes its arguments and its own saves.
        EXPECT_TRUE(m.changed_only({{c.cells, DISPLAY_CELL_SIZE * c.count}, {m.entry.a[7] - 0x40, 0x40}}));
    }

    // Cases 5 and 6: the sign words of four cells, then two digits into the list.
    Machine pair;
    digit_tables(pair);
    pair.rom32(GM_ROM_HUD_PAIR_LISTS + 4 * 6, PAIR_LIST);
    ASSERT_EQ(pair.call(Zq_00606A, 0x00606A, {W(6), W(0x4321), W(58)}), 0);
    // The four words lie 10 bytes apart and start before the list address, so the same sign word
    // reaches two cells ahead of the digits as well as the digit cells. The digits come from set
    // 1: 58 gives 0x1050 and 0x1080.
    for (uint32_t at : {PAIR_LIST - 12, PAIR_LIST - 2, PAIR_LIST + 8, PAIR_LIST + 18})
        EXPECT_TRUE(pair.ram16_is(at, 0x4321));
    EXPECT_EQ(images(pair, PAIR_LIST, 2), (std::vector<uint32_t>{IMAGE + 0x1050, IMAGE + 0x1080}));

    // Case 7: two panels of two digits, each with its pair of sign words.
    Machine panel;
    digit_tables(panel);
    // The first pair of arguments goes to the higher cells: 12 is drawn at 0x4052A0 with 0x1111
    // beside it, and 34 at 0x40528C with 0x2222.
    ASSERT_EQ(panel.call(Zq_00606A, 0x00606A, {W(7), W(0x1111), W(12), W(0x2222), W(34)}), 0);
    EXPECT_TRUE(panel.ram16_is(0x405294, 0x2222));
    EXPECT_TRUE(panel.ram16_is(0x40529E, 0x2222));
    EXPECT_TRUE(panel.ram16_is(0x4052A8, 0x1111));
    EXPECT_TRUE(panel.ram16_is(0x4052B2, 0x1111));
    EXPECT_EQ(images(panel, 0x40528C, 2), (std::vector<uint32_t>{IMAGE + 0x2030, IMAGE + 0x2040}));
    EXPECT_EQ(images(panel, 0x4052A0, 2), (std::vector<uint32_t>{IMAGE + 0x2010, IMAGE + 0x2020}));

    // A case above 10 bails.
    Machine bad;
    EXPECT_EQ(bad.call(Zq_00606A, 0x00606A, {W(11), W(0)}), -1);
    // The draw bails only on a ROM whose powers table has lost its end; the HUD passes that on.
    Machine broken;
    for (uint32_t at = 0x006000; at < 0x006500; at += 4) broken.rom32(at, 7);
    EXPECT_EQ(broken.call(Zq_00606A, 0x00606A, {W(8), W(5)}), -1);
}

// ---- Tile blocks and the scroll clear --------------------------------------------------------------

TEST(TileBlocks, BlocksOfTilesWithTheirAttribute) {
    Machine m;
    constexpr uint32_t LIST = 0x0A1000, BLOCK = 0x0A2000;
    // Tile t starts at 0x10 * t and counts up, so the first and last bytes checked below tell both
    // which tile was copied and that all 32 bytes arrived.
    for (uint32_t t : {1u, 2u, 3u, 4u})
        for (uint32_t i = 0; i < 32; i++) m.rom8(GM_ROM_TILE_PATTERNS + 32 * t + i, 0x10 * t + i);
    m.rom_bytes(BLOCK, {2, 2});
    // Tile numbers follow the two size bytes row by row: 1 and 2 on the upper row, 3 and 4 on the
    // lower.
    m.rom_words(BLOCK + 2, {1, 2, 3, 4});
    // Start column 0xFF: the second column is column 0x00 (a byte count); row 6.
    m.rom32(LIST, BLOCK);
    // A list entry is 10 bytes: the block address, then the attribute, column and row as words. A
    // block address of 0 in the next entry ends the list.
    m.rom_words(LIST + 4, {0x1234, 0xFF, 6});
    m.rom32(LIST + 10, 0);
    ASSERT_EQ(m.call(Zq_00636A, 0x00636A, {L(LIST)}), 0);
    const uint32_t cols[] = {0xFF, 0x00};
    for (uint32_t y = 0; y < 2; y++)
        for (uint32_t x = 0; x < 2; x++) {
            const uint32_t t = 1 + 2 * y + x;
            EXPECT_TRUE(m.ram8_is(gm_pivot_cell(cols[x], 6 + y), 0x10 * t));
            EXPECT_TRUE(m.ram8_is(gm_pivot_cell(cols[x], 6 + y) + 31, 0x10 * t + 31));
            EXPECT_TRUE(m.ram16_is(gm_text_cell(cols[x], 6 + y), 0x1234));
        }
    // The start column stays in memory after the draw, since each new row of the block has to
    // return to it.
    EXPECT_TRUE(m.ram16_is(GM_TILE_BLOCK_COLUMN, 0xFF));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
    // The text map has fewer columns than the pivot map. Column 0xFF keeps its number in the pivot
    // cells but falls on column 0x3F, its low six bits, in the text cells.
    EXPECT_TRUE(m.changed_only({{gm_pivot_cell(0xFF, 6), 64},
                                {gm_pivot_cell(0x00, 6), 64},
                                {gm_text_cell(0x3F, 6), 2},
                                {gm_text_cell(0x3F, 7), 2},
                                {gm_text_cell(0, 6), 2},
                                {gm_text_cell(0, 7), 2},
                                {GM_TILE_BLOCK_COLUMN, 2},
                                {m.entry.a[7] - 60, 60}}));

    Machine endless;
    // The pointers are 10 bytes apart, the size of an entry, so each entry reads a block address
    // that is not 0 and the list does not end by itself.
    for (uint32_t i = 0; i < 300; i++) endless.rom32(0x0A3000 + 10 * i, 0x0A4000); // empty blocks, no end
    EXPECT_EQ(endless.call(Zq_00636A, 0x00636A, {L(0x0A3000)}), -1);
}

TEST(ScrollClear, AllTenLongs) {
    Machine m;
    // Every long gets its own non-zero value, so one that is left out shows up by its contents.
    for (uint32_t i = 0; i < 10; i++) m.ram32(GM_SCROLL_X + 4 * i, 0x11111111 * (i + 1));
    // This long lies outside the 40 bytes to be cleared and catches a loop that runs one too far.
    m.ram32(GM_SCROLL_Y + 20, 0x77);
    ASSERT_EQ(m.call(Zq_006480, 0x006480), 0);
    for (uint32_t i = 0; i < 10; i++) EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 4 * i, 0));
    EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y + 20, 0x77));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{GM_SCROLL_X, 40}}));
}

// ---- Line RAM ------------------------------------------------------------------------------------

void line_bases(Machine& m) {
    m.rom16(GM_ROM_LINE_BASE_UNFLIPPED, 0x003E);
    m.rom16(GM_ROM_LINE_BASE_FLIPPED, 0x01C0);
    // Section k gets the bits 0x1000 * k, which the fill merges into the top of each word it
    // writes.
    for (uint32_t k = 0; k < 8; k++) m.rom16(GM_ROM_LINE_SECTION_BITS + 2 * k, 0x1000 * k);
}

TEST(LineRamAddress, SectionsPositionsAndFlip) {
    struct Case {
        const char* name;
        uint32_t flip, position, section, address;
    };
    // The high byte of the section word adds 0x1000 each, its low byte 0x200 each, and the
    // position 2 bytes each: 0x0602 with position 5 adds 0x6000, 0x400 and 10. When flipped, the
    // position is subtracted from the other base. The offset is a 16-bit sum, so 0x1C0 - 0x1FE
    // becomes 0xFFC2 and the address 0x633FC2, not one below 0x624000.
    const Case cases[] = {
        {"section 0 position 0", 0, 0, 0x0000, 0x62403E},
        {"section 6, quarter 2, position 5", 0, 5, 0x0602, 0x624000 + 0x6000 + 0x400 + 10 + 0x3E},
        {"only the position's low byte counts", 0, 0x1205, 0x0000, 0x624000 + 10 + 0x3E},
        {"flipped steps down", 0xFFFF, 5, 0x0602, 0x624000 + 0x6000 + 0x400 - 10 + 0x1C0},
        {"the sum wraps at 16 bits", 0xFFFF, 0xFF, 0x0000, 0x624000 + ((0x1C0 - 0x1FE) & 0xFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        line_bases(m);
        m.ram16(GM_SCREEN_FLIP, c.flip);
        // The upper half differs from zero and from a sign extension of 0xABCD, so the register
        // passes as kept only if its upper half survives a save of the low word alone.
        m.regs.d[1] = 0x5555ABCD;
        ASSERT_EQ(m.call_service(Zq_0EE180, 0x0EE180, {W(c.position), W(c.section)}), 0);
        EXPECT_TRUE(m.reg(D0, c.address));
        EXPECT_EQ(m.service_result(), c.address);
        EXPECT_TRUE(m.kept({D1, A6}));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 0xABCD)); // D1's low word saved below
        EXPECT_TRUE(m.changed_only({{m.service_a6() - 8, 4}, {m.entry.a[7] - 2, 2}}));
    }
}

TEST(LineRamFill, SpansAndTheFlip) {
    struct Case {
        const char* name;
        uint32_t flip, count, position, section, first;
    };
    // The section is taken modulo 8 and each section is 512 bytes long. Section 9 at position 4 is
    // therefore 0x62003E + 0x200 + 8 = 0x620246.
    const Case cases[] = {
        {"unflipped position 0 of section 0", 0, 3, 0, 0, 0x62003E},
        {"flipped position 0 of section 0", 0xFFFF, 3, 0, 0, 0x6201C0},
        {"section 9 is section 1, position 4", 0, 2, 4, 9, 0x62003E + 512 + 8},
        {"flipped position 4", 0xFFFF, 2, 4, 1, 0x6201C0 + 512 - 8},
        {"count 0 writes nothing", 0, 0, 4, 1, 0x62003E + 512 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        line_bases(m);
        m.ram16(GM_SCREEN_FLIP, c.flip);
        // These values show what a word save does to the upper half of a register: 0x8001 comes
        // back as 0xFFFF8001 and 0x7FFF as 0x00007FFF, whatever stood above them.
        m.regs.d[1] = 0x12348001, m.regs.d[2] = 0x00000002, m.regs.d[3] = 0xFFFF7FFF;
        ASSERT_EQ(m.call_service(Zq_0EE11C, 0x0EE11C, {W(c.count), W(c.position), W(0x0123), W(c.section)}),
                  0);
        const uint32_t word = 0x0123 | 0x1000 * (c.section & 7);
        const int32_t step = c.flip ? -2 : 2;
        for (uint32_t i = 0; i < c.count; i++)
            EXPECT_TRUE(m.ram16_is(c.first + uint32_t(step * int32_t(i)), word));
        // A0 ends one step beyond the last word written, in the direction of the fill; with a
        // count of 0 it still points at the first position.
        EXPECT_TRUE(m.reg(A0, c.first + uint32_t(step * int32_t(c.count))));
        // D1-D3 come back from word saves, sign-extended.
        EXPECT_TRUE(m.reg(D1, 0xFFFF8001));
        EXPECT_TRUE(m.reg(D2, 0x00000002));
        EXPECT_TRUE(m.reg(D3, 0x00007FFF));
        EXPECT_TRUE(m.returned());
        // A flipped fill runs downwards, so its lowest address is that of the last word: two words
        // from 0x6203B8 start the range at 0x6203B6. A count of 0 is handled apart, since count -
        // 1 would wrap.
        const uint32_t low = c.flip ? c.first - 2 * (c.count ? c.count - 1 : 0) : c.first;
        EXPECT_TRUE(m.changed_only({{low, 2 * c.count}, {m.entry.a[7] - 6, 6}}));
    }
}

TEST(LineRamProgram, EachEntryFillsTwoSpans) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        Machine m;
        line_bases(m);
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        m.rom16(0x00655A, 0xA03A);
        m.rom16(0x0EE0F2, 0xA038);
        // An entry is three words: section, part of the section, and the value to fill with.
        // 0xFFFF in the place of a section ends the program.
        m.rom_words(GM_ROM_LINE_PROGRAM, {0x06, 0x02, 0x00FF, 0x00, 0x00, 0x8001, 0xFFFF});
        m.regs.d[0] = 0xD0D0D0D0, m.regs.d[1] = 0xD1, m.regs.d[2] = 0xD2;
        m.regs.a[0] = 0xA0A0, m.regs.a[1] = 0xA1, m.regs.a[6] = 0xA6A6;
        ASSERT_EQ(m.call(Zq_006554, 0x006554), 0);
        const uint32_t base = flipped ? 0x1C0 : 0x3E;
        const uint32_t k1 = 0x624000 + 0x6000 + 0x400 + base, k2 = 0x624000 + base;
        std::vector<ram_range_t> spans;
        for (auto [k, v] : {std::pair{k1, 0x00FFu}, std::pair{k2, 0x8001u}}) {
            // Each span is 224 words. Flipped, the address found is that of the highest word, so
            // the range starts 2 * 223 = 446 bytes lower.
            const uint32_t low = flipped ? k - 2 * 223 : k;
            for (uint32_t i = 0; i < 224; i++) {
                EXPECT_TRUE(m.ram16_is(low + 2 * i, v));
                // The second span of an entry repeats the first one 2048 bytes further on, with
                // the same value.
                EXPECT_TRUE(m.ram16_is(low + 2048 + 2 * i, v));
            }
            spans.push_back({low, 448});
            spans.push_back({low + 2048, 448});
        }
        // The flip also decides which of two words receives the closing mark.
        const uint32_t mark = flipped ? GM_LINE_PROGRAM_MARK_FLIPPED : GM_LINE_PROGRAM_MARK;
        EXPECT_TRUE(m.ram16_is(mark, 0x0800));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
        spans.push_back({mark, 2});
        spans.push_back({m.entry.a[7] - 0x60, 0x60});
        EXPECT_TRUE(m.changed_only(spans));
    }
    Machine endless;
    line_bases(endless);
    // Entries of zeros are valid and never hold the 0xFFFF that ends the program, so the
    // interpreter has to stop on its own limit.
    for (uint32_t i = 0; i < 2000; i++) endless.rom_words(GM_ROM_LINE_PROGRAM + 6 * i, {0, 0, 0});
    EXPECT_EQ(endless.call(Zq_006554, 0x006554), -1);
}

// ---- Colours ---------------------------------------------------------------------------------------

TEST(ColourServices, ScaleAndBlend) {
    Machine s;
    // The level is the low word of D2, 0x80 of 0x100, and the 0xFFFF above it must not count.
    // Halving each channel turns FF, 80 and 40 into 7F, 40 and 20. D0 is left with the top channel
    // alone.
    s.regs.d[3] = 0x00FF8040, s.regs.d[2] = 0xFFFF0080;
    ASSERT_EQ(s.call(Zq_0EDE40, 0x0EDE40), 0);
    EXPECT_TRUE(s.reg(D1, 0x007F4020));
    EXPECT_TRUE(s.reg(D0, 0x007F0000));
    EXPECT_TRUE(s.returned());

    struct Case {
        uint32_t level, blend;
    };
    constexpr uint32_t A = 0x00102030, B = 0x00F0E0D0;
    // The level runs from 0, all A, to 256, all B. 0x8000 is above the range and gives B, so it is
    // not taken as a negative number. At 128 each channel is the mean, and the pairs 10/F0, 20/E0
    // and 30/D0 all meet at 0x80.
    const Case cases[] = {{0, A}, {256, B}, {0x8000, B}, {128, 0x00808080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Machine m;
        m.regs.d[1] = 1, m.regs.d[2] = 2, m.regs.d[3] = 3;
        ASSERT_EQ(m.call_service(Zq_0EDE0E, 0x0EDE0E, {L(A), L(B), W(c.level)}), 0);
        EXPECT_EQ(m.service_result(), c.blend);
        EXPECT_TRUE(m.kept({D1, D2, D3}));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{m.service_a6() - 8, 4}, {m.entry.a[7] - 12, 12}}));
    }
}

TEST(ColourServices, HsvEntries) {
    struct Case {
        const char* name;
        uint32_t entry, colour;
    };
    // An entry holds the hue in its upper word, then a byte of saturation and a byte of value. The
    // hue has six sectors of 0x100, and each one is tried at its middle. For 0x00808080 the
    // highest channel is 0x80, the lowest 0x80 less half of itself, 0x40, and the middle one
    // halfway between, 0x60.
    const Case cases[] = {
        {"no saturation is grey", 0x03400077, 0x00777777},
        {"hue 0 full", 0x0000FFFF, 0x00FF0000},
        {"hue 0x80 half saturation", 0x00808080, 0x00806040},
        {"hue 0x180", 0x0180FF80, 0x00408000},
        {"hue 0x280", 0x0280FF80, 0x00008040},
        {"hue 0x380", 0x0380FF80, 0x00004080},
        {"hue 0x480", 0x0480FF80, 0x00400080},
        {"hue 0x580", 0x0580FF80, 0x00800040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        constexpr uint32_t SRC = 0x0A5000, DST = 0x440100;
        // Two equal entries show that source and destination both advance, and A0 ends just past
        // the second colour written.
        m.rom_longs(SRC, {c.entry, c.entry});
        ASSERT_EQ(m.call_service(Zq_0EDF96, 0x0EDF96, {W(2), L(DST), L(SRC)}), 0);
        EXPECT_TRUE(m.ram32_is(DST, c.colour));
        EXPECT_TRUE(m.ram32_is(DST + 4, c.colour));
        EXPECT_TRUE(m.reg(A0, DST + 8));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A1}));
        EXPECT_TRUE(m.changed_only({{DST, 8}, {m.entry.a[7] - 32, 32}}));
    }
    Machine none;
    // With a count of 0 no colour is written, and A0 keeps the caller's value instead of the
    // destination address.
    none.regs.a[0] = 0x1234;
    ASSERT_EQ(none.call_service(Zq_0EDF96, 0x0EDF96, {W(0), L(0x440100), L(0x0A5000)}), 0);
    EXPECT_TRUE(none.reg(A0, 0x1234));
    EXPECT_TRUE(none.changed_only({{none.entry.a[7] - 32, 32}}));
}

// ---- Layer and area clears -------------------------------------------------------------------------

TEST(LayerClears, SelectedPlayfieldsOnly) {
    Machine m;
    const uint32_t layers[] = {0x610000, 0x612000, 0x614000, 0x616000};
    m.rom_longs(GM_ROM_LAYER_ADDRESSES, {layers[0], layers[1], layers[2], layers[3]});
    // Marking the first and last long of each 0x2000-byte layer shows that a selected one is
    // cleared to its end and that its neighbours are untouched.
    for (uint32_t l : layers) m.ram32(l, 0xFFFFFFFF), m.ram32(l + 0x1FFC, 0xFFFFFFFF);
    m.regs.d[1] = 0xABCD1234;
    // Bit n of the mask selects layer n, so 0x5 clears layers 0 and 2.
    ASSERT_EQ(m.call_service(Zq_0EEBBA, 0x0EEBBA, {W(0x5)}), 0);
    EXPECT_TRUE(m.ram32_is(layers[0], 0));
    EXPECT_TRUE(m.ram32_is(layers[0] + 0x1FFC, 0));
    EXPECT_TRUE(m.ram32_is(layers[1], 0xFFFFFFFF));
    EXPECT_TRUE(m.ram32_is(layers[2] + 0x1FFC, 0));
    EXPECT_TRUE(m.ram32_is(layers[3], 0xFFFFFFFF));
    // The loop counter is left in D0; a 68000 count-down loop of the DBRA kind ends when the low
    // word passes 0 and reaches 0xFFFF.
    EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0xFFFFu);
    EXPECT_TRUE(m.kept({D1}));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{layers[0], 0x2000}, {layers[2], 0x2000}, {m.entry.a[7] - 2, 2}}));
}

TEST(AreaClears, ProductsAndTheWrap) {
    Machine m;
    // Area 0: 16 x 4 = 64 bytes = 16 longs; area 1: 0 x 5 wraps to 65,536 longs (all the video RAM
    // from 0x600000); area 3: 2 x 2 = 1 long; area 2 is not selected.
    m.rom_words(GM_ROM_AREA_WIDTHS, {16, 0, 9, 2});
    m.rom_words(GM_ROM_AREA_HEIGHTS, {4, 5, 9, 2});
    m.rom_longs(GM_ROM_AREA_STARTS, {0x440000, 0x600000, 0x440200, 0x440100});
    // Twice the length of area 0 is filled, so the long right after its 16 longs can prove that
    // the clear stopped in time.
    for (uint32_t i = 0; i < 0x20; i++) m.ram32(0x440000 + 4 * i, 0x01010101);
    m.ram32(0x440100, 0x22), m.ram32(0x440104, 0x33);
    m.ram32(0x440200, 0x44);
    m.ram32(0x600000, 0x55), m.ram32(0x63FFFC, 0x66);
    m.regs.d[1] = 0x12345678;
    // 0xB selects areas 0, 1 and 3. The wrap of area 1 comes from counting down from the length
    // less one: 0 - 1 is 0xFFFF, which means 65,536 passes.
    ASSERT_EQ(m.call_service(Zq_0EF08C, 0x0EF08C, {W(0xB)}), 0);
    EXPECT_TRUE(m.ram32_is(0x440000 + 4 * 15, 0));
    EXPECT_TRUE(m.ram32_is(0x440000 + 4 * 16, 0x01010101));
    EXPECT_TRUE(m.ram32_is(0x440100, 0));
    EXPECT_TRUE(m.ram32_is(0x440104, 0x33));
    EXPECT_TRUE(m.ram32_is(0x440200, 0x44));
    EXPECT_TRUE(m.ram32_is(0x600000, 0));
    EXPECT_TRUE(m.ram32_is(0x63FFFC, 0));
    // A0 holds the end of area 0, 0x440000 + 64, and not that of area 3, so area 0 is the last one
    // cleared.
    EXPECT_TRUE(m.reg(A0, 0x440040));
    EXPECT_TRUE(m.reg(D0, 0x0000FFFF));
    EXPECT_TRUE(m.kept({D1}));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{0x440000, 64}, {0x440100, 4}, {0x600000, 0x40000}, {m.entry.a[7] - 4, 4}}));
}

} // namespace
