// Plorb creation and special plorbs: the depth counter, the round's push limit, the plain and
// special creation with their flying and floating set-ups, and the special plorb's states.
#include "plorb_support.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

using namespace recfix;
using namespace plorbfix;

namespace {

// Runs the recompiled plorb routines on a simulated machine and compares the plorb record, the
// global counters and the registers with worked-out values. firer() fills the speed, range, colour
// and script tables and takes records 0 and 1, and shot_args() builds the stacked arguments, so
// the expected numbers follow from those two. A test that needs other values writes them after
// firer(), which would overwrite them. A call result of 0 means the routine ran through, and after
// -1 the tests check nothing more. STACK is among the permitted changes because calls write below
// the stack top.
const ram_range_t STACK{STACK_TOP - 0x200, 0x200};
constexpr uint32_t FIRER = 0x404948; // player 1
constexpr uint32_t ROUTINE = 0x0B1400;

// Player 1 as the firer: colour row 1, player number 0, speed 3 pixels a step, range 96 pixels
// (32 steps); plorb records 0 and 1 taken, so record 2 is the free one.
void firer(Machine& m, uint32_t flags = 0x80) {
    // The tests vary bit 1 of the flags: 0x80 fires towards larger x and 0x82 the mirrored way,
    // which negates the horizontal speed.
    Record(m, FIRER).b(SPR_FLAGS, flags).w(ACT_CHARACTER_BASE, 1).w(ACT_PLAYER_INDEX, 0);
    // Level 2 picks the long at byte 8 of the speed table and the range level 1 the word at byte 2
    // of the range table, so a changed level needs its table entry moved too. The step count is
    // (96 << 8) / (0x30000 >> 8) = 0x6000 / 0x300 = 0x20, and both timer bytes start with it,
    // giving 0x2020.
    m.ram8(PLORB_SPEED_LEVEL, 2);
    m.ram8(PLORB_RANGE_LEVEL, 1);
    m.rom32(PLORB_ROM_SPEED + 8, 0x00030000);
    m.rom16(PLORB_ROM_RANGE + 2, 96);
    m.rom_bytes(PLORB_ROM_COLOUR, {0x70, 0x71, 0x72});
    // A script is a run of sprite and delay pairs closed by a 0 word. The two scripts start with
    // different sprites, so the sprite in a record tells which one was started.
    m.rom_words(PLORB_SCRIPT_FLIGHT, {0x0201, 5, 0});
    m.rom_words(PLORB_SCRIPT_FLOATING, {0x0202, 6, 0});
    m.ram8(plorb(0), 0x80);
    m.ram8(plorb(1), 0x80);
    m.ram16(PLORB_DEPTH_NEXT, 1152);
    // This differs from the 600 expected of a floating special plorb, so the timer shows which
    // creation path ran.
    m.ram16(PLORB_FLOAT_TIME, 500);
    // The index runs past the four ring slots on purpose: 6 has to be reduced to slot 2 while the
    // stored index itself goes on to 7.
    m.ram16(GM_PLORB_RING_INDEX, 6);
    m.ram16(GM_PLORB_LIVE_COUNT, 2);
}

// The order is that of the routine's stack arguments: the first position long ends up in SPR_Y and
// the second in SPR_X. A firer address of 0 means no firer. For special plorbs p2 is the drift
// word and p3 the number kept per record in PLORB_SPECIAL_KIND.
std::vector<arg_t> shot_args(uint32_t kind, uint32_t firer_addr, uint32_t p1 = 2, uint32_t p2 = 0x55,
                             uint32_t p3 = 0) {
    return {W(kind), L(0x00500000), L(0x00600000), L(ROUTINE), L(firer_addr), W(p1), W(p2), W(p3)};
}

} // namespace

// One machine serves all 65 calls, since the counter must carry over. Call 1 gives 1152, call 64
// gives 1152 - 4 * 63 = 900, and call 65 starts at 1152 again.
TEST(PlorbDepth, CountsDownAndStartsAgain) {
    Machine m;
    m.ram16(PLORB_DEPTH_NEXT, 1152);
    for (uint32_t n = 1; n <= 65; n++) {
        SCOPED_TRACE(n);
        m.regs.a[6] = plorb(0), m.regs.d[0] = 0xD0;
        const uint32_t want = n == 65 ? 1152 : 1152 - 4 * (n - 1);
        ASSERT_EQ(m.call(Zq_044D7C, 0x044D7C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0}));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(0), SPR_DEPTH), want));
        EXPECT_TRUE(m.changed_only({{field_addr(plorb(0), SPR_DEPTH), 2}, {PLORB_DEPTH_NEXT, 2}, STACK}));
        // Each call has to begin at the same stack top, or the stack writes of 65 calls would not
        // be sure to stay inside STACK.
        m.regs.a[7] = STACK_TOP;
    }
}

// The byte is reached through two pointers: the round data at 0x40F000 holds at offset 12 the
// address 0x40F100, whose byte 15 is 0x21. 0x21 * 16 = 0x210, which also stays in D0, while A0
// keeps the second pointer.
TEST(PlorbPushLimit, SixteenTimesTheRoundByte) {
    Machine m;
    m.ram32(GM_ROUND_DATA_PTR, 0x40F000);
    m.ram32(0x40F000 + 12, 0x40F100);
    m.ram8(0x40F100 + 15, 0x21);
    ASSERT_EQ(m.call(Zq_043378, 0x043378), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_PLORB_PUSH_LIMIT, 0x210));
    EXPECT_TRUE(m.reg(D0, 0x210));
    EXPECT_TRUE(m.reg(A0, 0x40F100));
    EXPECT_TRUE(m.changed_only({{GM_PLORB_PUSH_LIMIT, 4}, STACK}));
}

TEST(PlorbCreation, PlainShot) {
    struct Case {
        const char* name;
        uint32_t kind, firer_flags;
        bool with_firer;
        uint32_t want_speed, want_rise, want_timer;
    };
    // The rise 0x300 is the speed 0x30000 shifted right by 8, and it stays positive when the shot
    // is mirrored. Without a firer the timer is still set, but speed and rise keep their preset
    // values.
    const Case cases[] = {
        {"plain kind", 3, 0x80, true, 0x30000, 0x300, 0x2020},
        {"fired facing the other way", 3, 0x82, true, 0u - 0x30000u, 0x300, 0x2020},
        {"no firer: speed and rise untouched", 3, 0x80, false, 0x5555, 0x6666, 0x2020},
        {"another kind: its row's steps", 5, 0x80, true, 0x11111111, 0x22222222, 0x0909},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        firer(m, c.firer_flags);
        // Kind 5 reads entry 1 + 4 * 5 = 21, so its two speeds lie 168 bytes into their tables.
        // Its length byte 9 fills both timer bytes, giving 0x0909 with no division by speed. Kind
        // 3 must ignore these entries.
        const uint32_t row = 1 + 4 * 5;
        m.rom32(PLORB_ROM_KIND_SPEED_X + 8 * row, 0x11111111);
        m.rom32(PLORB_ROM_KIND_SPEED_Y + 8 * row, 0x22222222);
        m.rom8(PLORB_ROM_KIND_LENGTH + row, 9);
        const uint32_t p = plorb(2);
        // Leftovers from an earlier use of the record: the first two must survive when there is no
        // firer, while the table byte 0x99 must be cleared in every case.
        m.ram32(field_addr(p, OBJ_FLIGHT_SPEED), 0x5555);
        m.ram32(plorb_rise(2), 0x6666);
        m.ram8(field_addr(p, SPR_TABLE_BYTE), 0x99);
        // Distinct register values make a lost or swapped restore visible; D0 also carries the
        // kind, as the first argument does.
        m.regs.d[0] = c.kind, m.regs.d[7] = 0x77, m.regs.a[0] = 0xA0, m.regs.a[6] = 0xA6;
        ASSERT_EQ(m.call(Zq_042B4E, 0x042B4E, shot_args(c.kind, c.with_firer ? FIRER : 0)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A6}));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_MISC), PLORB_MISC_FLYING));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_TABLE_BYTE), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_KIND), c.kind));
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_PLORB_STATE), PLORB_FLYING));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_COLOUR), c.with_firer ? 0x71 : 0x70));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_PARENT), c.with_firer ? FIRER : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_DRIFT_BITS), PLORB_DRIFT_NEW));
        EXPECT_TRUE(m.ram16_is(plorb_timer(2), c.want_timer));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_FLIGHT_SPEED), c.want_speed));
        EXPECT_TRUE(m.ram32_is(plorb_rise(2), c.want_rise));
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_HITBOX_WORD), PLORB_HITBOX));
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_MOVE_KIND), 4));
        EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_SPRITE), 0x0201)); // the first flight frame
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_FRAME_DELAY), 5));
        // The record gets the counter's value from before the decrement, hence the full 1152.
        EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_DEPTH), 1152));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_ROUTINE), ROUTINE));
        EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_X), 0x600000));
        EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_Y), 0x500000));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_POS2_X), 0x600000));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_POS2_Y), 0x500000));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, 3));
        // The ring and its index are left out, so a plorb that starts out flying must not enter
        // the ring.
        EXPECT_TRUE(m.changed_only({{p, 64},
                                    {plorb_timer(2), 2},
                                    {plorb_rise(2), 4},
                                    {GM_PLORB_LIVE_COUNT, 2},
                                    {PLORB_DEPTH_NEXT, 2},
                                    STACK}));
    }
}

// Covers the ways out of the normal flight set-up: a kind that floats from the start, a pool with
// no free record, and a range division that cannot be done.
TEST(PlorbCreation, FloatingFullAndBadDivisions) {
    {
        SCOPED_TRACE("kind 34 floats at once; the drift value gives way to 3");
        Machine m;
        firer(m);
        m.regs.d[0] = 34;
        ASSERT_EQ(m.call(Zq_042B4E, 0x042B4E, shot_args(34, FIRER)), 0);
        const uint32_t p = plorb(2);
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_COLOUR), 0x72));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_STATUS), SPR_STATUS_NO_MOVE_TEST));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_MISC), PLORB_MISC_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_DRIFT_BITS), PLORB_DRIFT_NEW));
        EXPECT_TRUE(m.ram16_is(plorb_timer(2), 500));
        EXPECT_TRUE(m.ram32_is(GM_PLORB_RING + 8, p)); // slot 6 mod 4
        EXPECT_TRUE(m.ram16_is(GM_PLORB_RING_INDEX, 7));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_FLIGHT_SPEED), 2)); // the slot number left in D0
        EXPECT_TRUE(m.ram32_is(plorb_rise(2), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_PARENT), 0));
    }
    for (bool special : {false, true}) {
        SCOPED_TRACE(special ? "special: full pool" : "plain: full pool");
        Machine m;
        firer(m);
        // All 24 records are taken, so the search for a free one fails in both creation routines.
        for (uint32_t i = 0; i < 24; i++) m.ram8(plorb(i), 0x80);
        m.regs.d[0] = 3;
        ASSERT_EQ(m.call(special ? Zq_043BFE : Zq_042B4E, special ? 0x043BFE : 0x042B4E, shot_args(3, FIRER)),
                  0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(FIRER, SPR_STATUS), PLORB_STATUS_FIRER_FULL));
        EXPECT_TRUE(m.kept({D0, D1, D2, D7, A0, A6}));
        // A full pool leaves only the status byte of the firer changed; the live count and the
        // depth counter must not move.
        EXPECT_TRUE(m.changed_only({{field_addr(FIRER, SPR_STATUS), 1}, STACK}));
    }
    struct Bad {
        const char* name;
        uint32_t speed, range;
    };
    // The divisor is the speed >> 8 and the dividend the range << 8. 0xFF >> 8 is 0, and 0x10000 /
    // 1 does not fit in 16 bits, so both runs must end in -1 instead of storing a wrong timer.
    const Bad bad[] = {{"a step of 0", 0x000000FF, 96}, {"a quotient past a word", 0x00000100, 0x0100}};
    for (const Bad& b : bad) {
        for (bool special : {false, true}) {
            SCOPED_TRACE(std::string(b.name) + (special ? " (special)" : ""));
            Machine m;
            firer(m);
            m.rom32(PLORB_ROM_SPEED + 8, b.speed);
            m.rom16(PLORB_ROM_RANGE + 2, b.range);
            m.regs.d[0] = 3;
            EXPECT_EQ(
                m.call(special ? Zq_043BFE : Zq_042B4E, special ? 0x043BFE : 0x042B4E, shot_args(3, FIRER)),
                -1);
        }
    }
}

// Both branches share the counters and the position but differ in script, timer and drift. The
// firer is mirrored, so the flight speed is negative in each: -0x30000 from the speed table or
// -0x123 from the drift word.
TEST(SpecialPlorb, Creation) {
    for (bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "kind 76: floating" : "flying");
        Machine m;
        firer(m, 0x82);
        m.ram8(PLORB_SPECIAL_LIVE, 1);
        m.rom32(PLORB_ROM_SPECIAL_FLIGHT + 4, PLORB_SCRIPT_FLIGHT);
        // The float table has four entries for each special number: number 2, the last argument,
        // with column 1 gives entry 9.
        m.rom32(PLORB_ROM_SPECIAL_FLOAT + 4 * (1 + 4 * 2), PLORB_SCRIPT_FLOATING);
        const uint32_t kind = floating ? 76 : 40;
        const uint32_t p = plorb(2);
        m.ram32(plorb_rise(2), 0x6666);
        // Neither branch may leave this old value: floating ends with 0x23 and flying with
        // PLORB_DRIFT_FLYING.
        m.ram8(field_addr(p, OBJ_DRIFT_BITS), 0x44);
        m.regs.d[0] = kind;
        ASSERT_EQ(m.call(Zq_043BFE, 0x043BFE, shot_args(kind, FIRER, 1, 0x0123, 2)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D7, A0, A6}));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, 3));
        EXPECT_TRUE(m.ram8_is(PLORB_SPECIAL_LIVE, 2));
        // The table holds one word per record, so record 2 owns the word at byte 4.
        EXPECT_TRUE(m.ram16_is(PLORB_SPECIAL_KIND + 4, 2));
        EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_KIND), kind));
        EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_X), 0x600000));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_POS2_X), 0)); // not set by this creation
        EXPECT_TRUE(m.ram32_is(plorb_rise(2), 0x6666));
        if (floating) {
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_PLORB_STATE), PLORB_FLOATING));
            EXPECT_TRUE(m.ram16_is(plorb_timer(2), 600));
            EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_COLOUR), 0));
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_DRIFT_BITS), 0x23));
            EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_SPRITE), 0x0202));
            EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_FLIGHT_SPEED), 0u - 0x123u)); // the drift word, mirrored
        } else {
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_PLORB_STATE), PLORB_FLYING));
            EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_PARENT), FIRER));
            EXPECT_TRUE(m.ram16_is(plorb_timer(2), 0x2020));
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_DRIFT_BITS), PLORB_DRIFT_FLYING));
            EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_MISC), 0)); // no flying bit
            EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_SPRITE), 0x0201));
            EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_FLIGHT_SPEED), 0u - 0x30000u));
        }
    }
}

// Each case puts another handler address into the same state table entry and runs the dispatcher
// once, so a handler is tested without changing the plorb's starting state.
TEST(SpecialPlorb, States) {
    constexpr uint32_t OTHER = 0x043000;
    struct Case {
        const char* name;
        uint32_t target, facing, timer, frame_index;
        int32_t rc;
        uint8_t want_flags, want_state;
        uint32_t want_count;
    };
    // Burst script: one frame; a step from index 0 ends it.
    const Case cases[] = {
        {"unknown state entry", OTHER, 0, 0, 0xFFFF, -1, 0, 0, 0},
        {"told to pop while drifting: removed", 0x043EB2, PLORB_FACING_POP, 0, 0xFFFF, 0, 0x00, 1, 4},
        {"drifting", 0x043EB2, 0, 0, 0xFFFF, 0, 0x84, 1, 5},
        {"flying on", 0x043E1C, 0, 0x0303, 0xFFFF, 0, 0x84, 1, 5},
        {"flight over: floats and drifts", 0x043E1C, 0, 0x0003, 0xFFFF, 0, 0x84, 1, 5},
        {"pop: two steps", 0x043F5E, 0, 0, 0xFFFF, 0, 0x84, 6, 5},
        {"burst script still running", 0x043F88, 0, 0, 0xFFFF, 0, 0x84, 1, 5},
        {"burst over: an unknown effect spawner", 0x043F88, 0, 0, 0, -1, 0, 0, 0},
        {"burst by the owner: ends at once", 0x043EDC, 0, 0, 0xFFFF, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // State 1 reads the long at byte 4. An address the dispatcher does not know, such as
        // OTHER, must give -1.
        m.rom32(PLORB_ROM_SPECIAL_STATES + 4, c.target);
        m.rom_words(PLORB_SCRIPT_BURST, {0x0103, 9, 0});
        m.rom_words(PLORB_SCRIPT_FLOATING, {0x0202, 6, 0});
        m.rom32(PLORB_ROM_SPECIAL_FLOAT + 4 * (1 + 4 * 2), PLORB_SCRIPT_FLOATING);
        // With nothing in the script its first step already ends it, which leads to the effect
        // spawner lookup and so to -1.
        m.rom32(PLORB_ROM_SPECIAL_BURST, 0x1D0000); // the owner's burst script: empty
        m.rom_words(PLORB_ROM_FLIGHT_SPRITES, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
        m.rom32(PLORB_ROM_SPECIAL_EFFECT, 0);
        m.rom_longs(GM_ROM_CLASS_METHOD_TABLE, {0, 0x0B1300}); // no effect spawner there
        firer(m);
        floating_plorb(m, 3, 300, 300, 1);
        // Frame index 0xFFFF stands before the first frame and the delay is 0, so the next script
        // step loads frame 0 at once.
        Record(m, plorb(3))
            .b(SPR_FACING, c.facing)
            .l(OBJ_FLIGHT_SPEED, 0x10000)
            .l(OBJ_PARENT, FIRER)
            .l(OBJ_SCRIPT, PLORB_SCRIPT_BURST)
            .w(OBJ_FRAME_INDEX, c.frame_index)
            .w(OBJ_FRAME_DELAY, 0);
        m.ram16(plorb_timer(3), c.timer);
        m.ram16(PLORB_SPECIAL_KIND + 6, 2);
        m.ram8(PLORB_SPECIAL_LIVE, 5);
        // This must follow firer(), which sets the count to 2. Both counters start at 5, so a
        // removal shows as 4 in each.
        m.ram16(GM_PLORB_LIVE_COUNT, 5);
        // The neighbour search is skipped in this phase, so the drifting cases do not depend on
        // the other records.
        m.ram8(PLORB_PHASE, 1);
        m.regs.a[6] = plorb(3), m.regs.d[7] = 3;
        ASSERT_EQ(m.call(Zq_043DF4, 0x043DF4), c.rc);
        // A run that stopped may have left the record half changed, and the want fields of these
        // cases are only zeros.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), SPR_FLAGS), c.want_flags));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), OBJ_PLORB_STATE), c.want_state));
        EXPECT_TRUE(m.ram8_is(PLORB_SPECIAL_LIVE, c.want_count));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, c.want_count));
        if (c.target == 0x043E1C && c.timer == 0x0303) {
            // The high byte counts the steps left and the low byte keeps the total, so 0x0303
            // becomes 0x0203. A high byte of 0, as in 0x0003, ends the flight.
            EXPECT_TRUE(m.ram16_is(plorb_timer(3), 0x0203));
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(3), SPR_SPRITE), 0x14)); // step 2 of 3: sprite 2 x 6 / 3
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(3), SPR_X), 301u << 16));
        }
        if (c.target == 0x043E1C && c.timer == 0x0003) {
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(3), OBJ_SCRIPT), PLORB_SCRIPT_FLOATING));
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(3), SPR_SPRITE), 0x0202));
        }
        if (c.target == 0x043F5E) {
            // The first step loads the frame with delay 9 and the second counts it down to 8.
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(3), OBJ_FRAME_DELAY), 8)); // stepped twice
        }
    }
}
