// The status panels of players not in play: the script step and the frame sprites, child records and
// labels they share, and the join, credit, selection and countdown panels built on them.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/panels_displays/gm_panels.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Runs single panel routines on a simulated Machine: a test fills ROM tables and RAM, loads
// registers, calls a routine by its entry address, then checks the result, the registers, the RAM
// and which bytes changed. A result of 0 means the routine finished the job; -1 means it declined,
// and the checks that follow are then skipped. The shared state is GM_PANEL_STATE, one word per
// player with the panel kind in the high byte and its sub-state in the low byte, plus the 64-byte
// sprite records of a panel. panel_rom must run before the world helpers add their own tables, and
// panel_at then places a panel part-way through a script.
constexpr uint32_t PANEL = GM_PANEL_JOIN_1; // record 0 of the panel under test
// Differs from the GM_ROM_JOIN_SCRIPT addresses, so a panel whose script pointer still reads
// SCRIPT after a call was not given a new script.
constexpr uint32_t SCRIPT = 0x0C0000;
constexpr uint32_t FRAMES = 0x0C1000; // the frame table every character's long names
// Both parts are nonzero, so their sum 5 differs from either one. A routine that looked up a table
// by the choice or the offset alone would read the wrong entry.
constexpr uint32_t CHOICE = 1, OFFSET = 4, CHARACTER = CHOICE + OFFSET;

// The n bytes directly under the stack pointer at entry, where saved registers and return
// addresses are pushed. Tests pass it to changed_only so that stack use is permitted up to a fixed
// depth; below(m, 8) allows two longs.
ram_range_t below(const Machine& m, uint32_t n) {
    return {m.entry.a[7] - n, n};
}
// The span of a whole panel, for tests in which several of its records may change at once.
ram_range_t panel_bytes() {
    return {PANEL, PANEL_RECORDS * PANEL_RECORD_SIZE};
}
// The first entry of the deferred-copy table, where the set-up tests find the queued palette copy.
ram_range_t dcopy0() {
    return {GM_DEFERRED_COPY_TABLE, DEFERRED_COPY_SIZE};
}

// The game data the panel routines read: scripts of frames 1-3, frame tables, child offsets and
// sprites, label actions and codes, coin-sign words.
void panel_rom(Machine& m) {
    // A script is a row of word pairs, frame then delay, and the panel's index counts pairs, not
    // words. This one is frame 1 for 2, frame 2 for 0, frame 3 for 1, then a marker, which is a
    // pair whose frame is 0. Index 1 therefore reads the words 2, 0.
    m.rom_words(SCRIPT, {1, 2, 2, 0, 3, 1, 0, 1});
    for (uint32_t s :
         {GM_ROM_JOIN_SCRIPT_IN, GM_ROM_JOIN_SCRIPT_2, GM_ROM_JOIN_SCRIPT_3, GM_ROM_JOIN_SCRIPT_4, 0x00DC40u})
        m.rom_words(s, {1, 2, 2, 3, 0, 1});
    // Entry 5 is the one filled in, at t + 20, because the tables hold one long per character and
    // the tests use CHARACTER.
    for (uint32_t t : {GM_ROM_JOIN_FRAMES, GM_ROM_CREDIT_FRAMES, GM_ROM_COUNT_FRAMES})
        m.rom32(t + 4 * CHARACTER, FRAMES);
    // Frame numbers start at 1 while the table starts at its first word, so frame 2 finds 0x0102.
    // The low byte repeats the frame number, which makes a wrong lookup easy to read in a failure.
    m.rom_words(FRAMES, {0x0101, 0x0102, 0x0103});
    // Second sprites: frame 1 offset (+10, -5) sprite 0x0200, frame 2 (-3, 2) sprite -0x0201.
    for (uint32_t x : {0x00D8ECu, 0x00E5E6u}) m.rom_words(x + 4, {10, 0xFFFB, 0xFFFD, 2});
    // These tables are indexed by the frame number itself, so the data starts one entry in, at +2
    // here and at +4 for the offset pairs. A negative word asks for mirrored drawing: 0x10000 -
    // 0x0201 is -0x0201 as a signed word and ends up as sprite 0x0201.
    for (uint32_t s : {0x00D8D0u, 0x00E5D8u}) m.rom_words(s + 2, {0x0200, 0x10000 - 0x0201, 0x0202});
    // Labels: frame 1 the fixed sign, 2 the coins sign, 3 hidden; action 3 an unknown code.
    m.rom_words(0x00D97C + 2, {0, 1, 2});
    // Code addresses by action number, reached through the action words written just before: frame
    // 1 gives action 0, which gives 0x00D950. The fourth address is the one that makes the label
    // routine return -1.
    m.rom_longs(0x00D9A0, {0x00D950, 0x00D94A, 0x00D978, 0x00D900});
    // Label x offsets as signed words, the mirrored panel's first: -16, then +16.
    m.rom_words(0x00D99C, {0xFFF0, 0x0010});
    // The countdown label has its own set of the same three tables: actions by frame, code
    // addresses by action, and the two x offsets, here -24 and +24.
    m.rom_words(0x00E6B0 + 2, {0, 1, 2});
    m.rom_longs(0x00E6C6, {0x00E67E, 0x00E666, 0x00E6AC, 0x00E600});
    m.rom_words(0x00E6C2, {0xFFE8, 0x0018});
    // The values are distinct, so the sprite found in the label record shows which branch picked
    // it. For example 0x0D12 comes from the whole price and 0x0D22 from the price still missing.
    m.rom_words(0x00D9E6, {0x0D01, 0x0D10, 0x0D11, 0x0D12, 0x0D20, 0x0D21, 0x0D22});
    m.rom_words(0x00E7BE, {0x0E01, 0x0E10, 0x0E11, 0x0E12, 0x0E20, 0x0E21, 0x0E22});
    // Start signs, shown by the countdown label in place of a coins sign once no more coins are
    // needed.
    m.rom_words(0x00E6EC, {0x0E50, 0x0E51});
    // Colour bytes for the countdown label; the Labels test runs with D7 = 1 and expects the
    // second one, 0x31.
    m.rom_bytes(0x00E6E8, {0x30, 0x31, 0x32, 0x33});
}

// A panel at frame `index` of SCRIPT with the given delay; character 1 + 4.
void panel_at(Machine& m, uint32_t index, uint32_t delay, uint8_t flags = 0x84) {
    // Positions are 16.16 fixed point: x is 0x50 and a half, y is 0xD6 exactly. The half makes the
    // integer and fraction words of x differ, so copying the wrong one would show. In the flags,
    // bit 2 marks a record as shown and bit 4 marks the panel as mirrored, hence 0x84 and 0x94 in
    // the callers.
    Record(m, PANEL)
        .b(SPR_FLAGS, flags)
        .l(OBJ_PANEL_SCRIPT, SCRIPT)
        .w(OBJ_PANEL_INDEX, index)
        .w(OBJ_PANEL_DELAY, delay)
        .w(PANEL_CHOICE, CHOICE)
        .w(PANEL_OFFSET, OFFSET)
        .l(PANEL_X, 0x00508000)
        .l(PANEL_Y, 0x00D60000);
}

// ---- Script step ----------------------------------------------------------------------------------

TEST(PanelScript, Step) {
    // The script is a flat list of frame and delay words. The two after fields matter when the
    // result is 0; a row with result -1 leaves them unread.
    struct Case {
        const char* name;
        std::vector<uint32_t> script;
        uint32_t index, delay;
        int32_t result;
        uint32_t index_after, delay_after;
    };
    // An entered pair has its delay stored already reduced by one, since the current call shows
    // it: delay 3 becomes 2. A stored 0 therefore still shows the frame and the next call moves
    // on. In the fourth row, pair 1 has delay 0, so the search goes on to pair 2 and stores 2 - 1
    // = 1. An index of 0xFFFF stands before the first pair, because adding one wraps it to 0.
    const Case cases[] = {
        {"the pair's delay runs", {1, 3, 2, 3, 0, 1}, 0, 2, 0, 0, 1},
        {"the last frame of a pair: still shown", {1, 3, 2, 3, 0, 1}, 0, 1, 0, 0, 0},
        {"the delay ran out: the next pair", {1, 3, 2, 3, 0, 1}, 0, 0, 0, 1, 2},
        {"a pair with delay 0 is passed over", {1, 3, 2, 0, 3, 2, 0, 1}, 0, 0, 0, 2, 1},
        {"a pair with delay 1 is shown for one frame", {1, 3, 2, 1, 3, 2, 0, 1}, 0, 0, 0, 1, 0},
        {"the first pair of a new script", {1, 3, 2, 3, 0, 1}, 0xFFFF, 0, 0, 0, 2},
        {"a marker is left to the interpreter", {1, 3, 2, 3, 0, 1}, 1, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        std::vector<uint32_t> w = c.script;
        for (uint32_t i = 0; i < w.size(); i++) m.rom16(SCRIPT + 2 * i, w[i]);
        panel_at(m, c.index, c.delay);
        // Bit 7 of the status is the mark that a script has ended. It is set beforehand because an
        // ordinary step must clear it and leave bit 0 alone.
        m.ram8(field_addr(PANEL, SPR_STATUS), 0x81);
        m.regs.a[6] = PANEL;
        // The high word is a marker value: the step writes D0 as a word, so 0x1234 has to survive
        // in the upper half.
        m.regs.d[0] = 0x12340000;
        ASSERT_EQ(m.call(Zq_00E824, 0x00E824), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_STATUS), 0x01));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_INDEX), c.index_after));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_DELAY), c.delay_after));
        EXPECT_TRUE(m.reg(A0, SCRIPT));
        // D0 receives the index when the step moves to another pair. While a delay is merely
        // counting down its value is not checked.
        if (c.index_after != c.index) {
            EXPECT_TRUE(m.reg(D0, 0x12340000 | c.index_after));
        }
        // Four bytes from the index cover the delay as well, which is the word right after it.
        EXPECT_TRUE(
            m.changed_only({{field_addr(PANEL, SPR_STATUS), 1}, {field_addr(PANEL, OBJ_PANEL_INDEX), 4}}));
    }
}

// The join panel's own step knows both marker meanings.
TEST(PanelScript, JoinMarkers) {
    // A marker is a pair with frame 0, and its second word decides what happens next, so that word
    // is what the rows vary.
    struct Case {
        const char* name;
        uint32_t second; // the marker's second word
        uint32_t script_after, index_after;
        uint8_t status;
    };
    const Case cases[] = {{"a nonzero marker ends the script and restarts it", 1, SCRIPT, 0, 0x80},
                          {"a zero marker chains to the script after it", 0, SCRIPT + 12, 0, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The step starts with pair 1 run out and meets the marker in pair 2, at bytes 8 to 11. A
        // zero second word makes the words after it a new script, so the pointer becomes SCRIPT +
        // 12 and the index 0, with frame 3 first. A nonzero one puts the pointer back on SCRIPT
        // and sets status bit 7.
        m.rom_words(SCRIPT, {1, 3, 2, 1, 0, c.second, 3, 4, 0, 1});
        panel_at(m, 1, 0);
        m.regs.a[6] = PANEL;
        // Calls the shared step directly with its last argument true. In this mode it resolves
        // markers itself, where Zq_00E824 returns -1 at one.
        ASSERT_EQ(panel_script_step(m.fm, &m.regs, PANEL, true), 0);
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, OBJ_PANEL_SCRIPT), c.script_after));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_INDEX), c.index_after));
        EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_STATUS), c.status));
        EXPECT_TRUE(m.reg(A0, c.script_after));
    }
    Machine m; // a script of markers only would search for ever: it bails
    // Both pairs are restart markers, so following the first leads straight back to it. No pair
    // with a frame can be reached, and the step has to give up with -1 instead of looping.
    m.rom_words(SCRIPT, {0, 1, 0, 1});
    panel_at(m, 0xFFFF, 0);
    EXPECT_EQ(panel_script_step(m.fm, &m.regs, PANEL, true), -1);
}

// ---- Frame sprites and child records -----------------------------------------------------------------

TEST(PanelSprites, RecordZero) {
    // Runs the same panel plain and mirrored; the two flag bytes differ in bit 4 alone.
    for (uint8_t flags : {0x84, 0x94}) {
        SCOPED_TRACE(flags);
        {
            Machine m;
            panel_rom(m);
            panel_at(m, 1, 0, flags);
            m.regs.a[6] = PANEL;
            // D0 starts as all ones to show how much of it is written. This routine replaces the
            // whole register, while Zq_00DC54 further down keeps the high word.
            m.regs.d[0] = 0xFFFFFFFF;
            ASSERT_EQ(m.call(Zq_00D766, 0x00D766), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0102)); // frame 2
            // Bit 4 says the panel is mirrored and bit 1 makes the sprite draw mirrored. The
            // routine derives the second from the first: 0x94 becomes 0x96, and 0x84 stays as it
            // is.
            EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_FLAGS), flags | ((flags & 0x10) ? 2 : 0)));
            EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x50));
            EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_Y_INT), 0xD6));
            EXPECT_TRUE(m.reg(D0, 2));
            EXPECT_TRUE(m.reg(A0, FRAMES));
            EXPECT_TRUE(m.reg(A1, SCRIPT));
            // Offsets 6 and 10 are the integer words of the sprite's x and y. The fixed-point
            // PANEL_X and PANEL_Y are read and must not change.
            EXPECT_TRUE(m.changed_only(
                {{PANEL, 1}, {field_addr(PANEL, SPR_SPRITE), 2}, {PANEL + 6, 2}, {PANEL + 10, 2}}));
        }
    }
    {
        Machine m;
        panel_rom(m);
        // Starts hidden, with bit 2 clear, because this routine turns the record on: 0x80 becomes
        // 0x84. It leaves the position alone, as the changed ranges below confirm.
        panel_at(m, 2, 0, 0x80);
        m.regs.a[6] = PANEL;
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_00DC54, 0x00DC54), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_FLAGS), 0x84));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0103));
        EXPECT_TRUE(m.reg(D0, 0xFFFF0003));
        EXPECT_TRUE(m.changed_only({{PANEL, 1}, {field_addr(PANEL, SPR_SPRITE), 2}}));
    }
    {
        Machine m;
        panel_rom(m);
        // The panel is mirrored and hidden here, and this routine must leave both facts alone: it
        // writes the sprite and position, and the flag byte is absent from the permitted changes.
        panel_at(m, 0, 0, 0x90);
        m.regs.a[6] = PANEL;
        ASSERT_EQ(m.call(Zq_00E4CA, 0x00E4CA), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0101));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x50));
        EXPECT_TRUE(m.changed_only({{field_addr(PANEL, SPR_SPRITE), 2}, {PANEL + 6, 2}, {PANEL + 10, 2}}));
    }
}

TEST(PanelSprites, SecondSprite) {
    // The mask is what the routine leaves in a register. Its high word is all ones when the panel
    // is mirrored, and its low word when the sprite ends up drawn mirrored.
    struct Case {
        const char* name;
        uint8_t flags;
        uint32_t index;
        uint32_t x, y, sprite;
        uint8_t child_flags;
        uint32_t mask;
    };
    // The two causes of mirroring cancel out. With panel flags 0x94 and word -0x0201, the mask is
    // 0xFFFF0000 and the child gets 0x84, facing the normal way. The x offset follows the panel
    // alone: frame 2's -3 becomes +3 on a mirrored panel whatever the sign of the sprite word. The
    // y offset is not negated.
    const Case cases[] = {
        {"frame 1", 0x84, 0, 0x50 + 10, 0xD6 - 5, 0x0200, 0x84, 0x00000000},
        {"frame 1 mirrored: the offset negated, drawn mirrored", 0x94, 0, 0x50 - 10, 0xD6 - 5, 0x0200, 0x86,
         0xFFFF0000 | 0xFFFF},
        {"a negative sprite word draws mirrored", 0x84, 1, 0x50 - 3, 0xD6 + 2, 0x0201, 0x86, 0x0000FFFF},
        {"a negative word on a mirrored panel flips back", 0x94, 1, 0x50 + 3, 0xD6 + 2, 0x0201, 0x84,
         0xFFFF0000},
    };
    // Two routines do the same work for different panels. They differ in the child record they
    // write and in the register that carries the mask.
    struct Routine {
        native_routine_fn fn;
        uint32_t entry, child;
        int mask_reg;
    };
    const Routine routines[] = {{Zq_00D88E, 0x00D88E, 2, D7}, {Zq_00E596, 0x00E596, 3, D2}};
    for (const Routine& rt : routines)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Machine m;
            panel_rom(m);
            panel_at(m, c.index, 0, c.flags);
            const uint32_t child = PANEL + 64 * rt.child;
            // The child starts with bit 1 opposite to the expected value, 0x86 before a result of
            // 0x84 and the reverse. The routine therefore has to clear the bit as well as set it;
            // one that just sets it would fail.
            m.ram8(child, 0x86 ^ (c.child_flags & 2));
            m.regs.a[6] = PANEL;
            // Markers in the high words: D0 and D1 are written as words, with the frame number and
            // the sprite, so 0xAAAA must remain above them.
            m.regs.d[0] = m.regs.d[1] = 0xAAAA0000;
            ASSERT_EQ(m.call(rt.fn, rt.entry), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(field_addr(child, SPR_X_INT), c.x));
            EXPECT_TRUE(m.ram16_is(field_addr(child, SPR_Y_INT), c.y));
            EXPECT_TRUE(m.ram16_is(field_addr(child, SPR_SPRITE), c.sprite));
            EXPECT_TRUE(m.ram8_is(child, c.child_flags));
            EXPECT_TRUE(m.reg(rt.mask_reg, c.mask));
            EXPECT_TRUE(m.reg(A4, child));
            EXPECT_TRUE(m.reg(A0, SCRIPT));
            EXPECT_TRUE(m.reg(D0, 0xAAAA0000 | (c.index + 1)));
            EXPECT_TRUE(m.reg(D1, 0xAAAA0000 | c.sprite));
            // The four bytes at +4 are the sprite and the integer x, +10 is the integer y, and the
            // first byte holds the flags.
            EXPECT_TRUE(m.changed_only({{child, 1}, {child + 4, 4}, {child + 10, 2}}));
        }
}

TEST(PanelSprites, Labels) {
    // The expected sprite applies to a shown label; a hidden one has its flags checked instead.
    struct Case {
        const char* name;
        bool countdown;
        uint32_t index; // frame index + 1 picks the action
        uint32_t region, price, price_b, units, credits;
        int32_t result;
        bool shown;
        uint32_t sprite;
    };
    // Index 0 is frame 1 with action 0, the fixed sign; index 1 reaches the coins sign and index 2
    // hides the label. In region 2 the coins sign follows what is still owed: with price_b 2, no
    // unit in gives 0x0D12, and one unit in gives 0x0D22. The last two rows sit on either side of
    // the countdown's limit: at price 2, one unit still needs coins, and two units switch to the
    // start sign.
    const Case cases[] = {
        {"join: fixed sign", false, 0, 0, 1, 1, 0, 0, 0, true, 0x03EB},
        {"join: hidden", false, 2, 0, 1, 1, 0, 0, 0, false, 0},
        {"join: coins sign, one coin", false, 1, 0, 1, 1, 0, 0, 0, true, 0x0D01},
        {"join: coins sign, other prices", false, 1, 0, 1, 2, 0, 0, 0, true, 0x0D10},
        {"join: region 2, no coins in: by the whole price", false, 1, 2, 1, 2, 0, 0, 0, true, 0x0D12},
        {"join: region 2, a coin in: by the price still missing", false, 1, 2, 1, 2, 1, 0, 0, true, 0x0D22},
        {"countdown: fixed sign", true, 0, 0, 1, 1, 0, 0, 0, true, 0x03EC},
        {"countdown: hidden", true, 2, 0, 1, 1, 0, 0, 0, false, 0},
        {"countdown: coins needed", true, 1, 2, 2, 1, 1, 0, 0, true, 0x0E22},
        {"countdown: no coins needed: the start sign", true, 1, 2, 2, 1, 2, 0, 0, true, 0x0E51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint8_t flags : {0x84, 0x94}) {
            Machine m;
            panel_rom(m);
            m.rom16(GM_ROM_REGION_WORD, c.region);
            m.ram16(GM_CREDIT_PRICE, c.price);
            m.ram16(GM_CREDIT_PRICE_B, c.price_b);
            m.ram16(GM_COIN_UNITS, c.units);
            m.ram16(GM_CREDITS, c.credits);
            panel_at(m, c.index, 0, flags);
            // The label lives in child record 1, for the join and the countdown panel alike.
            const uint32_t label = PANEL + 64;
            // The starting flags oppose the interesting result. The join label begins shown, so
            // hiding must clear bit 2; the countdown label begins hidden, so drawing must set it.
            m.ram8(label, c.countdown ? 0x80 : 0x84);
            m.regs.a[6] = PANEL;
            m.regs.d[7] = 1;
            m.regs.d[1] = 0x55550000;
            ASSERT_EQ(m.call(c.countdown ? Zq_00E648 : Zq_00D92C, c.countdown ? 0x00E648 : 0x00D92C),
                      c.result);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.reg(A4, label));
            EXPECT_TRUE(m.reg(A0, SCRIPT));
            // Hiding touches the flag byte and nothing else in the record, so the sprite and
            // position stay stale. They must be rewritten when the label is shown again.
            if (!c.shown) {
                EXPECT_TRUE(m.ram8_is(label, 0x80));
                EXPECT_TRUE(m.changed_only({{label, 1}, below(m, 8)}));
                continue;
            }
            const bool mir = flags & 0x10;
            // Negative offsets are kept as 16-bit words, which is why the sum is masked below:
            // 0x50 + 0xFFE8 is 0x10038 and comes out as x 0x38.
            const uint32_t dx = c.countdown ? (mir ? 0xFFE8 : 0x18) : (mir ? 0xFFF0 : 0x10);
            EXPECT_TRUE(m.ram8_is(label, 0x84));
            EXPECT_TRUE(m.ram16_is(field_addr(label, SPR_SPRITE), c.sprite));
            EXPECT_TRUE(m.ram16_is(field_addr(label, SPR_X_INT), (0x50 + dx) & 0xFFFF));
            EXPECT_TRUE(m.ram16_is(field_addr(label, SPR_Y_INT), 0xD6 - 23));
            // D0 ends as a full-width mirror mask, while D1 gets the label's y in its low word and
            // keeps the 0x5555 above it.
            EXPECT_TRUE(m.reg(D0, mir ? 0xFFFFFFFF : 0));
            EXPECT_TRUE(m.reg(D1, 0x55550000 | (0xD6 - 23)));
            // The countdown label sets its colour on drawing. The join label's colour is not
            // checked here; the panel's set-up test covers it.
            if (c.countdown) {
                EXPECT_TRUE(m.ram8_is(field_addr(label, SPR_COLOUR), 0x31));
            }
            EXPECT_TRUE(
                m.changed_only({{label, 1}, {label + 4, 4}, {label + 10, 2}, {label + 14, 1}, below(m, 8)}));
        }
    }
    for (bool countdown : {false, true}) { // an action code the routine does not know
        Machine m;
        panel_rom(m);
        // Frame 1's action is changed to 3, whose code address is not one the routine handles, so
        // it must return -1 without guessing a sign.
        m.rom16((countdown ? 0x00E6B0 : 0x00D97C) + 2, 3);
        panel_at(m, 0, 0);
        m.regs.a[6] = PANEL;
        EXPECT_EQ(m.call(countdown ? Zq_00E648 : Zq_00D92C, countdown ? 0x00E648 : 0x00D92C), -1);
    }
}

TEST(PanelSprites, SecondsDigit) {
    // d1_high is the upper half of D1 on entry. It matters because the countdown goes into the low
    // word and the division then uses the full 32 bits.
    struct Case {
        const char* name;
        uint32_t countdown, d1_high;
        uint32_t sprite_index, d1;
    };
    // The 68000 division leaves the quotient in the low word and the remainder in the high word:
    // 659 / 60 gives 10 and 59. In the last row 0x003C0005 / 60 is 65536, which does not fit in a
    // word. The instruction then leaves D1 untouched, and its low word, the count 5, becomes the
    // index.
    const Case cases[] = {
        {"659 frames: 10 seconds", 659, 0, 10, (659 % 60) << 16 | 10},
        {"0 frames", 0, 0, 0, 0},
        {"59 frames", 59, 0, 0, 59 << 16},
        {"a negative countdown: the first word, D1 0", 0xFFFF, 0x1234, 0, 0},
        // D1's high word enters the division: a quotient past a word leaves D1 and indexes by the count.
        {"quotient overflow", 5, 0x003C, 5, 0x003C0005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Twelve words reach past the largest index used, 10, and carry their own index in the low
        // byte.
        for (uint32_t i = 0; i < 12; i++) m.rom16(0x00E61E + 2 * i, 0x0600 + i);
        m.ram16(field_addr(PANEL, PANEL_COUNTDOWN), c.countdown);
        m.regs.a[6] = PANEL;
        m.regs.d[1] = c.d1_high << 16;
        ASSERT_EQ(m.call(Zq_00E60A, 0x00E60A), 0);
        EXPECT_TRUE(m.returned());
        // Passing 128 as the base yields the field's offset within record 2, so adding PANEL gives
        // its address. The same form is used for the other child records in the tests below.
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0600 + c.sprite_index));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.changed_only({{PANEL + 132, 2}}));
    }
}

// ---- panel_state ------------------------------------------------------------------------------------

TEST(PanelState, FromPlayerStateAndCredits) {
    {
        Machine m;
        // One word per player state, which is the panel state to start with. States 3 and 1 select
        // 0x0200 for player 1 and 0x0300 for player 2.
        m.rom_words(GM_ROM_PANEL_STATE_BY_PLAYER, {0x0100, 0x0300, 0x0000, 0x0200});
        m.ram_bytes(GM_PLAYER_STATE, {3, 1});
        ASSERT_EQ(m.call(Zq_00D49A, 0x00D49A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0x0200));
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, 0x0300));
        EXPECT_TRUE(m.reg(D0, 2));
        // D1 holds a word count of -1, the end value of a loop that has handled both players.
        EXPECT_TRUE(m.reg(D1, 0xFFFF));
        EXPECT_TRUE(m.reg(D2, 1));
        EXPECT_TRUE(m.changed_only({{GM_PANEL_STATE, 4}}));
    }
    struct Case {
        const char* name;
        uint32_t state0, credits, panel0;
        uint32_t panel0_after;
    };
    // Three conditions must hold together: player state 0, credits present, and a panel kind of 0.
    // The first row shows that the sub-state does not count, since 0x0001 has kind 0 and is still
    // replaced by 0x0200, while 0x0300 counts as a panel that is up.
    const Case cases[] = {
        {"idle with credits: the credit panel", 0, 1, 0x0001, 0x0200},
        {"no credits", 0, 0, 0x0001, 0x0001},
        {"a panel is up", 0, 1, 0x0300, 0x0300},
        {"not idle", 3, 1, 0x0000, 0x0000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram_bytes(GM_PLAYER_STATE, {c.state0, 2});
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(GM_PANEL_STATE, c.panel0);
        m.ram16(GM_PANEL_STATE + 2, 0);
        ASSERT_EQ(m.call(Zq_00E86C, 0x00E86C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, c.panel0_after));
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, 0)); // player 2 is in play
        EXPECT_TRUE(m.reg(A0, 0x40070C));
        EXPECT_TRUE(m.reg(D0, 2));
        EXPECT_TRUE(m.reg(D1, 0xFFFF));
        EXPECT_TRUE(m.changed_only({{GM_PANEL_STATE, 2}}));
    }
}

TEST(PanelState, KindZeroHides) {
    // Kind 0 with sub-state 0 hides the panel, sub-state 1 finds nothing left to do, and 2 is
    // outside what the routine handles.
    for (uint32_t sub : {0u, 1u, 2u}) {
        SCOPED_TRACE(sub);
        Machine m;
        for (uint32_t k = 0; k < 8; k++) m.ram8(PANEL + 64 * k, 0x8C);
        // The word at +2 belongs to player 2, matching the D7 = 1 set below.
        m.ram16(GM_PANEL_STATE + 2, sub);
        m.regs.a[6] = PANEL;
        m.regs.d[7] = 1;
        ASSERT_EQ(m.call(Zq_00D522, 0x00D522), sub == 2 ? -1 : 0);
        if (sub == 2) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, sub));
        // The hiding loop advances A6 from record to record and leaves it 8 * 64 = 0x200 bytes on,
        // just past the panel. A caller that still needs the panel must keep its own copy.
        EXPECT_TRUE(m.reg(A6, sub == 0 ? PANEL + 0x200 : PANEL));
        std::vector<ram_range_t> allowed;
        for (uint32_t k = 0; k < 8; k++) {
            EXPECT_TRUE(m.ram8_is(PANEL + 64 * k, sub == 0 ? 0x88 : 0x8C));
            allowed.push_back({PANEL + 64 * k, 1});
        }
        // The ranges are permissions, not demands: with sub-state 1 the same list passes although
        // no record changes. The flag checks above prove the hiding.
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// ---- The join panel ---------------------------------------------------------------------------------

void join_world(Machine& m, uint32_t p) {
    panel_rom(m);
    // An eight-byte row per player: start x, slide speed and slide time. The x differs by player,
    // so reading the other player's row would show.
    m.rom_words(GM_ROM_JOIN_ROWS + 8 * p, {0x0020 + p, 0x0002, 3});
    m.rom_bytes(GM_ROM_JOIN_COLOUR_0, {0x40, 0x41});
    // The label's colour is expected to be 0x51 for both players, so it does not follow the player
    // number as the panel's own 0x40 or 0x41 does.
    m.rom_bytes(GM_ROM_JOIN_COLOUR_1, {0x50, 0x51, 0x52, 0x53});
    // Joining is open by default; the sub-state test overrides this after the set-up.
    m.ram8(GM_JOIN_ENABLE, 1);
    // The set-up copies the character from the player's actor into the panel, so the two words
    // have to be here before the call.
    Record(m, gm_actor(GM_PLAYER_FIRST + p)).w(ACT_CHARACTER_BASE, CHOICE).w(ACT_CHARACTER_OFFSET, OFFSET);
}

TEST(JoinPanel, SetUpSlidesInAtOnce) {
    for (uint32_t p : {0u, 1u}) {
        SCOPED_TRACE(p);
        Machine m;
        join_world(m, p);
        // Bit 2 is set in the whole panel, so that records 3 to 7, which the join panel does not
        // use, can be seen to be hidden: 0x8C becomes 0x88.
        for (uint32_t k = 0; k < 8; k++) m.ram8(PANEL + 64 * k, 0x8C);
        m.ram16(GM_PANEL_STATE + 2 * p, 0x0100);
        m.regs.a[6] = PANEL;
        m.regs.a[4] = gm_actor(GM_PLAYER_FIRST + p);
        m.regs.d[7] = p;
        ASSERT_EQ(m.call(Zq_00D57A, 0x00D57A), 0);
        EXPECT_TRUE(m.returned());
        // The set-up moves on to sub-state 1 and runs it within the same call. The values below
        // are thus those after one slide step: the timer went from 3 to 2 and the script's first
        // delay from 2 to 1.
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2 * p, 0x0101));
        // Slid in by one step of speed 2 (x 256) and drawn at the first frame.
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, PANEL_X), ((0x20 + p) << 16) + 0x200));
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, PANEL_Y), 0x00D60000));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_SPEED), 2));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_TIMER), 2));
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, OBJ_PANEL_SCRIPT), GM_ROM_JOIN_SCRIPT_IN));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_DELAY), 1));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_CHOICE), CHOICE));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_OFFSET), OFFSET));
        // Player 2's panel is mirrored: record 0 gets bits 4 (set-up) and 1 (drawn from it).
        EXPECT_TRUE(m.ram8_is(PANEL, p ? 0x96 : 0x84));
        EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_COLOUR), 0x40 + p));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_DEPTH), 0x0400));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0101));
        // The integer x has not moved yet, as the slide step of 0x200 lies wholly in the fraction.
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x20 + p));
        EXPECT_TRUE(m.ram8_is(PANEL + field_addr(64, SPR_COLOUR), 0x51));
        // The label, the panel and the second sprite take the consecutive depths 0x03FF, 0x0400
        // and 0x0401, which fixes their order on screen.
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_DEPTH), 0x03FF));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE), 0x03EB)); // frame 1's label
        EXPECT_TRUE(m.ram8_is(PANEL + field_addr(128, SPR_COLOUR), 110));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_DEPTH), 0x0401));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0200));
        for (uint32_t k = 3; k < 8; k++) EXPECT_TRUE(m.ram8_is(PANEL + 64 * k, 0x88));
        // The character's 32 colours into the player's palette block.
        EXPECT_TRUE(m.ram32_is(field_addr(GM_DEFERRED_COPY_TABLE, DCOPY_SOURCE), 0x01988C + 128 * CHARACTER));
        // Palette blocks are 256 bytes apart per player, while a character's colours take 128
        // bytes in ROM. Character 5 starts at 0x01988C + 640.
        EXPECT_TRUE(m.ram32_is(field_addr(GM_DEFERRED_COPY_TABLE, DCOPY_DEST), 0x445000 + 256 * p));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DEFERRED_COPY_TABLE, DCOPY_COUNT), 32));
        EXPECT_TRUE(m.changed_only({panel_bytes(), dcopy0(), {GM_PANEL_STATE + 2 * p, 2}, below(m, 64)}));
        // The palette goes through the deferred-copy table, so the routine itself must not write
        // to a port.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(JoinPanel, SubStates) {
    // dx is signed and is added to the fixed-point x. script_after equal to SCRIPT means that the
    // call did not change scripts.
    struct Case {
        const char* name;
        uint32_t join_enable, credits, sub, timer;
        int32_t result;
        uint32_t state_after, timer_after;
        uint32_t script_after;
        int32_t dx; // panel_x change in 1/256 pixels
        uint8_t flags_after;
    };
    // A nonzero timer is counted down and the panel drawn; a timer of 0 moves to the next
    // sub-state, reloads the timer with 180 and picks a new script without drawing. Leaving
    // sub-state 4 reloads nothing, so its timer ends at 0 - 1 = 0xFFFF. In the first row the
    // credit check comes before the timer, which stays at 5.
    const Case cases[] = {
        {"no joining while credits exist: the credit panel", 0, 1, 2, 5, 0, 0x0200, 5, SCRIPT, 0, 0x84},
        {"joining closed but no credits: the panel goes on", 0, 0, 2, 5, 0, 0x0102, 4, SCRIPT, 0, 0x84},
        {"sliding in", 1, 0, 1, 5, 0, 0x0101, 4, SCRIPT, 0x200, 0x84},
        {"slid in: wait with the second script", 1, 0, 1, 0, 0, 0x0102, 180, GM_ROM_JOIN_SCRIPT_2, 0, 0x84},
        {"waiting", 1, 0, 2, 5, 0, 0x0102, 4, SCRIPT, 0, 0x84},
        {"first wait over", 1, 0, 2, 0, 0, 0x0103, 180, GM_ROM_JOIN_SCRIPT_3, 0, 0x84},
        {"second wait over: turned round", 1, 0, 3, 0, 0, 0x0104, 180, GM_ROM_JOIN_SCRIPT_4, 0, 0x94},
        {"sliding out", 1, 0, 4, 5, 0, 0x0104, 4, SCRIPT, -0x200, 0x84},
        {"slid out: the panel ends", 1, 0, 4, 0, 0, 0x0000, 0xFFFF, SCRIPT, 0, 0x84},
        {"an unknown sub-state", 1, 0, 5, 5, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        join_world(m, 0);
        panel_at(m, 0, 5);
        m.ram16(field_addr(PANEL, PANEL_SPEED), 2);
        m.ram16(field_addr(PANEL, OBJ_PANEL_TIMER), c.timer);
        m.ram8(GM_JOIN_ENABLE, c.join_enable);
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(GM_PANEL_STATE, 0x0100 | c.sub);
        m.regs.a[6] = PANEL;
        m.regs.a[4] = gm_actor(GM_PLAYER_FIRST);
        m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_00D57A, 0x00D57A), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, c.state_after));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_TIMER), c.timer_after));
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, OBJ_PANEL_SCRIPT), c.script_after));
        // The cast lets a negative dx wrap in 32 bits: 0x00508000 - 0x200 gives 0x00507E00.
        EXPECT_TRUE(m.ram32_is(field_addr(PANEL, PANEL_X), 0x00508000 + static_cast<uint32_t>(c.dx)));
        EXPECT_TRUE(m.ram8_is(PANEL, c.flags_after));
        // Works out from the expected values whether the call drew a frame: it did if neither the
        // script nor the panel kind changed. A new script resets the delay to 0, and an early exit
        // leaves it at 5.
        const bool drawn = c.script_after == SCRIPT && c.state_after != 0 && c.state_after != 0x0200;
        // A drawn frame steps the script (delay 5 -> 4) and draws the label.
        EXPECT_TRUE(
            m.ram16_is(field_addr(PANEL, OBJ_PANEL_DELAY), drawn ? 4 : (c.script_after == SCRIPT ? 5 : 0)));
        if (drawn) {
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE), 0x03EB));
        }
        EXPECT_TRUE(m.changed_only({panel_bytes(), {GM_PANEL_STATE, 2}, below(m, 16)}));
    }
}

TEST(JoinPanel, BothPlayers) {
    // second_run tells whether player 2's panel is processed as well; it is used for the check of
    // that panel's last record.
    struct Case {
        const char* name;
        uint32_t settings, state0, state1;
        int32_t result;
        bool second_run;
    };
    // In the fourth row this routine returns -1 for sub-state 2, although Zq_00D57A called
    // directly handles it. The two entry points therefore accept different sets of states.
    const Case cases[] = {
        {"kind 0 hides both panels", 0, 0x0000, 0x0000, 0, true},
        {"the one-player setting runs only player 1's", 0x04, 0x0000, 0x0000, 0, false},
        {"kind 1 sets up a panel", 0, 0x0100, 0x0001, 0, true},
        {"kind 1 past sliding in is left to the interpreter", 0, 0x0102, 0x0001, -1, false},
        {"another kind is left to the interpreter", 0, 0x0001, 0x0200, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        join_world(m, 0);
        // The records of both panels start shown, so the flags tell afterwards which panels were
        // hidden.
        for (uint32_t k = 0; k < 8; k++) {
            m.ram8(GM_PANEL_JOIN_1 + 64 * k, 0x8C);
            m.ram8(GM_PANEL_JOIN_2 + 64 * k, 0x8C);
        }
        m.ram8(GM_GAME_SETTINGS_LOW, c.settings);
        m.ram16(GM_PANEL_STATE, c.state0);
        m.ram16(GM_PANEL_STATE + 2, c.state1);
        // Distinct values let kept and saved_below tell the registers apart. A7 is left out
        // because it is the stack pointer, and A5 is filled but is in neither list.
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x100 + i;
        for (int i = 0; i < 7; i++) m.regs.a[i] = 0x200 + i;
        ASSERT_EQ(m.call(Zq_00D4BE, 0x00D4BE), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        if (c.state0 == 0) {
            EXPECT_TRUE(m.ram8_is(GM_PANEL_JOIN_1 + 64 * 7, 0x88));
        }
        if (c.state0 == 0x0100) {
            EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0x0101));
        }
        // Player 2's panel is hidden when its turn comes and its state is 0. With state 0x0001 its
        // turn comes too, but sub-state 1 does nothing and the records keep 0x8C.
        EXPECT_TRUE(m.ram8_is(GM_PANEL_JOIN_2 + 64 * 7, c.second_run && c.state1 == 0 ? 0x88 : 0x8C));
        // The 0x400 bytes span both panels of eight 64-byte records. The larger stack allowance
        // has to cover the saved registers as well as the nested calls.
        EXPECT_TRUE(m.changed_only({{GM_PANEL_JOIN_1, 0x400}, {GM_PANEL_STATE, 4}, dcopy0(), below(m, 160)}));
    }
}

// ---- The credit panel ---------------------------------------------------------------------------------

constexpr uint32_t WATCHED = 0x403000;

void credit_world(Machine& m) {
    panel_rom(m);
    // Code addresses by sub-state. The third is not one the routine handles, which is how
    // sub-state 2 comes to return -1.
    m.rom_longs(0x00DA80, {0x00DA92, 0x00DBDA, 0x00DB00});
    // Start x by player: 0x30 on the left, 0x100 for player 2.
    m.rom_words(0x00DBC4, {0x0030, 0x0100});
    m.rom_bytes(0x00DBC8, {0x60, 0x61, 0x62, 0x63, 0x70, 0x71});
    // The sprite words are followed by two pairs of x offsets, one value per player: 8 and -8 for
    // record 1, 0x20 and -0x20 for record 2. The sign flips because player 2's panel faces the
    // other way.
    m.rom_words(0x00DBCE, {0x0E00, 0x0E01, 0x0008, 0xFFF8, 0x0020, 0xFFE0});
    // Both entries lead to one record, whose status byte a test can set to act as a script that
    // has ended.
    m.rom_longs(0x00DC4C, {WATCHED, WATCHED});
    // Indexed by the frame number, so word 0 stands for no frame and frame 1 finds 0x0C01.
    m.rom_words(0x00DCEA, {0, 0x0C01, 0x0C02, 0x0C03});
    m.ram16(GM_CREDITS, 2);
    Record(m, gm_actor(GM_PLAYER_FIRST)).w(ACT_CHARACTER_BASE, CHOICE).w(ACT_CHARACTER_OFFSET, OFFSET);
}

TEST(CreditPanel, Cases) {
    struct Case {
        const char* name;
        uint32_t credits, sub;
        uint8_t watched_status;
        int32_t result;
    };
    // The last row sets the watched status to 0x80 and still expects 0. The credits are tested
    // first, and with none left the panel returns to the join kind before the watched record
    // matters.
    const Case cases[] = {
        {"set up, then the first frame", 2, 0, 0, 0},
        {"a frame", 2, 1, 0, 0},
        {"the watched script has ended: left to the game code", 2, 1, 0x80, -1},
        {"an unknown sub-state", 2, 2, 0, -1},
        {"no credits: panel_state 0x0100", 0, 1, 0x80, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        credit_world(m);
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(GM_PANEL_STATE, 0x0300 | c.sub);
        m.ram8(field_addr(WATCHED, SPR_STATUS), c.watched_status);
        for (uint32_t k = 0; k < 8; k++) m.ram8(PANEL + 64 * k, 0x8C);
        // Sub-state 1 assumes that set-up has already run, so its results are supplied by hand.
        // With index 0 and delay 0 the first pair has run out, and this call moves to the second.
        if (c.sub == 1) {
            panel_at(m, 0, 0);
            m.ram32(field_addr(PANEL, OBJ_PANEL_SCRIPT), 0x00DC40);
        }
        m.regs.a[6] = PANEL;
        m.regs.a[4] = gm_actor(GM_PLAYER_FIRST);
        m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_00DA6C, 0x00DA6C), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        if (c.credits == 0) {
            EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0x0100));
            // Nothing is drawn or hidden when the credits are gone; the new state word is the
            // whole effect.
            EXPECT_TRUE(m.changed_only({{GM_PANEL_STATE, 2}}));
            continue;
        }
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0x0301));
        // The step takes the first pair after the set-up, the second one after a pair ran out.
        const uint32_t f = c.sub == 0 ? 1 : 2;
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_INDEX), f - 1));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0100 + f));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0C00 + f));
        // Set-up writes the flags of record 2 afresh as 0x84. An ordinary frame changes its sprite
        // alone and leaves the 0x8C from the test.
        EXPECT_TRUE(m.ram8_is(PANEL + 128, c.sub == 0 ? 0x84 : 0x8C));
        EXPECT_TRUE(m.reg(A4, PANEL + 128));
        EXPECT_TRUE(m.reg(D0, f));
        if (c.sub == 0) {
            EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x30));
            EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_Y_INT), 214));
            EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_COLOUR), 0x70));
            EXPECT_TRUE(m.ram8_is(PANEL + field_addr(64, SPR_COLOUR), 0x61));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE), 0x0E00));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_X_INT), 0x30 + 8));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_Y_INT), 214 - 24));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_X_INT), 0x30 + 0x20));
            EXPECT_TRUE(m.ram8_is(PANEL + field_addr(128, SPR_COLOUR), 108));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_SPRITE), 0x0FE0));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_Y_INT), 214 - 16));
            EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_DEPTH), 0x0401));
            for (uint32_t k = 4; k < 8; k++) EXPECT_TRUE(m.ram8_is(PANEL + 64 * k, 0x88));
        }
        // One list serves both sub-states, so it permits the palette copy that set-up queues.
        EXPECT_TRUE(m.changed_only({panel_bytes(), {GM_PANEL_STATE, 2}, dcopy0(), below(m, 64)}));
    }
}

TEST(CreditPanel, SecondPlayerMirrored) {
    Machine m;
    credit_world(m);
    Record(m, gm_actor(GM_PLAYER_FIRST + 1)).w(ACT_CHARACTER_BASE, CHOICE).w(ACT_CHARACTER_OFFSET, OFFSET);
    m.ram16(GM_PANEL_STATE + 2, 0x0300);
    m.regs.a[6] = PANEL;
    m.regs.a[4] = gm_actor(GM_PLAYER_FIRST + 1);
    m.regs.d[7] = 1;
    ASSERT_EQ(m.call(Zq_00DA6C, 0x00DA6C), 0);
    // Player 2's panel gets bit 1, the drawing bit, without bit 4; the join panel sets both and
    // reads 0x96 at this point.
    EXPECT_TRUE(m.ram8_is(PANEL, 0x86));
    EXPECT_TRUE(m.ram8_is(PANEL + 192, 0x86));
    EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x100));
    // The offset for player 2 is the second of its pair, -8, giving x 0xF8.
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_X_INT), 0x100 - 8));
    EXPECT_TRUE(m.ram32_is(field_addr(GM_DEFERRED_COPY_TABLE, DCOPY_DEST), 0x445100));
}

// ---- The selection panel -------------------------------------------------------------------------------

constexpr uint32_t INPUT = 0x4006E4;

// p selects the actor that receives the character. The ROM tables cover both players.
void select_world(Machine& m, uint32_t p) {
    panel_rom(m);
    m.rom_longs(0x00DF78, {0x00DF80, 0x00E0C4});
    m.rom_words(0x00E0B2, {0x0040, 0x0110});
    m.rom_bytes(0x00E0B6, {0x20, 0x21, 0x22, 0x23, 0x24, 0x25});
    m.rom_words(0x00E0BC, {0x0004, 0xFFFC, 0x000C, 0xFFF4});
    // The input blocks are 20 bytes apart, one per player. The tests use byte 0 for confirming, +1
    // for the arrows' sprite and +2 for changing the choice.
    m.rom_longs(GM_ROM_SELECT_INPUTS, {INPUT, INPUT + 20});
    // Picked by the direction bits of input byte +1, shifted down by two: 0x0C gives word 3, and
    // no direction gives word 0.
    m.rom_words(0x00E1C0, {0x0A00, 0x0A01, 0x0A02, 0x0A03});
    for (uint32_t n = 0; n < 12; n++) {
        m.rom16(0x00E210 + 2 * n, 0x0B00 + n);
        m.rom16(0x00E232 + 2 * n, 0x0B80 + n);
        m.rom16(0x00E25A + 2 * n, 0x0900 + n);
    }
    // Has to come after the loop: 0x00E242 lies 16 bytes into the table at 0x00E232, so these
    // bytes replace its words 8 and 9. Character 5 is not affected, but a test with character 8 or
    // 9 would not find 0x0B88 or 0x0B89.
    m.rom_bytes(0x00E242, {0x10, 0x11, 0x12, 0x13});
    Record(m, gm_actor(GM_PLAYER_FIRST + p)).w(ACT_CHARACTER_BASE, CHOICE).w(ACT_CHARACTER_OFFSET, OFFSET);
}

TEST(SelectionPanel, SetUpAndFirstStep) {
    // Enters through the dispatcher, with sub-state 0 leading to the set-up. The first step runs
    // in the same call, so the sprites that depend on input, character and time are already in
    // place.
    Machine m;
    select_world(m, 1);
    m.ram16(GM_PANEL_STATE + 2, 0x0400);
    m.regs.a[6] = PANEL;
    m.regs.a[4] = gm_actor(GM_PLAYER_FIRST + 1);
    m.regs.d[7] = 1;
    ASSERT_EQ(m.call(Zq_00DF6A, 0x00DF6A), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, 0x0401));
    // 659 frames are 10 seconds and 59 frames, so the display starts at 10 and keeps it for a full
    // 60 frames.
    EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_SELECT_TIMER), 659));
    EXPECT_TRUE(m.ram8_is(PANEL, 0x86));
    EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), 0x110));
    EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_COLOUR), 0x21));
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_X_INT), 0x110 - 4));
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_SPRITE), 0x090A)); // 659 frames: 10 seconds
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_X_INT), 0x110 - 12));
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(256, SPR_SPRITE), 0x0C20));
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0A00));
    EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0B00 + CHARACTER));
    EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE), 0x0B80 + CHARACTER));
    EXPECT_TRUE(m.ram8_is(PANEL + field_addr(64, SPR_COLOUR), 0x11));
    EXPECT_TRUE(m.reg(D1, (659 % 60) << 16 | 10));
    EXPECT_TRUE(
        m.changed_only({panel_bytes(), {GM_PANEL_STATE + 2, 2}, {GM_DEFERRED_COPY_TABLE, 32}, below(m, 64)}));
}

TEST(SelectionPanel, SetUpOfEitherPlayer) {
    // dx_1_4 is the x offset shared by records 1 and 4, and dx_3 that of record 3.
    struct Case {
        const char* name;
        uint32_t p, button;
        int32_t rc;
        uint8_t flags;
        uint32_t x, dx_1_4, dx_3;
    };
    // Offsets are 16-bit words, so player 2's 0xFFFC is -4 and record 1 lands at 0x110 - 4 =
    // 0x10C. The last row holds the confirm button during set-up; since the first step follows at
    // once, the call already ends in -1.
    const Case cases[] = {{"player 1", 0, 0, 0, 0x84, 0x040, 0x0004, 0x000C},
                          {"player 2: drawn mirrored", 1, 0, 0, 0x86, 0x110, 0xFFFC, 0xFFF4},
                          {"confirmed at once: the game's", 0, 0x10, -1, 0x84, 0x040, 0x0004, 0x000C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        select_world(m, c.p);
        m.rom_words(0x00E0C0, {0x000C, 0xFFF4});
        m.ram16(GM_PANEL_STATE + 2 * c.p, 0x0400);
        m.ram8(INPUT + 20 * c.p, c.button);
        // Records from 5 on are not used by this panel. They start shown, so that hiding them is
        // visible.
        for (uint32_t k = 5; k < PANEL_RECORDS; k++) m.ram8(PANEL + 64 * k, 0x84);
        m.regs.a[6] = PANEL;
        m.regs.a[4] = gm_actor(GM_PLAYER_FIRST + c.p);
        m.regs.d[7] = c.p;
        ASSERT_EQ(m.call(Zq_00DF80, 0x00DF80), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2 * c.p, 0x0401));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_SELECT_TIMER), 659));
        // The index keeps its set-up value even though the first step has run: this panel does not
        // advance a script.
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_INDEX), 0xFFFF));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_CHOICE), CHOICE));
        EXPECT_TRUE(m.ram8_is(PANEL, c.flags));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_DEPTH), 0x0400));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_X_INT), c.x));
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_Y_INT), 214));
        EXPECT_TRUE(m.ram8_is(field_addr(PANEL, SPR_COLOUR), 0x20 + c.p));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_X_INT), (c.x + c.dx_1_4) & 0xFFFF));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_Y_INT), 214 - 24));
        EXPECT_TRUE(m.ram8_is(PANEL + field_addr(128, SPR_COLOUR), 108));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_X_INT), (c.x + c.dx_3) & 0xFFFF));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_DEPTH), 0x03FF));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(256, SPR_SPRITE), 0x0C20));
        EXPECT_TRUE(m.ram8_is(PANEL + field_addr(256, SPR_COLOUR), 110));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(256, SPR_DEPTH), 0x0401));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(256, SPR_X_INT), (c.x + c.dx_1_4) & 0xFFFF));
        for (uint32_t k = 5; k < PANEL_RECORDS; k++) EXPECT_TRUE(m.ram8_is(PANEL + 64 * k, 0x80)); // hidden
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_SPRITE), 0x090A)); // the first step ran
        EXPECT_TRUE(m.reg(D1, (659 % 60) << 16 | 10));
        EXPECT_TRUE(m.reg(A0, INPUT + 20 * c.p));
        EXPECT_TRUE(m.changed_only(
            {panel_bytes(), {GM_PANEL_STATE + 2 * c.p, 2}, {GM_DEFERRED_COPY_TABLE, 32}, below(m, 64)}));
    }
}

TEST(SelectionPanel, Choice) {
    // Input byte +2 carries the move: bit 3 is one forward and bit 2 is one back.
    struct Case {
        const char* name;
        uint32_t choice, stick; // I byte +2
        bool both_in_play;      // players 1 and 2 in play on choices 0 and 1
        uint32_t choice_after;
    };
    // There are four choices, 0 to 3, and they wrap at both ends. A taken choice is passed over in
    // the direction of the move: from 2, one back meets 1 and 0, both taken, and wraps to 3. With
    // both direction bits set there is no move, but a taken choice is still left, going forward: 0
    // passes 1 and stops at 2.
    const Case cases[] = {
        {"+1 from 3 skips the taken 0 and 1", 3, 0x08, true, 2},
        {"-1 from 3 lands on 2", 3, 0x04, true, 2},
        {"-1 from 2 skips 1 and 0", 2, 0x04, true, 3},
        {"both directions: no move", 2, 0x0C, true, 2},
        {"both directions on a taken choice: moved forward", 0, 0x0C, true, 2},
        {"no direction, choice free", 3, 0x00, true, 3},
        {"+1 from 3 wraps to 0 when free", 3, 0x08, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        select_world(m, 0);
        m.ram16(GM_PANEL_STATE, 0x0401);
        panel_at(m, 0, 0);
        m.ram16(field_addr(PANEL, PANEL_CHOICE), c.choice);
        // With the offset at 0 the character equals the choice.
        m.ram16(field_addr(PANEL, PANEL_OFFSET), 0);
        m.ram16(field_addr(PANEL, PANEL_SELECT_TIMER), 100);
        m.ram8(INPUT + 2, c.stick);
        // Byte +1 differs from the stick byte in most rows, so the arrows' sprite 0x0A03 proves
        // that it comes from this byte and not from the move.
        m.ram8(INPUT + 1, 0x0C);
        if (c.both_in_play) {
            // Player state 2 means in play, and the character base in the actor is what marks a
            // choice as taken.
            m.ram_bytes(GM_PLAYER_STATE, {2, 2});
            m.ram16(field_addr(gm_actor(GM_PLAYER_FIRST), ACT_CHARACTER_BASE), 0);
            m.ram16(field_addr(gm_actor(GM_PLAYER_FIRST + 1), ACT_CHARACTER_BASE), 1);
        }
        m.regs.a[6] = PANEL;
        m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_00DF6A, 0x00DF6A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_CHOICE), c.choice_after));
        EXPECT_EQ(m.regs.d[3] & 0xFFFF, c.choice_after);
        // The timer drops by one per step; 99 frames are 1 second and 39 frames, hence the digit
        // sprite 0x0901.
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_SELECT_TIMER), 99));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0A03));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_SPRITE), 0x0901));
        EXPECT_TRUE(m.reg(D1, (99 % 60) << 16 | 1));
        EXPECT_TRUE(m.reg(A0, INPUT));
    }
    // The ways out of the panel that the routine does not carry through; the button value 0x10 is
    // read from input byte 0.
    struct End {
        const char* name;
        uint32_t timer, button;
        uint32_t entry_sub;
    };
    const End ends[] = {{"time out", 0, 0, 1}, {"confirmed", 50, 0x10, 1}, {"unknown sub-state", 50, 0, 2}};
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        Machine m;
        select_world(m, 0);
        m.ram16(GM_PANEL_STATE, 0x0400 | e.entry_sub);
        panel_at(m, 0, 0);
        m.ram16(field_addr(PANEL, PANEL_SELECT_TIMER), e.timer);
        m.ram8(INPUT, e.button);
        m.regs.a[6] = PANEL;
        m.regs.d[7] = 0;
        EXPECT_EQ(m.call(Zq_00DF6A, 0x00DF6A), -1);
    }
}

TEST(SelectionPanel, OtherPlayersChoiceAndDisplay) {
    struct Case {
        // d3 is the choice being tested on entry, d3_after the one that comes back.
        const char* name;
        uint32_t state1, choice1, d3;
        uint32_t d3_after;
    };
    // The other player's choice is skipped by going one forward, with 3 + 1 wrapping to 0. In the
    // last row the same clash is ignored, because player state 3 is not in play.
    const Case cases[] = {{"the other player's choice is skipped", 2, 1, 1, 2},
                          {"wraps from 3", 2, 3, 3, 0},
                          {"a free choice stays", 2, 1, 2, 2},
                          {"the other player not in play", 3, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_PLAYER_STATE + 1, c.state1);
        m.ram16(field_addr(gm_actor(GM_PLAYER_FIRST + 1), ACT_CHARACTER_BASE), c.choice1);
        m.regs.d[7] = 0;
        // The choice is a word in D3, so the 0x7777 above it must come through unchanged.
        m.regs.d[3] = 0x77770000 | c.d3;
        ASSERT_EQ(m.call(Zq_00E18E, 0x00E18E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D3, 0x77770000 | c.d3_after));
        // An empty list: this routine is a pure register calculation and may not even use the
        // stack.
        EXPECT_TRUE(m.changed_only({}));
    }
    for (uint32_t region : {0u, 1u}) {
        SCOPED_TRACE(region);
        Machine m;
        select_world(m, 0);
        m.rom16(GM_ROM_REGION_WORD, region);
        panel_at(m, 0, 0);
        m.regs.a[6] = PANEL;
        m.regs.d[7] = 0;
        m.regs.d[0] = m.regs.d[1] = 0xCCCC0000;
        ASSERT_EQ(m.call(Zq_00E1CE, 0x00E1CE), 0);
        EXPECT_TRUE(m.returned());
        // In region 1 the index for record 1 is lowered by 8, so character 5 gives -3, or 0xFFFD
        // as a word. Record 0 still uses 5.
        const uint32_t index = region == 1 ? CHARACTER - 8 : CHARACTER;
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0B00 + CHARACTER));
        // The negative index reads before the table: 0x00E232 - 6 = 0x00E22C, which select_world
        // does not fill. The expected value is therefore peeked from the same address rather than
        // written out.
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE),
                               m.peek16(0x00E232 + 2 * static_cast<uint32_t>(static_cast<int16_t>(index)))));
        EXPECT_TRUE(m.ram8_is(PANEL + field_addr(64, SPR_COLOUR), 0x11));
        EXPECT_TRUE(m.reg(D0, 0xCCCC0000 | (index & 0xFFFF)));
        // D1 holds the region's adjustment as a word, -8 or 0, under the untouched high half.
        EXPECT_TRUE(m.reg(D1, region == 1 ? 0xCCCCFFF8 : 0xCCCC0000));
        EXPECT_TRUE(m.changed_only(
            {{PANEL + 4, 2}, {PANEL + 64 + 4, 2}, {PANEL + 64 + 14, 1}, dcopy0(), below(m, 64)}));
    }
}

// ---- The countdown panel ------------------------------------------------------------------------------

TEST(CountdownPanel, Cases) {
    // The buttons are input byte +2, where 0x10 cuts the countdown short and 0x80 asks for a
    // start.
    struct Case {
        const char* name;
        uint32_t countdown, buttons; // I byte +2
        uint32_t price, credits;
        int32_t result;
        uint32_t countdown_after;
    };
    // The cut drops to one frame below the current whole second, ending that second at once. It
    // acts after the normal decrement: 126 becomes 125, then 2 * 60 - 1 = 119, and 121 becomes
    // 120, then also 119. In the first second the result is -1, stored as 0xFFFF, and the call
    // still returns 0. A start is refused while coins are needed, so price 1 with no credits just
    // counts on to 299.
    const Case cases[] = {
        {"a frame", 300, 0, 1, 0, 0, 299},
        {"the cut at 125 after the decrement: 119", 126, 0x10, 1, 0, 0, 119},
        {"the cut at 120: 119", 121, 0x10, 1, 0, 0, 119},
        {"the cut below 60: -1", 40, 0x10, 1, 0, 0, 0xFFFF},
        {"the countdown runs out", 0, 0, 1, 0, -1, 0},
        {"a start that needs coins goes on", 300, 0x80, 1, 0, 0, 299},
        {"a start that needs no coins is the game code's", 300, 0x80, 1, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        panel_rom(m);
        // Code addresses by sub-state; the cases use sub-state 1, so the second address is the one
        // taken.
        m.rom_longs(0x00E292, {0x00E300, 0x00E3DE});
        m.rom_longs(GM_ROM_COUNT_INPUTS, {INPUT, INPUT + 20});
        for (uint32_t i = 0; i < 12; i++) m.rom16(0x00E61E + 2 * i, 0x0600 + i);
        m.ram16(GM_CREDIT_PRICE, c.price);
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(GM_PANEL_STATE, 0x0501);
        panel_at(m, 0, 5);
        m.ram16(field_addr(PANEL, PANEL_COUNTDOWN), c.countdown);
        m.ram8(INPUT + 2, c.buttons);
        m.regs.a[6] = PANEL;
        m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_00E284, 0x00E284), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, PANEL_COUNTDOWN), c.countdown_after));
        // A frame does the whole job in one call: count down, step the script, then draw the
        // panel, its second sprite in record 3, the label in record 1 and the digit in record 2.
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, OBJ_PANEL_DELAY), 4)); // the script stepped
        EXPECT_TRUE(m.ram16_is(field_addr(PANEL, SPR_SPRITE), 0x0101));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(192, SPR_SPRITE), 0x0200));
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(64, SPR_SPRITE), 0x03EC));
        // A countdown cut below zero has bit 15 set and shows digit 0, where a plain unsigned
        // division of 0xFFFF would index far beyond the table.
        const uint32_t secs = c.countdown_after & 0x8000 ? 0 : c.countdown_after / 60;
        EXPECT_TRUE(m.ram16_is(PANEL + field_addr(128, SPR_SPRITE), 0x0600 + secs));
        EXPECT_TRUE(m.reg(A0, SCRIPT));
        EXPECT_TRUE(m.changed_only({panel_bytes(), below(m, 16)}));
    }
    Machine m; // another sub-state
    m.rom_longs(0x00E292, {0x00E300, 0x00E3DE});
    // Sub-state 0 has an address in the table but is not handled by this routine, so the call
    // returns -1.
    m.ram16(GM_PANEL_STATE, 0x0500);
    m.regs.a[6] = PANEL;
    m.regs.d[7] = 0;
    EXPECT_EQ(m.call(Zq_00E284, 0x00E284), -1);
}

} // namespace
