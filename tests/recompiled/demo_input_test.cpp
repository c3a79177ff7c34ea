// Demo input playback and recording, the input-sequence detectors and the button-hold counters.
#include "recompiled/coins_eeprom/gm_demo_input.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Drives the routines for demo playback, demo recording, key-sequence detection and button-hold
// counting on a simulated machine, and checks the exact state they leave behind. A case builds a
// fresh Machine, seeds RAM, ROM words and registers, then calls a routine by function and address.
// Result 0 means the routine ran to its return; -1 means the state is left to the interpreter, so
// the register and memory checks are skipped. The changed_only checks turn a case into a bound on
// side effects: a write outside the listed ranges fails it. Seeds are therefore mostly nonzero, so
// that a cleared or preserved value can be told from one that was zero all along.
constexpr uint32_t CH0 = GM_INPUT_PLAYER_1;
constexpr uint32_t CH1 = GM_INPUT_PLAYER_2;

// Describes the n bytes just under the stack pointer at entry, where pushes and nested calls land.
// Tests pass it to changed_only to allow stack traffic; n is an upper limit, so a routine that
// starts pushing deeper needs a larger value here.
ram_range_t below(const Machine& m, uint32_t n) {
    return {m.entry.a[7] - n, n};
}

TEST(DemoInput, StartAndStop) {
    constexpr uint32_t SEQ = 0x0C1230;
    {
        Machine m;
        // Nonzero marks go in the index, the first and last buffer words and the word just past
        // the buffer, so a clear loop that stops one word short or never runs is caught.
        m.ram16(GM_DEMO_INDEX, 77);
        m.ram16(GM_DEMO_BUFFER, 0x1234);
        m.ram16(GM_DEMO_BUFFER + 2 * (GM_DEMO_FRAMES - 1), 0x5678);
        m.ram16(GM_DEMO_BUFFER + 2 * GM_DEMO_FRAMES, 0x9ABC); // the index word itself is rewritten
        m.regs.d[0] = 0x12345678, m.regs.a[0] = 0x00ABCDEF;
        ASSERT_EQ(m.call(Zq_045A56, 0x045A56, {L(SEQ)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, A0}));
        EXPECT_TRUE(m.ram16_is(GM_DEMO_INDEX, 0));
        EXPECT_TRUE(m.ram32_is(GM_DEMO_SOURCE, SEQ));
        EXPECT_TRUE(m.ram16_is(GM_DEMO_BUFFER, 0));
        EXPECT_TRUE(m.ram16_is(GM_DEMO_BUFFER + 2 * (GM_DEMO_FRAMES - 1), 0));
        for (uint32_t ch : {CH0, CH1}) {
            // Starting playback points both channels at the same two adjacent RAM bytes, direction
            // first and buttons second. That matches the word order direction << 8 | buttons that
            // the per-frame routine stores, so one demo word feeds both players.
            EXPECT_TRUE(m.ram32_is(field_addr(ch, INCH_DIR_PORT), 0x40A1DA));
            EXPECT_TRUE(m.ram32_is(field_addr(ch, INCH_BUTTON_PORT), 0x40A1DB));
        }
        // The extra 2 bytes cover the word after the buffer. The 8 bytes at offset 12 of a channel
        // are its two longword port pointers; the rest of the channel must stay untouched.
        EXPECT_TRUE(m.changed_only(
            {{GM_DEMO_SOURCE, 4}, {GM_DEMO_BUFFER, 2 * GM_DEMO_FRAMES + 2}, {CH0 + 12, 8}, {CH1 + 12, 8}}));
    }
    // Stopping puts the hardware port addresses back whether playback was on (1) or not (0). The
    // mode word is missing from the allowed changes, so the routine must leave it as it was.
    for (uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        Machine m;
        m.ram16(GM_DEMO_MODE, mode);
        ASSERT_EQ(m.call(Zq_045AFA, 0x045AFA), mode == 2 ? -1 : 0); // a recording stays with the game
        if (mode == 2) continue;
        EXPECT_TRUE(m.returned());
        for (uint32_t ch : {CH0, CH1}) {
            EXPECT_TRUE(m.ram32_is(field_addr(ch, INCH_DIR_PORT), 0x4A0007));
            EXPECT_TRUE(m.ram32_is(field_addr(ch, INCH_BUTTON_PORT), 0x4A0003));
        }
        EXPECT_TRUE(m.changed_only({{CH0 + 12, 8}, {CH1 + 12, 8}}));
    }
}

// Mode 0 leaves everything alone, mode 1 copies a word from the sequence to the demo bytes, and
// mode 2 samples the ports into both the buffer and the demo bytes. Index 3599 is the last one
// recorded: it moves the index to 3600, and the next call with 3600 returns -1 instead of writing
// past the buffer.
TEST(DemoInput, Frame) {
    constexpr uint32_t SEQ = 0x0C1230;
    struct Case {
        const char* name;
        uint32_t mode, index;
        int32_t result;
        uint32_t bytes; // demo bytes after (direction << 8 | buttons)
    };
    const Case cases[] = {
        {"live input: D0 0, nothing else", 0, 5, 0, 0xEEEE},
        {"playback of frame 5", 1, 5, 0, 0x0A0B},
        {"playback of frame 0", 1, 0, 0, 0x0001},
        {"recording of frame 5", 2, 5, 0, 0},
        {"recording of the last frame", 2, 3599, 0, 0},
        {"recording past 3600 frames is left to the interpreter", 2, 3600, -1, 0},
        {"an unknown mode", 3, 5, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_DEMO_MODE, c.mode);
        m.ram16(GM_DEMO_INDEX, c.index);
        m.ram32(GM_DEMO_SOURCE, SEQ);
        // Frames are consecutive words, so frame 5 is read from SEQ + 10, which holds 0x0A0B, and
        // frame 0 from SEQ itself. The zeros between make an index that is not doubled show up as
        // a wrong value.
        m.rom_words(SEQ, {0x0001, 0, 0, 0, 0, 0x0A0B});
        m.ram16(GM_DEMO_BYTES, 0xEEEE);
        // All ones in D0 reveal the operand size: the upper half must survive as 0xFFFF because
        // only the low word is written.
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_045A9C, 0x045A9C), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        if (c.mode == 0) {
            EXPECT_TRUE(m.reg(D0, 0xFFFF0000));
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        // D0 ends with the index used for this frame, taken before the increment; frame 5 gives
        // 0xFFFF0005 while the stored index becomes 6.
        EXPECT_TRUE(m.reg(D0, 0xFFFF0000 | c.index));
        EXPECT_TRUE(m.ram16_is(GM_DEMO_INDEX, c.index + 1));
        if (c.mode == 1) {
            // A0 holds the start of the sequence rather than the address of the frame, so the
            // index is applied as an offset and the pointer is not advanced.
            EXPECT_TRUE(m.reg(A0, SEQ));
            EXPECT_TRUE(m.ram16_is(GM_DEMO_BYTES, c.bytes));
            EXPECT_TRUE(m.changed_only({{GM_DEMO_INDEX, 2}, {GM_DEMO_BYTES, 2}}));
        } else {
            // The fixture's ports read as the bare board answers them; the pair lands in the
            // buffer and in the demo bytes alike.
            const uint32_t pair = m.peek8(0x4A0007) << 8 | m.peek8(0x4A0003);
            EXPECT_TRUE(m.ram16_is(GM_DEMO_BUFFER + 2 * c.index, pair));
            EXPECT_TRUE(m.ram16_is(GM_DEMO_BYTES, pair));
            EXPECT_TRUE(
                m.changed_only({{GM_DEMO_INDEX, 2}, {GM_DEMO_BYTES, 2}, {GM_DEMO_BUFFER + 2 * c.index, 2}}));
        }
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// ---- Input-sequence detectors -------------------------------------------------------------------------

constexpr uint32_t LIST = 0x0B8000;
constexpr uint32_t SEQ_A = 0x0B8100; // action 0x046330: steps 3, 1, 3
constexpr uint32_t SEQ_B = 0x0B8200; // action 0x04636A: steps 2, 2

// A sequence is a longword action address, then one word per step, then 0xFFFF. A step is a bit
// number in the input byte: step 3 waits for 0x08, step 1 for 0x02 and step 2 for 0x04. The action
// of sequence A can be replaced to test one the routine does not know.
void sequences(Machine& m, uint32_t action_a = GM_DEMO_ACTION_ROUND_SETTING) {
    m.rom32(SEQ_A, action_a);
    m.rom_words(SEQ_A + 4, {3, 1, 3, 0xFFFF});
    m.rom32(SEQ_B, GM_DEMO_ACTION_VARIANT);
    m.rom_words(SEQ_B + 4, {2, 2, 0xFFFF});
}
// Fills one of the 16 slots, 8 bytes each. The step count is also the index of the next step to
// match, so a count equal to the sequence length selects the 0xFFFF terminator and marks the
// sequence as complete.
void slot(Machine& m, uint32_t n, uint32_t active, uint32_t steps, uint32_t seq) {
    m.ram8(field_addr(demo_code_slot(n), CODE_ACTIVE), active);
    m.ram16(field_addr(demo_code_slot(n), CODE_STEPS), steps);
    m.ram32(field_addr(demo_code_slot(n), CODE_SEQUENCE), seq);
}

// The loader fills slots in list order until it meets a zero longword or has filled all 16, and
// frees the slots left over.
TEST(CodeDetectors, Load) {
    struct Case {
        const char* name;
        uint32_t listed; // nonzero longs before the zero
    };
    const Case cases[] = {
        {"two sequences", 2}, {"an empty list", 0}, {"sixteen sequences fill every slot", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t n = 0; n < 17; n++) m.rom32(LIST + 4 * n, n < c.listed ? 0x0B9000 + 0x10 * n : 0);
        // With sixteen entries there is no zero to stop at, so this nonzero longword proves that
        // the slot count ends the loop as well.
        m.rom32(LIST + 4 * 16, 0x0BFFF0); // a 17th long is never taken
        for (uint32_t n = 0; n < 16; n++) slot(m, n, 0xFF, 9, 0x0BEEE0);
        m.regs.a[0] = LIST, m.regs.d[0] = 0x01010101, m.regs.a[1] = 0x02020202, m.regs.a[4] = 0x03030303;
        ASSERT_EQ(m.call(Zq_04622A, 0x04622A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, A0, A1, A4}));
        for (uint32_t n = 0; n < 16; n++) {
            const uint32_t s = demo_code_slot(n);
            if (n < c.listed) {
                EXPECT_TRUE(m.ram8_is(field_addr(s, CODE_ACTIVE), 0xFF));
                EXPECT_TRUE(m.ram16_is(field_addr(s, CODE_STEPS), 0));
                EXPECT_TRUE(m.ram32_is(field_addr(s, CODE_SEQUENCE), 0x0B9000 + 0x10 * n));
            } else {
                // Freeing a slot clears only the active byte. The old step count of 9 stays, so
                // the count means nothing unless the slot is active.
                EXPECT_TRUE(m.ram8_is(field_addr(s, CODE_ACTIVE), 0));
                EXPECT_TRUE(m.ram16_is(field_addr(s, CODE_STEPS), 9));
            }
        }
        EXPECT_TRUE(m.changed_only({{GM_DEMO_CODE_SLOTS, 128}}));
    }
}

// Sequence A wants bits 3, 1, 3. With one step matched, 0x02 advances, 0x08 is tolerated as the
// previous key still held, and 0x01 drops the slot. 0x0A has two bits set and is ignored, while
// 0x48 counts as 0x08 because bit 6 is masked off.
TEST(CodeDetectors, Steps) {
    struct Case {
        const char* name;
        uint32_t now;
        uint32_t steps; // of slot 0 (sequence A)
        uint32_t active_after, steps_after;
    };
    const Case cases[] = {
        {"the first step's key advances", 0x08, 0, 0xFF, 1},
        {"the next step's key advances", 0x02, 1, 0xFF, 2},
        {"the key just matched, still held, keeps the slot", 0x08, 1, 0xFF, 1},
        {"a wrong key after a matched step drops it", 0x01, 1, 0, 1},
        {"a wrong key before any step leaves it waiting", 0x01, 0, 0xFF, 0},
        {"two keys at once neither advance nor drop", 0x0A, 1, 0xFF, 1},
        {"bit 6 is not a key", 0x48, 0, 0xFF, 1},
        {"no key", 0x00, 1, 0xFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sequences(m);
        slot(m, 0, 0xFF, c.steps, SEQ_A);
        slot(m, 1, 0, 0, SEQ_B); // a free slot is passed over
        for (uint32_t n = 2; n < 16; n++) slot(m, n, 0, 0, 0);
        m.ram8(field_addr(CH0, INCH_NOW), c.now);
        // Window and previous value are both open, so the list is not reloaded and the seeded step
        // counts survive until the slots are stepped.
        m.ram8(GM_DEMO_CODE_WINDOW, 1);
        m.ram8(GM_DEMO_CODE_WINDOW_PREV, 1);
        m.regs.d[0] = 0xAAAAAAAA;
        ASSERT_EQ(m.call(Zq_0462F6, 0x0462F6), 0);
        EXPECT_TRUE(m.returned());
        // Only the low byte of D0 is replaced, by the previous window value of 1.
        EXPECT_TRUE(m.reg(D0, 0xAAAAAA01));
        EXPECT_TRUE(m.ram8_is(field_addr(demo_code_slot(0), CODE_ACTIVE), c.active_after));
        EXPECT_TRUE(m.ram16_is(field_addr(demo_code_slot(0), CODE_STEPS), c.steps_after));
        EXPECT_TRUE(m.changed_only({{demo_code_slot(0), 4}, below(m, 64)}));
    }
}

// Loading happens on the change from closed to open, detected by comparing the window byte with
// its copy from the last call. The copy is updated in every case, including closing, or the next
// opening would be missed.
TEST(CodeDetectors, Window) {
    struct Case {
        const char* name;
        uint32_t window, prev;
        bool loaded;
        int32_t result;
    };
    const Case cases[] = {
        {"closed: nothing but the previous value", 0, 1, false, 0},
        {"opening loads the list", 1, 0, true, 0},
        {"open: no reload", 1, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sequences(m);
        m.rom_longs(GM_DEMO_CODE_LIST, {SEQ_A, SEQ_B, 0});
        for (uint32_t n = 0; n < 16; n++) slot(m, n, 0, 0, 0);
        m.ram8(GM_DEMO_CODE_WINDOW, c.window);
        m.ram8(GM_DEMO_CODE_WINDOW_PREV, c.prev);
        m.ram8(field_addr(CH0, INCH_NOW), 0x08);
        m.regs.a[0] = 0x00121212;
        ASSERT_EQ(m.call(Zq_0462F6, 0x0462F6), c.result);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_DEMO_CODE_WINDOW_PREV, c.window));
        EXPECT_TRUE(m.reg(D0, c.prev));
        EXPECT_TRUE(m.reg(A0, c.loaded ? GM_DEMO_CODE_LIST : 0x00121212));
        if (c.loaded) {
            // The load comes before stepping: slot 0 receives sequence A and the held key 0x08
            // matches its step 3 at once, giving a count of 1.
            EXPECT_TRUE(m.ram32_is(field_addr(demo_code_slot(0), CODE_SEQUENCE), SEQ_A));
            EXPECT_TRUE(
                m.ram16_is(field_addr(demo_code_slot(0), CODE_STEPS), 1)); // stepped in the same frame
            EXPECT_TRUE(m.ram32_is(field_addr(demo_code_slot(1), CODE_SEQUENCE), SEQ_B));
            EXPECT_TRUE(
                m.changed_only({{GM_DEMO_CODE_WINDOW_PREV, 1}, {GM_DEMO_CODE_SLOTS, 128}, below(m, 64)}));
        } else {
            EXPECT_TRUE(m.changed_only({{GM_DEMO_CODE_WINDOW_PREV, 1}, below(m, 64)}));
        }
    }
    Machine m; // a completed sequence is handed to the game code
    sequences(m);
    for (uint32_t n = 0; n < 16; n++) slot(m, n, 0, 0, 0);
    // Three matched steps put the next read on the terminator of sequence A. The window is already
    // open, so no reload resets the slot first.
    slot(m, 3, 0xFF, 3, SEQ_A);
    m.ram8(GM_DEMO_CODE_WINDOW, 1);
    m.ram8(GM_DEMO_CODE_WINDOW_PREV, 1);
    EXPECT_EQ(m.call(Zq_0462F6, 0x0462F6), -1);
}

// Calls the slot-stepping routine directly with one completed slot. A known action is carried out
// and the routine returns 0; an unknown one gives -1.
TEST(CodeDetectors, Actions) {
    struct Case {
        const char* name;
        uint32_t action_a;
        uint32_t complete; // slot that holds a completed sequence
        uint32_t seq;
        uint32_t demo_sound_off;
        int32_t result;
    };
    const Case cases[] = {
        {"round setting, sound gate open", GM_DEMO_ACTION_ROUND_SETTING, 2, SEQ_A, 0, 0},
        {"round setting, sound muted", GM_DEMO_ACTION_ROUND_SETTING, 2, SEQ_A, 0xFF, 0},
        {"game variant", GM_DEMO_ACTION_ROUND_SETTING, 5, SEQ_B, 0, 0},
        {"an unknown action is left to the interpreter", 0x046400, 2, SEQ_A, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sequences(m, c.action_a);
        // The other slots wait for bit 2, which is the key held below. Their step counts then show
        // how far the scan got: 1 for slots visited before the completed one, 0 for those after
        // it.
        for (uint32_t n = 0; n < 16; n++) slot(m, n, 0xFF, 0, SEQ_B);
        slot(m, c.complete, 0xFF, c.seq == SEQ_A ? 3 : 2, c.seq);
        m.ram8(field_addr(CH0, INCH_NOW), 0x04); // the key of sequence B's first step
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_sound_off);
        m.ram8(GM_SOUND_MUTE, 1); // the sound request refuses code 4: no ring writes
        m.ram16(GM_LAST_SOUND, 0x77);
        m.ram8(GM_ROUND_SETTING, 0x01);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x10 + i;
        m.regs.a[3] = 0x33, m.regs.a[4] = 0x44;
        ASSERT_EQ(m.call(Zq_046282, 0x046282), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A3, A4}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D7, A3, A4}));
        const bool round = c.seq == SEQ_A;
        EXPECT_TRUE(m.ram8_is(GM_ROUND_SETTING, round ? 0xFF : 0x01));
        EXPECT_TRUE(m.ram16_is(GM_GAME_VARIANT, round ? 0 : 1));
        // The request still records code 4 as the last sound although the mute byte is set. With
        // demo sound off, the request is not made and the old 0x77 remains.
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.demo_sound_off ? 0x77 : 4));
        // Completing one sequence frees all 16 slots, including those still waiting, so no other
        // sequence can finish until the list is loaded again.
        for (uint32_t n = 0; n < 16; n++) EXPECT_TRUE(m.ram8_is(demo_code_slot(n), 0));
        // Slots before the completed one were stepped (sequence B's first key).
        for (uint32_t n = 0; n < c.complete; n++)
            EXPECT_TRUE(m.ram16_is(field_addr(demo_code_slot(n), CODE_STEPS), 1));
        // The scan ends at the completed slot; the next one still has count 0 although its key is
        // down.
        EXPECT_TRUE(m.ram16_is(field_addr(demo_code_slot(c.complete + 1), CODE_STEPS), 0));
        EXPECT_TRUE(m.changed_only({{GM_DEMO_CODE_SLOTS, 128},
                                    {GM_ROUND_SETTING, 1},
                                    {GM_GAME_VARIANT, 2},
                                    {GM_LAST_SOUND, 2},
                                    below(m, 96)}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// ---- Button-hold counters -------------------------------------------------------------------------------

TEST(ButtonHold, Counters) {
    struct Case {
        const char* name;
        uint32_t now, prev, hold;
        uint32_t hold_after, long_after;
    };
    const Case cases[] = {
        {"held: counts up", 0x10, 0x10, 5, 6, 0},
        {"the frame it reaches 120", 0x10, 0x10, 119, 120, 1},
        {"still long at 32,887", 0x10, 0x10, 32886, 32887, 1},
        {"the signed test wraps at 32,888", 0x10, 0x10, 32887, 32888, 0},
        {"stops at 0xFFFF", 0x10, 0x10, 0xFFFF, 0xFFFF, 0},
        {"released: back to 0", 0x00, 0x10, 300, 0, 0},
        {"not held before either: kept", 0x00, 0x00, 300, 300, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t p = 0; p < 2; p++) {
            // Player 2 gets the case, player 1 the opposite button so both paths run each time.
            m.ram8(GM_INPUT_PLAYER_1 + 20 * p, p ? c.now : 0);
            m.ram8(GM_INPUT_PLAYER_1 + 20 * p + 1, p ? c.prev : 0);
            m.ram16(GM_DEMO_HOLD + 2 * p, p ? c.hold : 7);
        }
        // Both flags start at 1, so a flag expected to be 0 must really have been written.
        m.ram16(GM_BUTTON_HOLD_LONG, 0x0101);
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_045D60, 0x045D60), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_DEMO_HOLD + 2, c.hold_after));
        EXPECT_TRUE(m.ram8_is(GM_BUTTON_HOLD_LONG + 1, c.long_after));
        EXPECT_TRUE(m.ram16_is(GM_DEMO_HOLD, 7));
        EXPECT_TRUE(m.ram8_is(GM_BUTTON_HOLD_LONG, 0));
        if (c.now) {
            // D0 carries the incremented count even when it is not stored: at 0xFFFF its low word
            // wraps to 0 while the counter in RAM stays at 0xFFFF.
            EXPECT_TRUE(m.reg(D0, 0xABCD0000 | ((c.hold + 1) & 0xFFFF)));
        }
        EXPECT_TRUE(m.changed_only({{GM_DEMO_HOLD + 2, 2}, {GM_BUTTON_HOLD_LONG, 2}}));
    }
}

} // namespace
