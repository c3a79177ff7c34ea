// Palette blocks of the scenes: freeing them, the loader and its two endings, the palette sets,
// the colour blend and cross-fade of the title, and the colour display.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/panels_displays/gm_palette_blocks.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// LIST is filled with palette numbers by each loader test; SOURCE stays unfilled, because the
// tests follow only its address into the queue and never the colours behind it.
constexpr uint32_t LIST = 0x0C3000;
constexpr uint32_t SOURCE = 0x0C4000;

// Address of entry n of the deferred copy table. The tests queue at most one copy on a fresh
// machine, so they look at entry 0.
uint32_t slot(uint32_t n) {
    return GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
}

} // namespace

TEST(PaletteBlocks, FreeingClearsBothTablesAndKeepsD0A0) {
    Machine m;
    // Fills both tables and one long on either side with non-zero bytes, so that a clear that
    // stops short or runs over is visible.
    for (uint32_t at = GM_PALBLOCK_USE - 4; at < GM_PALBLOCK_TABLES_END + 4; at += 4) m.ram32(at, 0x01010101);
    m.regs.d[0] = 0x11;
    m.regs.a[0] = 0x22;
    ASSERT_EQ(m.call(Zq_09B918, 0x09B918), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_PALBLOCK_USE - 4, 0x01010101));
    EXPECT_TRUE(m.ram32_is(GM_PALBLOCK_TABLES_END, 0x01010101));
    EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 63, 0));
    EXPECT_TRUE(m.kept({D0, A0}));
    EXPECT_TRUE(m.saved_below({D0, A0}));
    // 320 bytes are the 256 use bytes and the 64 block bytes that follow them; the 8 stack bytes
    // hold the saved D0 and A0.
    EXPECT_TRUE(m.changed_only({{GM_PALBLOCK_USE, 320}, {m.entry.a[7] - 8, 8}}));
}

// Loads whose palettes all have blocks, or find none free, end at the list end and return.
TEST(PaletteLoader, WalksTheListWithoutATransfer) {
    struct Case {
        const char* name;
        uint32_t source, last_source; // the source the last step was given
        bool none_free;
    };
    // The source moves on by 128 bytes for each list entry, loaded or not, so the third of three
    // entries gets SOURCE + 256. A source of 0 selects the ROM defaults and must stay 0.
    const Case cases[] = {{"all have blocks, defaults", 0, 0, false},
                          {"all have blocks, a source advances on every entry", SOURCE, SOURCE + 256, false},
                          {"no block free", SOURCE, SOURCE + 256, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(LIST, {4, 5, 6, 0xFFFF});
        if (c.none_free) {
            // The search starts at use index 64 * first and goes up in steps of 2 for at most 64
            // tries, so all 64 candidates for first block 1 have to be taken.
            for (uint32_t j = 0; j < 64; j++) m.ram8(GM_PALBLOCK_USE + 64 + 2 * j, 1);
        } else {
            // A non-zero block byte means the palette already has its block; palettes 4, 5 and 6
            // are then skipped without a search.
            m.ram_bytes(GM_PALBLOCK_OF + 4, {2, 4, 6});
        }
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.d[1] = 0xD1D1D1D1;
        m.regs.a[1] = 0xA1A1A1A1;
        ASSERT_EQ(m.call(Zq_09B942, 0x09B942, {W(1), L(c.source), L(LIST)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A1}));
        // The stack pointer at entry. The words left below it show the arguments of the last inner
        // step: source at -20, palette 6 at -22, first use index 64 at -24, and under them the
        // return address.
        const uint32_t e = m.entry.a[7];
        EXPECT_TRUE(m.ram32_is(e - 20, c.last_source));
        EXPECT_TRUE(m.ram16_is(e - 22, 6));
        EXPECT_TRUE(m.ram16_is(e - 24, 64));
        EXPECT_TRUE(m.ram32_is(e - 28, 0x09B966));
        // Only stack below the entry may differ: with no transfer, neither the two tables nor the
        // copy queue is touched.
        EXPECT_TRUE(m.changed_only({{e - 44, 44}}));
    }
}

// The load that reaches a transfer is the interpreter's; its body takes the block, queues the
// colours and stops with the word 1 pushed.
TEST(PaletteLoader, TheFirstTransferEndsTheLoad) {
    struct Case {
        const char* name;
        uint32_t first, n, source;
        uint32_t index, from; // use index taken, colours sent from
        // The low word expected in D1 at the end: the palette number when a source is given, or
        // its byte offset of 128 * n into the defaults.
        uint32_t d1;
    };
    // Index 64 is taken beforehand, so the search settles on 66. In the first case the colours
    // start at SOURCE + 128 because the list's first entry, though skipped, used up 128 bytes.
    // 0x1FF read as a signed 9-bit number is -1, which puts the colours 128 bytes before the
    // defaults.
    const Case cases[] = {
        {"a source, the second entry", 1, 7, SOURCE, 66, SOURCE + 128, 7},
        {"the ROM defaults", 1, 7, 0, 66, 0x09B9FC + 128 * 7, 128 * 7},
        {"the defaults by a signed 9-bit number", 1, 0x1FF, 0, 66, 0x09B9FC - 128, 0xFF80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(LIST, {5, c.n, 9, 0xFFFF});
        m.ram8(GM_PALBLOCK_OF + 5, 2);   // palette 5 has its block
        m.ram8(GM_PALBLOCK_USE + 64, 1); // the first try is taken
        m.regs.a[6] = 0xA6A6A6A6;
        m.regs.a[0] = 0xA0A0A0A0;
        // The plain entry refuses a load that needs a transfer by returning -1; the body is then
        // called with the same arguments and does the work.
        EXPECT_EQ(m.call(Zq_09B942, 0x09B942, {W(c.first), L(c.source), L(LIST)}), -1);
        ASSERT_EQ(m.call(Zq_09B942_body, 0x09B942, {W(c.first), L(c.source), L(LIST)}), 0);
        const uint32_t e = m.entry.a[7];
        EXPECT_EQ(m.regs.pc, 0x09B942u);
        // The load does not return here: the stack stays 46 bytes below the entry, with the word 1
        // on top and PC still at the routine's own address.
        EXPECT_TRUE(m.reg(A7, e - 46));
        EXPECT_TRUE(m.ram16_is(e - 46, 1));
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_USE + c.index, 1));
        // The table is indexed by the 16-bit number, so 0x1FF means byte 511 here, although the
        // same number counted as -1 for the colour address.
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + int16_t(c.n), c.index));
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 9, 0)); // the rest of the list is not loaded
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_SOURCE), c.from));
        // A use index stands for 64 bytes of the destination, and a block of 32 longs takes two of
        // them, hence the step of 2. Index 66 gives 0x444000 + 0x1080 = 0x445080.
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_DEST), 0x444000 + 64 * c.index));
        EXPECT_TRUE(m.ram16_is(field_addr(slot(0), DCOPY_COUNT), 32));
        EXPECT_TRUE(m.reg(D0, 0));      // the copy's answer, from the handler's save slot
        EXPECT_TRUE(m.reg(A0, c.from)); // as the handler saved it
        EXPECT_TRUE(m.reg(A6, 0xA6A6A6A6));
        EXPECT_EQ(m.regs.d[1] & 0xFFFF, c.d1);
        EXPECT_EQ(m.regs.d[2] & 0xFFFF, 62u); // two tries
        EXPECT_TRUE(m.ram32_is(e - 28, 0x09B966));
        // Exactly one use byte, one block byte and one queue entry may change besides the stack,
        // which proves that the entry after the transfer was not begun.
        EXPECT_TRUE(m.changed_only({{e - 84, 84},
                                    {GM_PALBLOCK_USE + c.index, 1},
                                    {GM_PALBLOCK_OF + int16_t(c.n), 1},
                                    {slot(0), DEFERRED_COPY_SIZE}}));
    }
}

TEST(PaletteLoader, FirstBlock3OverrunsIntoTheBlockTable) {
    // The game's own overrun: with the 32 blocks from 3 taken, the next try is the block byte of
    // palette 0, and the block number written back is the low byte of 256.
    Machine m;
    m.rom_words(LIST, {2, 0xFFFF});
    // First block 3 starts at use index 192, so 32 tries reach the end of the 256 use bytes, and
    // the next one, index 256, lands on GM_PALBLOCK_OF.
    for (uint32_t j = 0; j < 32; j++) m.ram8(GM_PALBLOCK_USE + 192 + 2 * j, 1);
    ASSERT_EQ(m.call(Zq_09B942_body, 0x09B942, {W(3), L(0), L(LIST)}), 0);
    EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 0, 1));
    // 256 cut to a byte is 0, so palette 2 still reads as having no block even though its colours
    // were queued.
    EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 2, 0));
    EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_DEST), 0x444000 + 64 * 256));
}

TEST(PaletteLoader, AListWithoutItsEndWordBails) {
    Machine m;
    // Writes ZQ_WALK_LIMIT + 1 words with no end word among them. Palette 4 has its block, so no
    // entry asks for a transfer and only the length of the list can stop the walk.
    for (uint32_t i = 0; i < 2 * ZQ_WALK_LIMIT + 2; i += 2) m.rom16(LIST + i, 4);
    m.ram8(GM_PALBLOCK_OF + 4, 2);
    EXPECT_EQ(m.call(Zq_09B942, 0x09B942, {W(1), L(0), L(LIST)}), -1);
    EXPECT_EQ(m.call(Zq_09B942_body, 0x09B942, {W(1), L(0), L(LIST)}), -1);
    // The refusal has to come before the first write, so that whoever gets -1 still finds memory
    // as it was before the call.
    EXPECT_TRUE(m.changed_only({}));
}

TEST(PaletteSets, FreeAllBlocksThenLoadTheirList) {
    struct Case {
        const char* name;
        native_routine_fn fn, body;
        uint32_t entry, list, first, load_return;
    };
    // The four routines differ in their list, first block and the return address of the load; a
    // single test body covers them by checking those values on the stack.
    const Case cases[] = {{"0A4172", Zq_0A4172, Zq_0A4172_body, 0x0A4172, 0x0A4748, 3, 0x0A418A},
                          {"0A432A", Zq_0A432A, Zq_0A432A_body, 0x0A432A, 0x0A4754, 1, 0x0A4342},
                          {"0A5424", Zq_0A5424, Zq_0A5424_body, 0x0A5424, 0x0A5908, 2, 0x0A543C},
                          {"0A5C3A", Zq_0A5C3A, Zq_0A5C3A_body, 0x0A5C3A, 0x0A6180, 3, 0x0A5C52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(c.list, {3, 0xFFFF});
        m.ram8(GM_PALBLOCK_OF + 3, 8); // freed first, so palette 3 is loaded again
        // Marks the first candidate as taken. Had the blocks not been freed first, the search
        // would move on to the next index and the checks on this byte and on palette 3 would fail.
        m.ram8(GM_PALBLOCK_USE + 64 * c.first, 1);
        EXPECT_EQ(m.call(c.fn, c.entry), -1);
        ASSERT_EQ(m.call(c.body, c.entry), 0);
        const uint32_t e = m.entry.a[7];
        // The arguments pushed for the loader, in order: the list, a source of 0 for the ROM
        // defaults, and the first block, followed by the return address.
        EXPECT_TRUE(m.ram32_is(e - 4, c.list));
        EXPECT_TRUE(m.ram32_is(e - 8, 0));
        EXPECT_TRUE(m.ram16_is(e - 10, c.first));
        EXPECT_TRUE(m.ram32_is(e - 14, c.load_return));
        // The loader was entered at e - 14 and stops 46 bytes below that, as in its own test, so
        // the word 1 lies at e - 60.
        EXPECT_TRUE(m.reg(A7, e - 14 - 46));
        EXPECT_TRUE(m.ram16_is(e - 60, 1));
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_USE + 64 * c.first, 1));
        // The block byte keeps the low byte of the use index: first block 3 gives 192, and first
        // block 1 gives 64.
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 3, (64 * c.first) & 0xFF));
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_SOURCE), 0x09B9FC + 128 * 3));
    }
}

TEST(ColourBlend, MixesByTheLevelAndQueuesTheBuffer) {
    struct Case {
        const char* name;
        // Each colour byte is mixed on its own, rounding down. At level 128, 0xFF and 0x20 add up
        // to 0x11F and halve to 0x8F; in the last colour 0x5F and 0x80 halve to 0x6F.
        uint32_t level, first, last;
    };
    // Colours of A0 are 0x00FF8040 + k, of A1 0x00204080.
    const Case cases[] = {{"level 0: the A1 colours", 0, 0x00204080, 0x00204080},
                          {"level 256: the A0 colours", 256, 0x00FF8040, 0x00FF805F},
                          {"level 128", 128, 0x008F6060, 0x008F606F},
                          {"above 256 counts as 256", 300, 0x00FF8040, 0x00FF805F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        constexpr uint32_t A = 0x0C5000, B = 0x0C5100, BUF = 0x40E000;
        for (uint32_t k = 0; k < 32; k++) {
            m.rom32(A + 4 * k, 0x00FF8040 + k);
            m.rom32(B + 4 * k, 0x00204080);
        }
        m.regs.a[0] = A;
        m.regs.a[1] = B;
        m.regs.a[3] = BUF;
        // The junk in the upper word shows that only the low word of D2 counts as the level.
        m.regs.d[2] = 0xABCD0000 | c.level;
        ASSERT_EQ(m.call(Zq_0A4FB0, 0x0A4FB0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(BUF, c.first));
        EXPECT_TRUE(m.ram32_is(BUF + 124, c.last));
        EXPECT_TRUE(m.reg(D0, 0)); // the copy's answer
        // The loop counter has run past zero to 0xFFFF, and the three pointers below have each
        // moved 32 longs on.
        EXPECT_EQ(m.regs.d[1] & 0xFFFF, 0xFFFFu);
        EXPECT_TRUE(m.reg(A0, A + 128));
        EXPECT_TRUE(m.reg(A1, B + 128));
        EXPECT_TRUE(m.reg(A3, BUF + 128));
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_SOURCE), GM_PALBLOCK_FADE_BUFFER));
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_DEST), 0x440800));
        EXPECT_TRUE(m.ram16_is(field_addr(slot(0), DCOPY_COUNT), 32));
        EXPECT_TRUE(m.changed_only({{BUF, 128}, {slot(0), DEFERRED_COPY_SIZE}, {m.entry.a[7] - 64, 64}}));
        // The colours are only queued for copying; the blend itself must not write to a port.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(CrossFade, StepsTheLevelAndEndsPastFull) {
    struct Case {
        const char* name;
        uint8_t active;
        uint32_t level, level_after;
        uint8_t active_after, flags_after;
        bool blended;
    };
    // A running fade blends with the current level and then adds 1, so 256 is still shown in full.
    // At 257 it blends nothing, clears the active byte and sets bit 1 of the flags, with bit 0
    // kept: 0x01 becomes 0x03.
    const Case cases[] = {{"not running", 0, 5, 5, 0, 0x01, false},
                          {"level 0", 1, 0, 1, 1, 0x01, true},
                          {"level 256 still blends", 1, 256, 257, 1, 0x01, true},
                          {"257 ends the fade", 1, 257, 257, 0, 0x03, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The two palettes lie 128 bytes apart, and only their first colours are set, which is
        // enough to tell the ends of the fade: full level gives the first one, level 0 the second.
        m.rom32(0x0A5918, 0x00112233);
        m.rom32(0x0A5998, 0x00445566);
        m.ram8(GM_FADE_ACTIVE, c.active);
        m.ram16(GM_FADE_LEVEL, c.level);
        m.ram8(GM_TITLE_FLAGS, 0x01);
        // Supervisor bit clear and Z set, a pattern that the frame check further down finds again
        // with 0x2000 added.
        m.regs.sr = 0x0004;
        ASSERT_EQ(m.call(Zq_0A4F64, 0x0A4F64), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.ram16_is(GM_FADE_LEVEL, c.level_after));
        EXPECT_TRUE(m.ram8_is(GM_FADE_ACTIVE, c.active_after));
        EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, c.flags_after));
        const uint32_t e = m.entry.a[7];
        if (!c.blended) {
            // 60 bytes are the fifteen saved registers. The three bytes from GM_FADE_ACTIVE allow
            // for the ending, which changes the active byte and the flags byte.
            EXPECT_TRUE(m.changed_only({{e - 60, 60}, {GM_FADE_ACTIVE, 3}}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(GM_PALBLOCK_FADE_BUFFER, c.level ? 0x00112233 : 0x00445566));
        // Directly below the 60 bytes of saved registers lies the return address of the call to
        // the blend.
        EXPECT_TRUE(m.ram32_is(e - 64, 0x0A4F96));
        // The frames stack the caller's SR in supervisor state (the copy's frame is the last).
        EXPECT_TRUE(m.ram16_is(e - 64 - 16 - 8, 0x2004));
        EXPECT_TRUE(m.ram32_is(field_addr(slot(0), DCOPY_SOURCE), GM_PALBLOCK_FADE_BUFFER));
        EXPECT_TRUE(m.changed_only({{e - 120, 120},
                                    {GM_PALBLOCK_FADE_BUFFER, 128},
                                    {GM_FADE_LEVEL, 2},
                                    {slot(0), DEFERRED_COPY_SIZE}}));
    }
}

TEST(ColourDisplay, ShowsTheNumberLabelAndFourColours) {
    Machine m;
    // The row glyphs of colour d are the longs just before and at digit d's glyph.
    for (uint32_t d = 0; d < 16; d++)
        m.rom_longs(GM_PALBLOCK_DIGITS + 8 * d, {0xC0DE0000 + d, 0xBEEF0000 + d});
    // Palette 0x1A appears as the two digits 1 and A, checked below at 0x405A80 and, 10 bytes on,
    // at 0x405A8A.
    m.ram16(GM_PALBLOCK_VIEW_PALETTE, 0x1A);
    m.ram16(GM_PALBLOCK_VIEW_SELECT, 1);
    m.ram16(GM_PALBLOCK_VIEW_ENTRY, 3); // colours from 2 on
    m.rom16(0x09B742 + 2, 0x4C4C);
    m.rom32(0x09B2AC + 4 * 0x1A, 0x0C6000);
    // Twelve screen rows 0x80 apart, three for each of the four colours: its row glyphs, its
    // palette-RAM digits and its ROM digits.
    for (uint32_t i = 0; i < 12; i++) m.rom32(0x09B27C + 4 * i, 0x405000 + 0x80 * i);
    for (uint32_t k = 0; k < 6; k++) {
        // Each colour differs in its last digit, so a wrong starting entry would show: colour 2 is
        // 0x00123458, which gives the digits 1 2 3 4 5 8 expected below.
        m.ram32(0x440000 + 128 * 0x1A + 4 * k, 0x00123456 + k);
        m.rom32(0x0C6000 + 4 * k, 0x00ABCDEF);
    }
    ASSERT_EQ(m.call(Zq_09B1C0, 0x09B1C0), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(0x405A80, 0xC0DE0001));
    EXPECT_TRUE(m.ram32_is(0x405A8A, 0xC0DE000A));
    EXPECT_TRUE(m.ram16_is(0x405A9A, 0x4C4C));
    // The first shown colour, 2: its row glyphs, its palette-RAM digits and its ROM digits.
    EXPECT_TRUE(m.ram32_is(0x405000, 0xBEEF0001));
    EXPECT_TRUE(m.ram32_is(0x40500A, 0xC0DE0002));
    const uint32_t live = 0x405080, rom = 0x405100;
    const uint32_t want_live[] = {1, 2, 3, 4, 5, 8}, want_rom[] = {0xA, 0xB, 0xC, 0xD, 0xE, 0xF};
    // Six hex digits for each colour, the upper byte of the long left out, at a spacing of 10
    // bytes; the last one starts at offset 50.
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_TRUE(m.ram32_is(live + 10 * k, 0xC0DE0000 + want_live[k]));
        EXPECT_TRUE(m.ram32_is(rom + 10 * k, 0xC0DE0000 + want_rom[k]));
    }
    EXPECT_TRUE(m.ram32_is(0x405000 + 0x80 * 11 + 50, 0xC0DE000F)); // the fourth colour's last digit
    // The four shown colours also go to palette RAM, one to each 128-byte block: colours 2 to 5
    // arrive as 0x00123458 to 0x0012345B.
    EXPECT_TRUE(m.ram32_is(0x444204, 0x00123458));
    EXPECT_TRUE(m.ram32_is(0x444204 + 3 * 128, 0x0012345B));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x09B1F2));
    // D7 and D6 end at 0xFFFF in the low word, as DBF loops leave their counters when they run
    // out.
    EXPECT_EQ(m.regs.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(m.regs.d[6] & 0xFFFF, 0xFFFFu);
    std::vector<ram_range_t> changed = {{0x405A80, 4}, {0x405A8A, 4}, {0x405A9A, 2}, {m.entry.a[7] - 4, 4}};
    // 64 bytes per row is wide enough for the six digits, which end at offset 54; a write beyond
    // that or in another row fails the check.
    for (uint32_t i = 0; i < 12; i++) changed.push_back({0x405000 + 0x80 * i, 64});
    for (uint32_t k = 0; k < 4; k++) changed.push_back({0x444204 + 128 * k, 4});
    EXPECT_TRUE(m.changed_only(changed));
}
