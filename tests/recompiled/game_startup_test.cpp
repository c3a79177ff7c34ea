// Game start-up, the credit and join watches, the credit display value, the counted record list
// copies and the scene set-ups that end on a stack the hook cannot hand back.
#include "recompiled/boot_startup/gm_startup.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// These tests run start-up, credit, join and scene routines on a simulated machine and check the
// registers, RAM and stack they leave. Each case builds a fresh Machine, plants the inputs in RAM
// or ROM, calls the routine by function and address, and compares the results. A call result of 0
// means the native code did the work, and -1 leaves it to the interpreter. Routines that finish
// with a word pushed on the stack have a separate _body function, so that their work can be tested
// although the hooked routine bails. Bytes left below the stack pointer count as results too.
TEST(StartupTables, RegistersTheFourRecordTablesThroughTheHeapAndTheBlockCopy) {
    Machine m;
    // The registration goes through the heap, so a heap list must exist before the call. This one
    // is a single header of size 32 with no neighbour on either side.
    Record(m, GM_HEAP_BASE).l(HEAP_PREV, 0).l(HEAP_SIZE, 32).l(HEAP_NEXT, 0).l(HEAP_OWNER_AND_SPARE, 0);
    ASSERT_EQ(m.call(Zq_000464, 0x000464), 0);
    EXPECT_TRUE(m.returned());
    struct Table {
        uint32_t base, size, count;
    };
    const Table tables[] = {{GM_DISPLAY_TABLE, 32, 88},
                            {GM_OBJECT_TABLE, 64, 160},
                            {GM_ACTOR_TABLE, 128, 20},
                            {GM_PANEL_TABLE, 32, 16}};
    // Equal priorities keep the order of registration.
    for (uint32_t i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        // Descriptors are 16 bytes apart, in the order the tables were registered.
        const uint32_t d = GM_SPRITE_TABLE_REGISTRY + 16 * i;
        EXPECT_TRUE(m.ram8_is(d + 0, 0x80));
        EXPECT_TRUE(m.ram8_is(d + 1, 2)); // kind
        EXPECT_TRUE(m.ram16_is(d + 2, tables[i].size));
        // The descriptor holds the count less one: 88 display records are stored as 87.
        EXPECT_TRUE(m.ram16_is(d + 4, tables[i].count - 1));
        EXPECT_TRUE(m.ram16_is(d + 6, 3)); // priority
        EXPECT_TRUE(m.ram32_is(d + 8, tables[i].base));
        EXPECT_TRUE(m.ram16_is(d + 12, 0)); // the search tag cleared again
    }
    // The fifth descriptor, at 4 * 16 = 64, must still be unused.
    EXPECT_TRUE(m.ram8_is(GM_SPRITE_TABLE_REGISTRY + 64, 0));
    // The twelve longs stay below the stack as the 68000 code leaves them.
    const uint32_t e = m.entry.a[7];
    // Each table takes three longs, going down: its base, then size and count packed together,
    // then kind and priority. 0x00200058 is size 32 and count 88. The fourth table's group starts
    // three groups lower, at 4 + 3 * 12 = 40 below the entry stack pointer.
    EXPECT_TRUE(m.ram32_is(e - 4, GM_DISPLAY_TABLE));
    EXPECT_TRUE(m.ram32_is(e - 8, 0x00200058));
    EXPECT_TRUE(m.ram32_is(e - 12, GM_TABLE_KIND_PRIORITY));
    EXPECT_TRUE(m.ram32_is(e - 48, GM_TABLE_KIND_PRIORITY));
    EXPECT_TRUE(m.ram32_is(e - 40, GM_PANEL_TABLE));
}

TEST(CreditsWatch, Cases) {
    struct Case {
        const char* name;
        uint32_t seen, credits;
        bool blink;
    };
    // A fall in credits triggers the blink just as a rise does, since the routine looks for a
    // difference.
    const Case cases[] = {{"unchanged", 3, 3, false}, {"a credit more", 2, 3, true}, {"spent", 1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GS_CREDITS_SEEN, c.seen);
        m.ram16(GM_CREDITS, c.credits);
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_000976, 0x000976), 0);
        EXPECT_TRUE(m.returned());
        // D0 comes back with the old count in its low word and the caller's high word untouched.
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | c.seen));
        EXPECT_TRUE(m.ram16_is(GS_CREDITS_SEEN, c.credits));
        if (c.blink) {
            EXPECT_TRUE(m.ram8_is(GM_CREDIT_BLINK_TIMER, 120));
            // Both addresses are the word at byte 56 of an object record: 0x401948 + 144 * 64 + 56
            // = 0x403D80, and record 152 gives 0x403F80.
            EXPECT_TRUE(m.ram16_is(0x403D80, 1260));
            EXPECT_TRUE(m.ram16_is(0x403F80, 1260));
            EXPECT_TRUE(m.changed_only(
                {{GS_CREDITS_SEEN, 2}, {GM_CREDIT_BLINK_TIMER, 1}, {0x403D80, 2}, {0x403F80, 2}}));
        } else {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

TEST(StartButtonWatch, Cases) {
    struct Case {
        const char* name;
        uint32_t enable, credits, state0, state1, pressed0, pressed1;
        uint32_t request0, request1;
    };
    // A request needs joining open, at least one credit, a player state of 0 and bit 7 of that
    // player's button byte. 0x7F has the other seven bits set and gives nothing, while 0x81 counts
    // as a press.
    const Case cases[] = {
        {"no credits, joining open", 0xFF, 0, 0, 0, 0x80, 0x80, 0, 0},
        {"joining closed", 0, 2, 0, 0, 0x80, 0x80, 0, 0},
        {"player 1 presses", 0xFF, 1, 0, 0, 0x80, 0x7F, 0xFF, 0},
        {"player 2 presses", 0xFF, 1, 0, 0, 0x00, 0x81, 0, 0xFF},
        {"player 1 already in play", 0xFF, 1, 2, 0, 0x80, 0x80, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_JOIN_ENABLE, c.enable);
        m.ram16(GM_CREDITS, c.credits);
        m.ram8(GM_PLAYER_STATE, c.state0);
        m.ram8(GM_PLAYER_STATE + 1, c.state1);
        // These bytes lie 2 bytes into GM_INPUT_CHANNEL and 20 bytes further on, one for each
        // player.
        m.ram8(0x4006E6, c.pressed0);
        m.ram8(0x4006FA, c.pressed1);
        ASSERT_EQ(m.call(Zq_00099A, 0x00099A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_JOIN_REQUEST, c.request0));
        EXPECT_TRUE(m.ram8_is(GM_JOIN_REQUEST + 1, c.request1));
        EXPECT_TRUE(m.changed_only({{GM_JOIN_REQUEST, 2}}));
    }
}

TEST(JoinWindow, OpeningClearsRequestsAndMarkedPanels) {
    Machine m;
    m.ram32(GM_JOIN_REQUEST, 0xFFFFFFFF);
    m.ram16(GM_PANEL_STATE, 0x0305);     // high byte 3: the ROM marks it cleared
    m.ram16(GM_PANEL_STATE + 2, 0x0405); // high byte 4: kept
    // The high byte of a panel state is the index into this ROM table. Entry 3 holds 0, so state
    // 0x0305 is cleared as a whole word; entry 4 is nonzero, so 0x0405 survives.
    m.rom8(GS_PANEL_KEEP + 3, 0);
    m.rom8(GS_PANEL_KEEP + 4, 1);
    m.regs.d[0] = 0xFFFFFFFF;
    ASSERT_EQ(m.call(Zq_0014EC, 0x0014EC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_JOIN_ENABLE, 0xFF));
    EXPECT_TRUE(m.ram32_is(GM_JOIN_REQUEST, 0));
    EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0));
    EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, 0x0405));
    // The second panel is the last one looked at, and its state 0x0405 leaves 4 in D0. The preset
    // of all ones shows that the upper bytes really are cleared.
    EXPECT_TRUE(m.reg(D0, 4)); // the last high byte, zero-extended
    EXPECT_TRUE(m.changed_only({{GM_JOIN_ENABLE, 1}, {GM_JOIN_REQUEST, 4}, {GM_PANEL_STATE, 2}}));
}

TEST(JoinWindow, ClosingTurnsRequestsIntoPanelStates) {
    Machine m;
    m.ram8(GM_JOIN_ENABLE, 0xFF);
    // Player 2 alone has a request. Both panels start in the same state, so the difference
    // afterwards comes from the request: player 2's panel goes from 0x0200 to 0x0100, player 1's
    // stays, and the request byte is used up.
    m.ram8(GM_JOIN_REQUEST + 1, 0xFF);
    m.ram16(GM_PANEL_STATE, 0x0200);
    m.ram16(GM_PANEL_STATE + 2, 0x0200);
    ASSERT_EQ(m.call(Zq_00151E, 0x00151E), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_JOIN_ENABLE, 0));
    EXPECT_TRUE(m.ram8_is(GM_JOIN_REQUEST + 1, 0));
    EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0x0200));
    EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, 0x0100));
    EXPECT_TRUE(m.changed_only({{GM_JOIN_ENABLE, 1}, {GM_JOIN_REQUEST + 1, 1}, {GM_PANEL_STATE + 2, 2}}));
}

TEST(CreditDisplayValue, Cases) {
    struct Case {
        const char* name;
        uint32_t price, credits, units, price_b;
        uint32_t d0;
    };
    // The width of the write to D0 depends on the path, and callers can see it. With a price and
    // credits the whole register becomes 0; with coins paid in, the low word changes and 0x1234
    // stays above it; the other three paths replace the low byte and keep 0x123456. With a price
    // of 0 the coin units have no effect: 2 units and no credits still give 0xFF.
    const Case cases[] = {
        {"priced, credits exist", 3, 2, 1, 4, 0},
        {"priced, coins toward a credit", 3, 0, 1, 4, 0x12340003},
        {"priced, nothing paid: only the low byte", 3, 0, 0, 4, 0x123456FF},
        {"free start, credits exist", 0, 1, 0, 4, 0x12345600},
        {"free start, no credits", 0, 0, 2, 4, 0x123456FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_CREDIT_PRICE, c.price);
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(GM_COIN_UNITS, c.units);
        m.ram16(GM_CREDIT_PRICE_B, c.price_b);
        m.regs.d[0] = 0x12345678;
        ASSERT_EQ(m.call(Zq_0015D0, 0x0015D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(TopScore, TakesTheBestHighScore) {
    Machine m;
    // The score is a long and the stage a word. Both are copied from the first high-score entry,
    // which itself stays unchanged.
    m.ram32(GM_HISCORE_SCORE, 123456);
    m.ram16(GM_HISCORE_STAGE, 0x0305);
    m.ram32(GM_TOP_SCORE, 1);
    ASSERT_EQ(m.call(Zq_0015FC, 0x0015FC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_TOP_SCORE, 123456));
    EXPECT_TRUE(m.ram16_is(GM_TOP_SCORE_STAGE, 0x0305));
    EXPECT_TRUE(m.changed_only({{GM_TOP_SCORE, 4}, {GM_TOP_SCORE_STAGE, 2}}));
}

// A counted list of n + 1 records at `at`, record i filled with bytes of (seed + i).
void counted_list(Machine& m, uint32_t at, uint32_t n, uint32_t seed) {
    // The stored count is one less than the number of records, so n = 0 still makes one record.
    // The list takes 2 + 10 * (n + 1) bytes.
    m.ram16(at, n);
    // The high digit of a byte tells the record and the low digit the position in it: with seed 1,
    // record 0 holds 0x10 to 0x19 and record 1 holds 0x20 to 0x29. A shifted or swapped copy would
    // therefore show.
    for (uint32_t i = 0; i <= n; i++)
        for (uint32_t b = 0; b < 10; b++) m.ram8(at + 2 + 10 * i + b, (seed + i) * 16 + b);
}

TEST(RecordLists, OneCountedListCopy) {
    Machine m;
    counted_list(m, 0x405000, 2, 1);
    m.ram8(0x406000 + 2 + 30, 0x77); // the byte after the third record stays
    m.regs.d[0] = 0xD0;
    m.regs.a[0] = 0xA0;
    m.regs.a[1] = 0xA1;
    // The destination comes first in the argument list and the source second. A count word of 2
    // means three records, so 2 + 30 = 32 bytes are copied.
    ASSERT_EQ(m.call(Zq_0039EA, 0x0039EA, {L(0x406000), L(0x405000)}), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(m.peek8(0x406000 + i), m.peek8(0x405000 + i)) << i;
    EXPECT_TRUE(m.ram8_is(0x406000 + 32, 0x77));
    EXPECT_TRUE(m.kept({D0, A0, A1}));
    EXPECT_TRUE(m.saved_below({D0, A0, A1}));
    // The 12 bytes under the entry stack pointer are the saved D0, A0 and A1, which stay in memory
    // after being restored.
    EXPECT_TRUE(m.changed_only({{0x406000, 32}, {m.entry.a[7] - 12, 12}}));
}

TEST(RecordLists, CopyListRunsEveryPair) {
    Machine m;
    // Here a pair is source then destination, the reverse of the copy routine's argument order,
    // and a zero long ends the list.
    m.rom_longs(GS_COPY_LIST, {0x405000, 0x406000, 0x405100, 0x406100, 0});
    // A stored count of 0 copies 12 bytes and a count of 1 copies 22. The two lengths show that
    // each pair uses the count of its own source.
    counted_list(m, 0x405000, 0, 1);
    counted_list(m, 0x405100, 1, 5);
    m.regs.d[0] = 0xD0;
    m.regs.d[1] = 0xD1;
    m.regs.a[0] = 0xA0;
    ASSERT_EQ(m.call(Zq_003876, 0x003876), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(m.peek8(0x406000 + i), m.peek8(0x405000 + i)) << i;
    for (uint32_t i = 0; i < 22; i++) EXPECT_EQ(m.peek8(0x406100 + i), m.peek8(0x405100 + i)) << i;
    EXPECT_TRUE(m.kept({D0, D1, A0, A1}));
    EXPECT_TRUE(m.saved_below({D0, D1, A0}));
    // Below the saves: the two longs of the pair, the return address and the copy's own saves.
    const uint32_t low = m.entry.a[7] - 12 - 12 - 12;
    // The native code must leave the same return address on the stack as the game's call. It lies
    // under 12 bytes of saves and 8 bytes of arguments, so at 24 below the entry stack pointer.
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12 - 12, 0x00388A));
    EXPECT_TRUE(m.changed_only({{0x406000, 12}, {0x406100, 22}, {low, 36}}));
}

TEST(RecordLists, CopyListWithoutEndBails) {
    Machine m;
    // These are 256 valid pairs with no zero long among them. The native loop has to be bounded
    // and give up with -1 instead of running on through memory.
    for (uint32_t i = 0; i < 256; i++) m.rom_longs(GS_COPY_LIST + 8 * i, {0x405000, 0x406000});
    EXPECT_EQ(m.call(Zq_003876, 0x003876), -1);
}

TEST(TitleRecords, RecordFortyEightAndTheStageCounters) {
    Machine m;
    const uint32_t rec = GM_DISPLAY_RECORD_48;
    // The fill makes skipped bytes visible: bytes 8, 9, 12, 13, 15, 20, 21 and 24 to 31 must still
    // read 0xEE afterwards.
    for (uint32_t i = 0; i < 32; i++) m.ram8(rec + i, 0xEE);
    ASSERT_EQ(m.call(Zq_003704, 0x003704), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A6, rec));
    EXPECT_TRUE(m.ram32_is(rec, 0x8C000000));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x1178));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X), 64));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X) + 2, 0xEEEE)); // fractions stay
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y), 64));
    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0));
    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_TABLE_BYTE), 0xEE));
    EXPECT_TRUE(m.ram16_is(rec + 16, 0));
    EXPECT_TRUE(m.ram16_is(rec + 18, 0));
    EXPECT_TRUE(m.ram16_is(rec + 22, 0));
    EXPECT_TRUE(m.ram16_is(GM_STAGE_AREA, 1));
    EXPECT_TRUE(m.ram16_is(GM_STAGE_NUMBER, 1));
    // GM_STAGE_AREA and GM_STAGE_NUMBER are adjacent words, so one range of 4 bytes covers both.
    EXPECT_TRUE(m.changed_only(
        {{rec, 8}, {rec + 10, 2}, {rec + 14, 1}, {rec + 16, 4}, {rec + 22, 2}, {GM_STAGE_AREA, 4}}));
}

TEST(TitleRecords, DisplayListBuildsRecordsUpToItsEnd) {
    Machine m;
    // An entry is four words: sprite, x, y and colour. A zero in the sprite position ends the
    // list, so 0 cannot be used as a sprite number here.
    m.rom_words(GS_DISPLAY_LIST, {0x1200, 10, 20, 0x0033, 0x1201, 30, 40, 0x0044, 0});
    const uint32_t rec = GM_DISPLAY_RECORD_48;
    ASSERT_EQ(m.call(Zq_0037FA, 0x0037FA), 0);
    EXPECT_TRUE(m.returned());
    // A6 ends past the second record, 2 * 32 bytes on. A0 ends past the terminator, after two
    // entries of 8 bytes and one word, which makes 18.
    EXPECT_TRUE(m.reg(A6, rec + 64));
    EXPECT_TRUE(m.reg(A0, GS_DISPLAY_LIST + 18));
    EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0u);
    // 0x84 has the two bits that gm_drawn asks for, so these records will be drawn.
    EXPECT_TRUE(m.ram8_is(rec, 0x84));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x1200));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X), 10));
    EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y), 20));
    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x33));
    // Passing 32 as the record address gives 32 plus the field's offset, which is the same field
    // in the second record.
    EXPECT_TRUE(m.ram8_is(rec + field_addr(32, SPR_COLOUR), 0x44));
    EXPECT_TRUE(m.ram16_is(rec + field_addr(32, SPR_Y), 40));
    EXPECT_TRUE(m.changed_only({{rec, 1},
                                {rec + 4, 4},
                                {rec + 10, 2},
                                {rec + 14, 1},
                                {rec + 16, 4},
                                {rec + 32, 1},
                                {rec + 36, 4},
                                {rec + 42, 2},
                                {rec + 46, 1},
                                {rec + 48, 4}}));
}

TEST(TitleRecords, DisplayListWithoutEndBails) {
    Machine m;
    // From record 48 the display table has room for 88 - 48 = 40 records. The 41st entry would
    // land in the object table that follows, so the routine bails.
    for (uint32_t i = 0; i < 41; i++) m.rom_words(GS_DISPLAY_LIST + 8 * i, {0x1200, 1, 1, 0});
    EXPECT_EQ(m.call(Zq_0037FA, 0x0037FA), -1);
}

TEST(ConditionalDisplay, Cases) {
    {
        SCOPED_TRACE("not asked for: returns");
        Machine m;
        ASSERT_EQ(m.call(Zq_003582, 0x003582), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("asked for: left to the interpreter");
        Machine m;
        m.ram8(GS_DISPLAY_SWITCH, 1);
        // The bail has to come before the first write, because the interpreter then runs the whole
        // routine from its start.
        EXPECT_EQ(m.call(Zq_003582, 0x003582), -1);
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("the asked-for work, with the word pushed");
        Machine m;
        m.ram8(GS_DISPLAY_SWITCH, 1);
        ASSERT_EQ(m.call(Zq_003582_body, 0x003582), 0);
        // The body ends with a word still pushed, so the stack pointer is 2 below its entry value
        // and no normal return is possible.
        EXPECT_TRUE(m.reg(A7, m.entry.a[7] - 2));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 1));
        EXPECT_TRUE(m.ram8_is(GS_DISPLAY_MODE, 1));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_48, SPR_SPRITE), 0x1178));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x00000001)); // the word over the return address's low half
        EXPECT_TRUE(m.changed_only(
            {{GS_DISPLAY_MODE, 1}, {GM_DISPLAY_RECORD_48, 24}, {GM_STAGE_AREA, 4}, {m.entry.a[7] - 4, 4}}));
    }
}

TEST(SceneScreenSetup, LeftToTheInterpreterAndItsWork) {
    {
        SCOPED_TRACE("the routine itself");
        Machine m;
        // A valid variant is set so that the bail here cannot be mistaken for the missing-variant
        // bail of the next case.
        m.ram16(GM_GAME_VARIANT, 1);
        EXPECT_EQ(m.call(Zq_00374A, 0x00374A), -1);
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("no game variant bails at once");
        Machine m;
        EXPECT_EQ(m.call(Zq_00374A_body, 0x00374A), -1);
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("music path: the change request runs (nothing playing, nothing requested)");
        Machine m;
        // GM_DEMO_SOUND_OFF is left unset, which selects the music path; the later cases set it to
        // 0xFF to go round it.
        m.ram16(GM_GAME_VARIANT, 1);
        EXPECT_EQ(m.call(Zq_00374A_body, 0x00374A), 0);
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0xFFFF));
    }
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "demo sounds off, flipped screen" : "demo sounds off");
        Machine m;
        m.ram16(GM_GAME_VARIANT, 1);
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        m.ram8(GM_SCREEN_RESET_FLAG, 1);
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        m.rom16(0x0064D2, 3); // the row word of the flipped screen
        m.rom16(0x0064D4, 5);
        // A terminator in first place makes the display list empty, so no records are built and
        // the change list below stays short.
        m.rom16(GS_DISPLAY_LIST, 0);
        m.regs.d[0] = 0x12340000;
        ASSERT_EQ(m.call(Zq_00374A_body, 0x00374A), 0);
        // The return address is popped (4 bytes) and a word is pushed (2 bytes), so A7 ends 2
        // above its entry value. The pushed 1 now covers the low half of the return address, which
        // is why the hook cannot return from here.
        EXPECT_TRUE(m.reg(A7, m.entry.a[7] + 2));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] + 2, 1));
        EXPECT_TRUE(m.reg(D7, 1200));
        EXPECT_TRUE(m.reg(D6, 0));
        EXPECT_TRUE(
            m.reg(D0, ((m.regs.a[1] - 448) & 0xFFFF0000u) | 0xFFFF)); // the second address, low word 0xFFFF
        EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
        // Each pointer ends just past the 448 bytes it filled, so stepping back gives the start of
        // its block. The addresses are taken from the registers because the routine picks the
        // blocks itself.
        const uint32_t s1 = m.regs.a[0] - 448, s2 = m.regs.a[1] - 448;
        EXPECT_NE(s1, s2);
        EXPECT_GE(s1, GM_LINE_RAM);
        EXPECT_TRUE(m.ram16_is(s1, 0xBBBB));
        // Offset 446 is the last of the 224 words, so the fill is checked at both ends.
        EXPECT_TRUE(m.ram16_is(s1 + 446, 0xBBBB));
        EXPECT_TRUE(m.ram16_is(s2, 0x01FF));
        EXPECT_TRUE(m.ram16_is(s2 + 446, 0x01FF));
        EXPECT_TRUE(
            m.changed_only({{s1, 448}, {s2, 448}, {GM_SCREEN_RESET_FLAG, 1}, {m.entry.a[7] - 64, 68}}));
    }
}

TEST(StartupSteps, EndTaskSixTreeGoesOnAfterTheCall) {
    Machine m;
    m.regs.d[0] = 0x12345678;
    m.regs.a[0] = 0x0A0A0A0A;
    m.regs.a[6] = 0x41F800;
    ASSERT_EQ(m.call(Zq_0013B4, 0x0013B4), 0); // task 6 is not live: nothing to end
    EXPECT_TRUE(m.reg(A7, m.entry.a[7] - 2));
    // The routine does not return to its caller. It stops with the program counter on the
    // instruction after the call and the task number 6 still pushed, so execution goes on there
    // with the stack the game's code expects.
    EXPECT_EQ(m.regs.pc, 0x0013BCu);
    EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 6));
    EXPECT_TRUE(m.kept({D0, A0, A6}));
    // The 64 bytes below the entry stack pointer are stack space that the nested calls may use;
    // nothing else may change.
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}}));
}

TEST(StartupSteps, CleanUpStartStepAndVideoSetUp) {
    {
        SCOPED_TRACE(
            "clean-up: task 1's tree, input channels, text, timers, copies, layers, areas, parameter");
        Machine m;
        // The layer addresses come from this ROM table, so without it the clearing would have no
        // known target.
        m.rom_longs(0x0EEAC4, {0x610000, 0x612000, 0x614000, 0x616000});
        m.ram32(0x610000, 0x11111111);
        m.ram32(GM_TIMER_TABLE, 0xFFFFFFFF);
        m.ram32(GM_DEFERRED_COPY_TABLE, 0xFFFFFFFF);
        m.ram32(GM_TEXT_RAM, 0x22222222);
        ASSERT_EQ(m.call(Zq_0004BA, 0x0004BA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(0x610000, 0));      // layers cleared
        EXPECT_TRUE(m.ram32_is(GM_TEXT_RAM, 0));   // text cleared
        EXPECT_TRUE(m.ram8_is(GM_TIMER_TABLE, 0)); // timers of other owners cleared
        EXPECT_TRUE(m.ram8_is(GM_DEFERRED_COPY_TABLE, 0));
        EXPECT_TRUE(m.ram16_is(GM_SET_PARAM_VALUE, 256));
    }
    {
        SCOPED_TRACE("start step: left to the interpreter");
        Machine m;
        EXPECT_EQ(m.call(Zq_0004F6, 0x0004F6), -1);
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("start step's work, built for its own tests");
        Machine m;
        // Row 13 of the text RAM starts at 13 * 128. Its first and last longs, at 0 and 124, are
        // marked to show that the clearing reaches both ends.
        m.ram32(GM_TEXT_RAM + 13 * 128, 0x33333333);
        m.ram32(GM_TEXT_RAM + 13 * 128 + 124, 0x44444444);
        ASSERT_EQ(m.call(Zq_0004F6_body, 0x0004F6), 0);
        EXPECT_TRUE(m.ram8_is(GS_START_STAGE, 2));
        EXPECT_TRUE(m.ram32_is(GM_TEXT_RAM + 13 * 128, 0));
        EXPECT_TRUE(m.ram32_is(GM_TEXT_RAM + 13 * 128 + 124, 0));
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 24)); // the word the hook could not hand back
    }
    {
        SCOPED_TRACE("video set-up: sections, blocks, the line-RAM program, section 0x200, the clears and "
                     "the cycles off, then the palette transfer's ending is the game's");
        Machine m;
        m.rom16(0x0EE37A, 0xFFFF); // an empty line-RAM program
        // Block 7's entry is at 7 * 4 = 28 in this table and at 7 * 2 = 14 in the word table set
        // next. Their combination, 0x1237 | 0x4000 = 0x5237, is what the line-RAM check further
        // down looks for.
        m.rom_words(0x0EE298 + 28, {7, 0x1237});
        m.rom16(0x0EE170 + 14, 0x4000);
        m.ram8(GM_SCREEN_RESET_FLAG, 1);
        m.ram32(GM_PIVOT_RAM + 0x100, 0x11111111);
        // These two longs are the first and the last of the stretch from 0x612000 up to 0x618000,
        // so a clear that starts late or stops early is noticed.
        m.ram32(0x612000, 0x22222222);
        m.ram32(0x617FFC, 0x33333333);
        m.ram32(GM_SCROLL_X + 8, 0x44444444);
        m.ram16(0x40A0D4, 3); // palette cycles in use
        // Unlike the early bails above, this -1 comes after real work. The checks that follow
        // confirm that the steps before the palette transfer have already changed memory.
        EXPECT_EQ(m.call(Zq_0012F4, 0x0012F4), -1);
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0012FA));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x006536)); // the palette transfer was reached
        EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
        // The mask drops the low four bits, so 0x5237 is compared as 0x5230.
        EXPECT_EQ(m.peek16(GM_LINE_RAM + 512 * 7 + 500) & 0xFFF0, 0x5230u); // G | H of block 7
        EXPECT_TRUE(m.ram32_is(GM_PIVOT_RAM + 0x100, 0));
        EXPECT_TRUE(m.ram32_is(0x612000, 0));
        EXPECT_TRUE(m.ram32_is(0x617FFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 8, 0));
        EXPECT_TRUE(m.ram16_is(0x40A0D4, 0));
    }
}

} // namespace
