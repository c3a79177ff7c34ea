// Plorb states and the animation step: the step through a script, the plorb routine's dispatch by
// state, floating with its colours, wobble and drift, the pop and the bursts with their points and
// neighbours, the crowd guard, and the object driver that runs them all.
#include "plorb_support.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

using namespace recfix;
using namespace plorbfix;

namespace {

// The animation step is called on this bare record address with a script placed at SCRIPT, so its
// cases depend on no plorb set-up beyond the few fields written below.
constexpr uint32_t OBJ = 0x401948;
constexpr uint32_t SCRIPT = 0x1D0000;
// The 0x200 bytes under the stack top, listed in the changed_only checks because calls leave saved
// registers and return addresses there. A write anywhere else that is not listed still fails the
// test.
const ram_range_t STACK{STACK_TOP - 0x200, 0x200};

} // namespace

// A script is a list of word pairs, frame word then delay, closed by a frame word of 0. While the
// delay is not 0 the step only counts it down; at 0 it moves the index on and loads the next pair.
// Index 0 becomes 1 in the second row, so the pair {0x4123, 7} at word 2 is read: sprite 0x0123,
// delay 7, and the 0x4000 bit turns up as flag bit 0.
TEST(PlorbAnimStep, Cases) {
    struct Case {
        const char* name;
        // Starting values. An index of 0xFFFF stands just before the first pair, since adding one
        // wraps it to 0.
        uint32_t delay, index, facing, flags;
        std::vector<uint32_t> script;
        // A step that does not reach the end clears the status byte, which starts at 0x80. At the
        // end of the script the status keeps 0x80, and delay, index, sprite and flags stay as they
        // were, so callers can tell the end by that bit.
        uint32_t want_delay, want_index, want_sprite, want_flags, want_status;
    };
    // The mirror flag is bit 1 and follows the facing: facing 1 turns flags 0x80 into 0x82. In the
    // negative row 0xFF00 is negated to sprite 0x0100, bit 4 is set, and bit 1 ends clear although
    // the facing is 1, which gives 0x90.
    const Case cases[] = {
        {"delay left: only the mirror flag", 3, 0, 1, 0x80, {0x0101, 4, 0}, 2, 0, 0x7777, 0x82, 0x00},
        {"next frame with the frame flag",
         0,
         0,
         0,
         0x80,
         {0x0101, 4, 0x4123, 7, 0},
         7,
         1,
         0x0123,
         0x81,
         0x00},
        {"negative frame word mirrors it", 0, 0xFFFF, 1, 0x80, {0xFF00, 6, 0}, 6, 0, 0x0100, 0x90, 0x00},
        {"frame word 0 ends the script", 0, 0xFFFF, 0, 0x93, {0}, 0, 0xFFFF, 0x7777, 0x93, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (size_t k = 0; k < c.script.size(); k++) m.rom16(SCRIPT + 2 * k, c.script[k]);
        Record(m, OBJ)
            .b(SPR_FLAGS, c.flags)
            .b(SPR_STATUS, 0x80)
            .b(SPR_FACING, c.facing)
            .w(SPR_SPRITE, 0x7777);
        Record(m, OBJ).l(OBJ_SCRIPT, SCRIPT).w(OBJ_FRAME_DELAY, c.delay).w(OBJ_FRAME_INDEX, c.index);
        // Recognisable junk makes the register check meaningful. With A6 holding junk, the routine
        // also has to find its record through the long argument and not through A6.
        m.regs.d[0] = 0xD0D0D0D0, m.regs.a[6] = 0xA6A6A6A6;
        ASSERT_EQ(m.call(Zq_0431AE, 0x0431AE, {L(OBJ)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // Five registers of four bytes are saved below the entry stack pointer, which is where the
        // 20 bytes in the last check of this test come from.
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A6}));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, OBJ_FRAME_DELAY), c.want_delay));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, OBJ_FRAME_INDEX), c.want_index));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_SPRITE), c.want_sprite));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, SPR_FLAGS), c.want_flags));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, SPR_STATUS), c.want_status));
        EXPECT_TRUE(m.changed_only({{OBJ, 64}, {m.entry.a[7] - 20, 20}}));
    }
}

// The state picks a long from the table in ROM at 4 x state, so state 5 reads offset 20. An entry
// that names no known branch makes the call return -1.
TEST(PlorbRoutine, DispatchByState) {
    struct Case {
        const char* name;
        uint8_t state;
        uint32_t target; // table entry for that state
        int32_t rc;
    };
    const Case cases[] = {
        {"unknown table entry", 1, 0x042F00, -1},
        {"state 5 runs whatever its entry names", 5, 0x0430CA, 0},
        {"state 5 with an unknown entry", 5, 0x0AFD2E, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_scripts(m);
        // Just this one table entry is filled in, so the result depends on the address under test
        // and not on the usual set-up of the states.
        m.rom32(PLORB_ROM_STATE_TABLE + 4 * c.state, c.target);
        floating_plorb(m, 2, 100, 100, c.state);
        m.ram16(field_addr(plorb(2), SPR_ATTR), 0x1234);
        // Calling convention of the plorb routine, used by the tests below too: A6 holds the
        // record and D7 its index in the pool. Both must name the same plorb, because the timer is
        // found from the index and the other fields from the record.
        m.regs.a[6] = plorb(2), m.regs.d[7] = 2;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), c.rc);
        if (c.rc < 0) {
            EXPECT_TRUE(m.changed_only({})); // decided before the zoom word is cleared
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.state));
        // The zoom word starts at 0x1234 so that clearing it shows; the routine does this before
        // it runs the branch of the state.
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(2), SPR_ATTR), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(2), OBJ_FRAME_DELAY), 4)); // one animation step
        EXPECT_TRUE(m.changed_only({{plorb(2), 64}, STACK}));
    }
    // The entry that takes an address must also refuse one it does not know: 0x042E32 gives -1.
    Machine m;
    EXPECT_EQ(Zq_042E30_at(m.fm, &m.regs, 0x042E32), -1);
}

// In flight the two timer bytes are the steps left and the flight's whole length. Each step counts
// the first down, picks a sprite and adds speed and rise to the position. A plorb stopped by a
// wall or out of steps starts to float within the same call.
TEST(PlorbFlight, StepsThenFloats) {
    struct Case {
        const char* name;
        uint32_t steps, length, misc;
        int32_t rc;
        bool floats;
        // With a length of 6 the sprite index equals the steps left after this one: 3 steps give
        // index 2, and the last step gives index 0.
        uint32_t sprite_index;
    };
    // The row with length 0 must return -1 before anything moves, since the sprite index is found
    // by dividing by the length. The two floating rows reach the same end by different tests: a
    // wall bit with steps still left, and a step count of 0 without one.
    const Case cases[] = {
        {"a step of the flight", 3, 6, PLORB_MISC_FLYING, 0, false, 2},
        {"the last step still moves", 1, 6, PLORB_MISC_FLYING, 0, false, 0},
        {"no flight length: a zero divisor", 3, 0, PLORB_MISC_FLYING, -1, false, 0},
        {"stopped by a wall: floats", 3, 6, PLORB_MISC_FLYING | PLORB_MISC_STOPPED_H, 0, true, 0},
        {"no steps left: floats", 0, 6, PLORB_MISC_FLYING, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        for (uint32_t k = 0; k < 7; k++) m.rom16(PLORB_ROM_FLIGHT_SPRITES + 2 * k, 0x0500 + k);
        floating_plorb(m, 2, 100, 100, PLORB_FLYING);
        // Speed and rise are 16.16 fixed point: 0x00018000 is 1.5 pixels to the right and
        // 0xFFFF8000 is half a pixel up. One step therefore takes the plorb from (100, 100) to
        // (101.5, 99.5).
        Record(m, plorb(2)).b(SPR_MISC, c.misc).l(OBJ_FLIGHT_SPEED, 0x00018000);
        m.ram_bytes(plorb_timer(2), {c.steps, c.length});
        m.ram32(plorb_rise(2), 0xFFFF8000);
        m.ram16(PLORB_FLOAT_TIME, 400);
        // The ring index runs on without being wrapped when it is stored. Its low two bits choose
        // one of four slots, so 5 means slot 1 and the index then becomes 6.
        m.ram16(GM_PLORB_RING_INDEX, 5);
        m.regs.a[6] = plorb(2), m.regs.d[7] = 2;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), c.rc);
        if (c.rc < 0) {
            EXPECT_TRUE(m.ram8_is(plorb_timer(2), c.steps)); // bailed before the step
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(2), SPR_X), 100u << 16));
            continue;
        }
        EXPECT_TRUE(m.returned());
        if (!c.floats) {
            EXPECT_TRUE(m.ram8_is(plorb_timer(2), c.steps - 1));
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(2), SPR_SPRITE), 0x0500 + c.sprite_index));
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(2), SPR_X), (100u << 16) + 0x18000));
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(2), SPR_Y), (100u << 16) - 0x8000));
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(2), OBJ_PLORB_STATE), PLORB_FLYING));
            EXPECT_TRUE(m.reg(D0, 0xFFFF8000));
            EXPECT_TRUE(m.reg(D1, c.length));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x042E38)); // the capture test ran first
            // The eight bytes from SPR_X cover both coordinates, and only one timer byte is
            // listed: the length byte has to survive, because later steps divide by it again.
            EXPECT_TRUE(m.changed_only({{field_addr(plorb(2), SPR_ATTR), 2},
                                        {field_addr(plorb(2), SPR_SPRITE), 2},
                                        {field_addr(plorb(2), SPR_X), 8},
                                        {plorb_timer(2), 1},
                                        STACK}));
            continue;
        }
        // Floating from now on, in the ring's next slot, with the float time less this frame's.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(2), OBJ_PLORB_STATE), PLORB_FLOATING));
        // Only the flying bit is exchanged for the floating bit. The wall bit that ended the
        // flight stays set.
        EXPECT_TRUE(
            m.ram8_is(field_addr(plorb(2), SPR_MISC), (c.misc & ~PLORB_MISC_FLYING) | PLORB_MISC_FLOATING));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(2), OBJ_MOVE_KIND), PLORB_MOVE_KIND));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(2), OBJ_SCRIPT), PLORB_SCRIPT_FLOATING));
        // The two bytes of the flight are now one word. It is loaded with the float time of 400
        // and counted down in the same call, hence 399.
        EXPECT_TRUE(m.ram16_is(plorb_timer(2), 399));
        EXPECT_TRUE(m.ram32_is(GM_PLORB_RING + 4 * 1, plorb(2)));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_RING_INDEX, 6));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(2), SPR_X), 100u << 16)); // no flight step
    }
}

// Colour and script follow from the timer value before this frame's count: 300 keeps the colour,
// 299 takes the fixed one, 60 still blinks and 59 begins the last second. At 0 the timer is not
// counted again, so it cannot wrap to 0xFFFF, and the pop starts.
TEST(PlorbFloating, ColourTimerAndPop) {
    struct Case {
        const char* name;
        uint32_t timer, facing;
        bool holds;
        uint32_t want_timer, want_colour, want_script;
        uint8_t want_state;
    };
    // The blink colour is the table entry at the old timer's low two bits: 61 gives entry 1 (0xB1)
    // and 60 gives entry 0 (0xB0). A request to pop takes effect before the timer is counted, so
    // 400 stays 400. It is passed over while an enemy is held, but running out of time pops the
    // plorb in either case.
    const Case cases[] = {
        {"300 frames left: colour kept", 300, 0, false, 299, 0x55, PLORB_SCRIPT_FLOATING, 1},
        {"299: the fixed colour", 299, 0, false, 298, 154, PLORB_SCRIPT_FLOATING, 1},
        {"180 still fixed", 180, 0, false, 179, 154, PLORB_SCRIPT_FLOATING, 1},
        {"61: blinking by the timer's low bits", 61, 0, false, 60, 0xB1, PLORB_SCRIPT_FLOATING, 1},
        {"60 still blinks", 60, 0, false, 59, 0xB0, PLORB_SCRIPT_FLOATING, 1},
        {"59: colour 0 and the last-second script", 59, 0, false, 58, 0, PLORB_SCRIPT_LAST_SECOND, 1},
        {"59 with an enemy inside", 59, 0, true, 58, 0, PLORB_SCRIPT_LAST_SECOND, 1},
        {"time up: the pop starts", 0, 0, false, 0, 0, PLORB_SCRIPT_BURST, 3},
        {"told to pop", 400, PLORB_FACING_POP, false, 400, 0, PLORB_SCRIPT_BURST, 3},
        {"told to pop while holding an enemy: floats on", 400, PLORB_FACING_POP, true, 399, 0x55,
         PLORB_SCRIPT_FLOATING, 1},
        {"time up with an enemy: it is let go", 0, 0, true, 0, 0, PLORB_SCRIPT_BURST, 3},
    };
    const uint32_t ENEMY = enemy(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        m.rom_bytes(PLORB_ROM_BLINK_COLOURS, {0xB0, 0xB1, 0xB2, 0xB3});
        floating_plorb(m, 4, 100, 100);
        Record(m, plorb(4))
            .b(SPR_COLOUR, 0x55)
            .b(SPR_FACING, c.facing)
            .l(OBJ_HELD_ENEMY, c.holds ? ENEMY : 0);
        // The enemy starts away from the plorb at small raw coordinates, so being carried shows as
        // a change. Its misc byte starts at 0x40 to show which bits the plorb sets or clears.
        Record(m, ENEMY).b(SPR_FLAGS, 0x80).b(SPR_MISC, PLORB_MISC_FLYING).l(SPR_X, 5).l(SPR_Y, 6);
        m.ram16(plorb_timer(4), c.timer);
        m.ram8(PLORB_PHASE, 1); // no separation check this frame
        // The live count is missing from the allowed changes below: starting a pop must leave it
        // at 7, as the plorb still occupies its record until the script has ended.
        m.ram16(GM_PLORB_LIVE_COUNT, 7);
        m.regs.a[6] = plorb(4), m.regs.d[7] = 4;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(plorb_timer(4), c.want_timer));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(4), SPR_COLOUR), c.want_colour));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(4), OBJ_SCRIPT), c.want_script));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(4), OBJ_PLORB_STATE), c.want_state));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(4), SPR_FLAGS), 0x84)); // still live
        if (c.want_state == PLORB_POPPING) {
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(4), SPR_MISC), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(4), SPR_SPRITE), 0x0103)); // first burst frame
            // Let go (the plorb keeps the pointer); told of the last second first when it ran out.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), !c.holds ? 0x40 : c.timer < 60 ? 0x10 : 0));
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(4), OBJ_HELD_ENEMY), c.holds ? ENEMY : 0));
        } else if (c.holds) {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), 100u << 16)); // carried along
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), 100u << 16));
            // Bit 4 tells the held enemy that the last second has begun. It is added to 0x40,
            // giving 0x50, and the held bit stays until the enemy is let go.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), c.timer < 60 ? 0x50 : 0x40));
        }
        // An enemy that is not held must come through untouched as well; the line above for the
        // popping state expects its misc byte still at 0x40.
        EXPECT_TRUE(m.changed_only({{plorb(4), 64}, {plorb_timer(4), 2}, {ENEMY, 16}, STACK}));
    }
}

// Two countdown bytes each drive one byte of the zoom word through a table of 17 entries. The
// index is 16 x timer / 10, rounded down: 5 gives 8 and 1 gives 1. A timer at 0 stays at 0 and
// uses entry 0, the resting value.
TEST(PlorbFloating, WobbleAfterAPushOrBounce) {
    struct Case {
        // byte17 is the low byte of the zoom word, driven by the LO timer, and byte16 the high
        // byte, driven by the HI timer. The differing values in the second and third rows catch a
        // swap of the two.
        uint32_t lo, hi, want_lo, want_hi, byte17, byte16;
    };
    // The old timer value picks the byte: 16 x 10 / 10 = 16 is the last of 17.
    const Case cases[] = {
        {0, 0, 0, 0, 0xA0, 0xC0}, {10, 5, 9, 4, 0xA0 + 16, 0xC0 + 8}, {1, 10, 0, 9, 0xA1, 0xC0 + 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo * 100 + c.hi);
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        // The two tables hold different ranges, 0xA0 up and 0xC0 up, so each expected byte shows
        // both the table and the entry it came from.
        for (uint32_t k = 0; k < 17; k++)
            m.rom8(PLORB_ROM_WOBBLE_LO + k, 0xA0 + k), m.rom8(PLORB_ROM_WOBBLE_HI + k, 0xC0 + k);
        floating_plorb(m, 0, 100, 100);
        m.ram16(plorb_timer(0), 400);
        m.ram8(GM_PLORB_ATTR_LO_TIMER, c.lo);
        m.ram8(GM_PLORB_ATTR_HI_TIMER, c.hi);
        m.ram8(PLORB_PHASE, 1);
        m.regs.a[6] = plorb(0), m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_LO_TIMER, c.want_lo));
        EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_HI_TIMER, c.want_hi));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(0), SPR_ATTR) + 1, c.byte17));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(0), SPR_ATTR), c.byte16));
    }
}

// The popping state only steps the script and looks at whether it ended. At the end the live bit
// 0x80 leaves the flags, 0x84 to 0x04, and the live count drops by one.
TEST(PlorbPop, EndsWithTheScript) {
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends);
        Machine m;
        plorb_states(m);
        m.rom_words(PLORB_SCRIPT_BURST, {0x0103, 9, 0});
        floating_plorb(m, 1, 100, 100, PLORB_POPPING);
        Record(m, plorb(1))
            .l(OBJ_SCRIPT, PLORB_SCRIPT_BURST)
            .w(OBJ_FRAME_DELAY, 0)
            .w(OBJ_FRAME_INDEX, ends ? 0 : 0xFFFF);
        m.ram16(GM_PLORB_LIVE_COUNT, 7);
        m.regs.a[6] = plorb(1), m.regs.d[7] = 1;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(1), SPR_FLAGS), ends ? 0x04 : 0x84));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, ends ? 6 : 7));
        EXPECT_TRUE(m.changed_only({{plorb(1), 64}, {GM_PLORB_LIVE_COUNT, 2}, STACK}));
    }
}

// A requested burst sets up the burst script and steps it, then goes on into the bursting branch,
// which steps it again. The frame's delay of 5 is therefore loaded and counted to 4 in one call.
TEST(PlorbBurst, QuietBurstRunsTheScriptTwice) {
    struct Case {
        const char* name;
        std::vector<uint32_t> script;
        bool freed;
    };
    // With an empty script both steps meet the end at once, yet the plorb must be freed a single
    // time: the live count goes from 7 to 6, not to 5.
    const Case cases[] = {{"a long burst frame", {0x0103, 5, 0}, false},
                          {"an empty burst script", {0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_states(m);
        for (size_t k = 0; k < c.script.size(); k++) m.rom16(PLORB_SCRIPT_BURST + 2 * k, c.script[k]);
        floating_plorb(m, 1, 100, 100, PLORB_BURST_REQUESTED);
        m.ram8(field_addr(plorb(1), SPR_COLOUR), 9);
        m.ram16(GM_PLORB_LIVE_COUNT, 7);
        m.regs.a[6] = plorb(1), m.regs.d[7] = 1;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.reg(D0, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(1), OBJ_PLORB_STATE), PLORB_BURSTING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(1), SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(1), OBJ_FRAME_DELAY), c.freed ? 0 : 4));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(1), SPR_FLAGS), c.freed ? 0x04 : 0x84));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, c.freed ? 6 : 7));
        // What makes this burst quiet is what is absent here: no score, no burst count and no
        // other plorb may change.
        EXPECT_TRUE(m.changed_only({{plorb(1), 64}, {GM_PLORB_LIVE_COUNT, 2}, STACK}));
    }
}

// A burst by a neighbour credits the player in the plorb's owner byte and passes the burst on to
// floating plorbs it touches. The top score follows when it is passed, and on a tie the stage kept
// with it goes up only if the player's stage is higher.
TEST(PlorbBurst, ByAPlayerScoresAndSetsOffNeighbours) {
    struct Case {
        const char* name;
        // owner_word is written as a big-endian word over the owner byte, so 0x0100 means owner 1,
        // the second player, and 0x0000 the first.
        uint32_t mode, demo_off, score, top, stage, top_stage, owner_word;
        uint32_t want_score, want_top, want_top_stage;
        int32_t rc; // -1: the sound request was asked for code 32
    };
    // Scores are plain binary numbers: 9 and one point make 10, which passes a top of 9. On a tie
    // at 9, stage 4 replaces a stored 3 while stage 2 leaves it. At 99999999 the point is dropped,
    // so the score does not grow past eight digits.
    const Case cases[] = {
        {"attract, demo sounds off: no points, no sound", 0, 0xFF, 5, 9, 1, 1, 0x0000, 5, 9, 1, 0},
        {"attract, demo sounds on: the sound", 0, 0, 5, 9, 1, 1, 0x0000, 5, 9, 1, -1},
        {"game: a point and the sound", 2, 0xFF, 5, 9, 1, 1, 0x0000, 6, 9, 1, -1},
        {"game, second player's sound code", 2, 0, 5, 9, 1, 1, 0x0100, 6, 9, 1, 0},
        {"passes the top score", 2, 0, 9, 9, 1, 1, 0x0100, 10, 10, 1, 0},
        {"ties it from a stage not below", 2, 0, 8, 9, 3, 3, 0x0100, 9, 9, 3, 0},
        {"ties it from a lower stage", 2, 0, 8, 9, 2, 3, 0x0100, 9, 9, 3, 0},
        {"ties it from a higher stage", 2, 0, 8, 9, 4, 3, 0x0100, 9, 9, 4, 0},
        {"stops at the limit", 2, 0, 99999999, 99999999, 0, 1, 0x0100, 99999999, 99999999, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        hit_boxes(m);
        // The probe turns a request for sound code 32 into a return of -1. Rows for the second
        // player return 0 because they ask for another code.
        sound_probe(m, 32);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        const uint32_t p = (c.owner_word >> 8) & 1;
        m.ram32(GM_PLAYER_SCORE + 4 * p, c.score);
        m.ram32(GM_TOP_SCORE, c.top);
        m.ram16(GM_PLAYER_STAGE + 2 * p, c.stage);
        m.ram16(GM_TOP_SCORE_STAGE, c.top_stage);
        floating_plorb(m, 5, 100, 100, PLORB_BURST_BY_NEIGHBOUR);
        m.ram16(field_addr(plorb(5), OBJ_OWNER), c.owner_word);
        floating_plorb(m, 6, 104, 100);    // touching, floating: goes off too
        floating_plorb(m, 7, 200, 100);    // far away
        floating_plorb(m, 8, 100, 100, 3); // touching but popping
        m.ram16(GM_PLORB_LIVE_COUNT, 9);
        m.regs.a[6] = plorb(5), m.regs.d[7] = 5;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), c.rc);
        // The probe stops the call in the middle of the burst, so the memory checks below apply
        // only to rows that run to the end.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4 * p, c.want_score));
        EXPECT_TRUE(m.ram32_is(GM_TOP_SCORE, c.want_top));
        EXPECT_TRUE(m.ram16_is(GM_TOP_SCORE_STAGE, c.want_top_stage));
        // The burst is counted for the player in the silent attract row too, where no point is
        // given.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BURST_COUNT + p, 1));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(5), OBJ_PLORB_STATE), PLORB_BURSTING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(5), SPR_MISC), 0));
        // The neighbour is only marked and bursts when its own routine next runs. It takes over
        // the owner, so the points of a whole chain go to the player who began it.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(6), OBJ_PLORB_STATE), PLORB_BURST_BY_NEIGHBOUR));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(6), OBJ_OWNER), p));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(7), OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(8), OBJ_PLORB_STATE), 3));
        for (uint32_t k : {5u, 6u, 7u, 8u})
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(k), OBJ_HITBOX_WORD), PLORB_HITBOX));
        // For the neighbour just the owner and the state may change. The distant plorb and the
        // popping one must end exactly as they started.
        EXPECT_TRUE(m.changed_only({{plorb(5), 64},
                                    {field_addr(plorb(6), OBJ_OWNER), 1},
                                    {field_addr(plorb(6), OBJ_PLORB_STATE), 1},
                                    {GM_PLAYER_SCORE + 4 * p, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    {GM_PLAYER_BURST_COUNT + p, 1},
                                    STACK}));
    }
}

TEST(PlorbBurst, NoNeighboursWhenNotFloatingAndTheEnemyInsideIsKnockedOut) {
    {
        SCOPED_TRACE("misc bit 5 clear: no neighbour tested");
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        hit_boxes(m);
        floating_plorb(m, 5, 100, 100, PLORB_BURST_BY_NEIGHBOUR);
        m.ram8(field_addr(plorb(5), SPR_MISC), 0);
        // Placed on the very same spot, so the two surely overlap and only the cleared misc bit
        // can keep this plorb from being set off.
        floating_plorb(m, 6, 100, 100);
        // Demo sounds are off so that a sound request cannot decide the result of this call.
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        m.regs.a[6] = plorb(5), m.regs.d[7] = 5;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(6), OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(6), OBJ_HITBOX_WORD), PLORB_HITBOX));
    }
    {
        SCOPED_TRACE("an enemy inside: points, the knock-out count, behaviour 0 and animation 8");
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        floating_plorb(m, 5, 100, 100, PLORB_BURST_BY_NEIGHBOUR);
        m.ram8(field_addr(plorb(5), SPR_MISC), 0);
        m.ram8(field_addr(plorb(5), OBJ_OWNER), 1);
        m.ram32(field_addr(plorb(5), OBJ_HELD_ENEMY), enemy(2));
        m.ram8(GM_GAME_MODE, 2);
        // The knock-out count before this burst picks the bonus word: count 3 reads the word at
        // offset 6, 0x0555, and only then becomes 4. D1 still holds the 3 afterwards.
        m.ram8(GM_PLAYER_KO_COUNT + 1, 3);
        m.rom16(PLORB_ROM_KO_BONUS + 2 * 3, 0x0555);
        Record(m, enemy(2)).b(SPR_FLAGS, 0x80).w(ACT_BEHAVIOUR_NUMBER, 7).w(ACT_ANIM_NUMBER, 1);
        Record(m, enemy(2)).w(ACT_HIT_KIND.off, 1); // caught: the knock-out replaces the whole word
        m.regs.a[6] = plorb(5), m.regs.d[7] = 5;
        ASSERT_EQ(m.call(Zq_042E02, 0x042E02), 0);
        EXPECT_TRUE(m.returned());
        // The burst with an enemy inside brings 100 in all, not 100 on top of the single point a
        // burst without one gives.
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 100));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BURST_COUNT + 1, 1));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_KO_COUNT + 1, 4));
        EXPECT_TRUE(m.reg(D1, 3));
        EXPECT_TRUE(m.reg(A0, enemy(2)));
        // The enemy record remembers which player burst the plorb, here 1, taken from the plorb's
        // owner byte.
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(2), PLORB_ENEMY_BURSTER), 1));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(2), ACT_BONUS_CODE), 0x0555));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(2), ACT_HIT_KIND), 2));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(2), ACT_BEHAVIOUR_NUMBER), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(2), ACT_ANIM_NUMBER), 8));
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(2), SPR_COLOUR), 102));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(5), OBJ_PLORB_STATE), PLORB_BURSTING));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(5), OBJ_SCRIPT), PLORB_SCRIPT_BURST));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0430D0)); // the animation step after the knock-out
        EXPECT_TRUE(m.changed_only({{plorb(5), 64},
                                    {enemy(2), ACTOR_SIZE},
                                    {GM_PLAYER_SCORE + 4, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    {GM_PLAYER_BURST_COUNT + 1, 1},
                                    {GM_PLAYER_KO_COUNT + 1, 1},
                                    STACK}));
    }
}

// When the live count reaches 20 the guard walks the four ring slots, asks each floating plorb
// without an enemy to burst and empties every slot. The count is compared as a signed word: 0xFFFF
// is -1, below 20, and does nothing.
TEST(PlorbCrowdGuard, BurstsTheRingFromTwenty) {
    for (uint32_t count : {19u, 20u, 0xFFFFu}) {
        SCOPED_TRACE(count);
        Machine m;
        floating_plorb(m, 0, 10, 10);
        floating_plorb(m, 1, 10, 10);
        // One slot for each way to be passed over: this plorb holds an enemy, the next is already
        // popping, and the last slot is 0. Only plorb 0 may change its state.
        m.ram32(field_addr(plorb(1), OBJ_HELD_ENEMY), enemy(0));
        floating_plorb(m, 2, 10, 10, PLORB_POPPING);
        m.ram_longs(GM_PLORB_RING, {plorb(0), plorb(1), plorb(2), 0});
        m.ram16(GM_PLORB_LIVE_COUNT, count);
        m.regs.d[0] = 0x12340000;
        ASSERT_EQ(m.call(Zq_045D1E, 0x045D1E), 0);
        EXPECT_TRUE(m.returned());
        if (count != 20) {
            EXPECT_TRUE(m.changed_only({STACK}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(0), OBJ_PLORB_STATE), PLORB_BURST_REQUESTED));
        // The slot loop counts in the low word of D0 and leaves it at -1, while the high word
        // keeps the caller's 0x1234. A0 ends just past the four longs, and A1 holds the 0 read
        // from the last slot.
        EXPECT_TRUE(m.reg(D0, 0x1234FFFF));
        EXPECT_TRUE(m.reg(A0, GM_PLORB_RING + 16));
        EXPECT_TRUE(m.reg(A1, 0));
        EXPECT_TRUE(m.changed_only({{field_addr(plorb(0), OBJ_PLORB_STATE), 1}, {GM_PLORB_RING, 16}, STACK}));
        for (uint32_t s = 0; s < 4; s++) EXPECT_TRUE(m.ram32_is(GM_PLORB_RING + 4 * s, 0));
    }
}

// The driver walks the plorb pool, runs each live record's routine with A6 and D7 set for it, and
// gives the caller's registers back. A stop request is noticed after a routine has run, so the
// first plorb still gets its turn.
TEST(ObjectDriver, RunsEveryPlorbWithItsIndex) {
    struct Case {
        const char* name;
        uint32_t live, stop;
        uint32_t ran; // plorbs that ran
    };
    const Case cases[] = {
        {"24 live plorbs", 24, 0, 24}, {"stop asked: only the first", 24, 1, 1}, {"3 live", 3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        plorb_states(m);
        plorb_scripts(m);
        for (uint32_t i = 0; i < c.live; i++) {
            floating_plorb(m, i, 300, 300); // outside the drift's limits, so it does not move
            m.ram8(field_addr(plorb(i), SPR_MISC), 0);
            // A marker that is neither the start position nor 0. A plorb that ran has its second
            // position set from its first, so 300 x 65536 replaces it.
            m.ram32(field_addr(plorb(i), OBJ_POS2_X), 0x11111111);
            m.ram16(plorb_timer(i), 400);
        }
        m.ram8(PLORB_RUN_STOP, c.stop);
        m.ram8(PLORB_FRAME, 0x40);
        m.ram16(PLORB_PAIR_COUNT, 9);
        m.regs.d[7] = 0xD7, m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(Zq_042ABE, 0x042ABE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D7, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D7, A4, A6}));
        for (uint32_t i = 0; i < 24; i++) {
            SCOPED_TRACE(i);
            const bool ran = i < c.ran;
            // The floating branch counts down the timer of the index it was given in D7.
            EXPECT_TRUE(m.ram16_is(plorb_timer(i), i < c.live ? (ran ? 399 : 400) : 0));
            if (ran) {
                EXPECT_TRUE(m.ram32_is(field_addr(plorb(i), OBJ_POS2_X), 300u << 16));
            }
        }
        EXPECT_TRUE(m.ram8_is(PLORB_FRAME, 0x41));
        // The phase starts from the frame counter's old value, 0x40, and goes up by one for each
        // of the 24 slots, live or not: the row with 3 live plorbs also ends at 0x58. With a stop
        // it stays at 0x40.
        EXPECT_TRUE(m.ram8_is(PLORB_PHASE, c.stop ? 0x40 : 0x40 + 24));
        EXPECT_TRUE(m.ram16_is(PLORB_PAIR_COUNT, 0));
        // 48 bytes are the 24 timer words. The two bytes from PLORB_PHASE also take in the frame
        // counter, which goes up by one in every row.
        EXPECT_TRUE(m.changed_only(
            {{GM_PLORB_POOL, 24 * 64}, {PLORB_TIMER, 48}, {PLORB_PAIR_COUNT, 2}, {PLORB_PHASE, 2}, STACK}));
    }
}

// The driver looks at the routine address of shots as well as plorbs. For a live record with an
// address it does not know, it returns -1 and does not skip the object.
TEST(ObjectDriver, UnknownRoutinesBail) {
    for (bool is_shot : {true, false}) {
        SCOPED_TRACE(is_shot);
        Machine m;
        const uint32_t rec = is_shot ? shot(43) : plorb(3);
        Record(m, rec).b(SPR_FLAGS, 0x80).l(OBJ_ROUTINE, 0x0B1314);
        EXPECT_EQ(m.call(Zq_042ABE, 0x042ABE), -1);
    }
}
