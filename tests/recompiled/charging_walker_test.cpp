// The charging walker: its initialiser, target tracking and charge start, the wall turn, drop and
// climb checks with their map probes, the walk and charge steps, the charge phases, the hit
// reaction, the hop wait and the jumps, and the frame routine that runs them in order.
#include "recompiled/enemies/gm_charging_walker.h"
#include "recompiled/enemies/gm_enemy_init.h"
#include "enemy_steps_support.h"

using namespace esteps_fix;

namespace {

// Positions and speeds are 16.16 fixed point: X0 is pixel 100 and SPEED is 1.5 pixels a frame.
constexpr uint32_t X0 = 0x00640000, SPEED = 0x00018000;
// Negative speeds go up, as y grows downwards: HOP is -6.0 and ARC is -4.5 pixels. They differ so
// that a test can tell which of the two class tables a jump took its speed from.
constexpr uint32_t HOP = 0xFFFA0000, ARC = 0xFFFB8000;

// Common start of the walker tests. The routines expect the walking speed in D5, and the motion
// table order fixes what the motion byte means here: 0 wall turn, 1 climb check, 2 drop check, 3
// charge. Tests that need another state write over these values afterwards.
void walker(Machine& m) {
    enemy_registers(m);
    enemy_tables(m);
    m.regs.d[5] = SPEED;
    m.rom32(GM_ROM_CLASS_SPEED_TABLE + 4 * CLASS, SPEED);
    m.rom32(GM_ROM_CLASS_JUMP_SPEED + 4 * CLASS, HOP);
    m.rom32(GM_ROM_CLASS_JUMP_SPEED_B + 4 * CLASS, ARC);
    m.rom_longs(GM_CWALK_ROM_MOTION_TABLE,
                {GM_CWALK_WALL_TURN, GM_CWALK_CLIMB_CHECK, GM_CWALK_DROP_CHECK, GM_CWALK_CHARGE});
    m.rom_longs(GM_CWALK_ROM_PHASE_TABLE, {GM_CWALK_PHASE_0, GM_CWALK_PHASE_1, GM_CWALK_PHASE_2});
    // Each word is different, so a loaded timer tells which entry was read. A charge start is
    // expected to load 0x0033, the first word of the scripts table below, and not 0x0AAA.
    m.rom_words(GM_CWALK_ROM_PHASE_TIMERS, {0x0AAA, 0x0011, 0x0022});
    m.rom_longs(GM_CWALK_ROM_PHASE_SCRIPTS, {0x00330D00, 0x0D9E00, 0x0D9E10});
    // The walker stands at pixel 100, 120 with 9 frames left of a period that reloads to 0x0050.
    Record(m, ENEMY).l(SPR_X, X0).w(SPR_Y_INT, 120).w(ACT_PERIOD_A, 0x0050).w(CWALK_PERIOD_COUNT, 9);
}

// Tracking picks the motion from the target's height: higher gives 0, level gives 2, and more than
// 40 lower gives 1. A target level or up to 40 lower and at least 80 pixels away starts a charge.
// A frame that starts a charge leaves the period count alone.
TEST(ChargingWalker, TargetTrackingAndChargeStart) {
    struct Case {
        const char* name;
        uint32_t motion;
        // Offsets of the target from the walker, which this test places at 160, 120. A positive dy
        // puts the target lower on the screen.
        int32_t dy, dx;
        uint32_t count;
        uint32_t motion_after;
        bool charges, counted, level;
    };
    const Case cases[] = {
        {"level, 80 away: charge", 2, 0, 80, 9, 3, true, false, true},
        {"level, 79 away: no charge", 0, 0, -79, 9, 2, false, true, true},
        {"40 lower, 80 away: charge", 0, 40, -80, 9, 3, true, false, false},
        {"41 lower: no charge test", 0, 41, 200, 9, 1, false, true, false},
        {"higher", 1, -1, 200, 9, 0, false, true, false},
        {"period out reloads and toggles", 1, -1, 200, 0, 0, false, true, false},
        {"charging: only the period count", 3, 0, 200, 0, 3, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        // The fields start with values that differ from what a charge start or a period reload
        // writes, so both a missing write and an unwanted one show up.
        Record(m, ENEMY)
            .w(SPR_X_INT, 160)
            .b(CWALK_MOTION, c.motion)
            .w(CWALK_PERIOD_COUNT, c.count)
            .b(CWALK_TURNS, 5)
            .b(CWALK_HOP_REQUEST, 1)
            .b(CWALK_CLIMB_SWITCH, 1)
            .b(CWALK_PHASE, 2)
            .b(CWALK_PHASE_FLAGS, 0x03)
            .w(CWALK_PHASE_TIMER, 0x1234);
        Record(m, TARGET)
            .w(SPR_X_INT, static_cast<uint32_t>(160 + c.dx))
            .w(SPR_Y_INT, static_cast<uint32_t>(120 + c.dy));
        ASSERT_EQ(m.call(Zq_0D9A5E, 0x0D9A5E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, TARGET));
        // While charging the motion stays 3 whatever the target does, so a charge is not broken
        // off by tracking.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_MOTION), c.motion_after));
        // A level target clears the turn count. Being 40 lower is near enough to charge but not
        // level, so the 5 stays.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_TURNS), c.level ? 0 : 5));
        // The count is tested before it is lowered: 9 becomes 8, while 0 reloads the period
        // instead of wrapping to 0xFFFF.
        const bool reload = c.counted && c.count == 0;
        // The hop request starts at 1. It survives while the target is higher or a charge is
        // running, but a period reload clears it in either case, and a target that is level or
        // lower clears it at once.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_HOP_REQUEST),
                              c.motion == 3 && !reload ? 1 : (c.dy < 0 && !reload ? 1 : 0)));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PERIOD_COUNT), reload      ? 0x0050
                                                                      : c.counted ? c.count - 1
                                                                                  : c.count));
        // A reload toggles the climb switch, here from 1 to 0, so the climb check's behaviour
        // changes once each period.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_CLIMB_SWITCH), reload ? 0 : 1));
        // The reload passes through D1 as a word, so the upper half keeps its entry value.
        EXPECT_TRUE(m.reg(D1, reload ? (m.entry.d[1] & 0xFFFF0000) | 0x0050 : m.entry.d[1]));
        if (c.motion != 3) {
            // D0 is left with the last distance compared. With dx -80 that is 80; with the target
            // 41 lower the sideways test is not reached and D0 holds 41; one pixel higher leaves
            // 0xFFFF.
            const uint32_t d0 = c.level || (c.dy > 0 && c.dy <= 40)
                                    ? static_cast<uint32_t>(c.dx < 0 ? -c.dx : c.dx)
                                    : static_cast<uint32_t>(c.dy) & 0xFFFF;
            EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | d0));
        }
        EXPECT_TRUE(kept_all_but(m, {D0, D1, A0}));
        if (c.charges) {
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE), 0));
            // The flags go from 0x03 to 0x02: a charge start clears bit 0 and leaves bit 1 as it
            // was.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), 0x02));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER),
                                   0x0033)); // the first word of the scripts table
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_CWALK_SCRIPT_CHARGE));
            // Script and cursor get the same address and the delay goes to 0, so the animation
            // begins at its first step without waiting out the old delay.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), GM_CWALK_SCRIPT_CHARGE));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_DELAY), 0));
        } else {
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE), 2));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), 0x1234));
        }
        // The ranges are an upper limit: a byte changed outside them fails the test, but a listed
        // byte may stay the same.
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_ANIM_SCRIPT), 10}, {ENEMY + 96, 18}}));
    }
}

// Two routines that share the direction byte, where 0 is right and 1 is left. The wall turn steps
// back from the wall, flips the direction and counts the turn; the walk step moves one SPEED in
// the current direction and sets the facing to match.
TEST(ChargingWalker, WallTurnAndWalkStep) {
    struct Case {
        uint32_t misc;
        uint32_t x;
        bool turns;
    };
    // Bit 0x04 is a wall on the right and 0x08 one on the left. With both set the right wall wins,
    // so x goes down by SPEED.
    for (const Case& c : {Case{0x04, X0 - SPEED, true}, Case{0x08, X0 + SPEED, true},
                          Case{0x0C, X0 - SPEED, true}, Case{0x00, X0, false}}) {
        SCOPED_TRACE(hex(c.misc));
        Machine m;
        walker(m);
        Record(m, ENEMY).b(SPR_MISC, c.misc).b(CWALK_DIRECTION, 1).b(CWALK_TURNS, 29);
        ASSERT_EQ(m.call(Zq_0D9AF8, 0x0D9AF8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x));
        // The direction is flipped whichever way the walker was going: it walks left here, and a
        // wall on the right turns it too.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DIRECTION), c.turns ? 0 : 1));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_TURNS), c.turns ? 30 : 29));
        EXPECT_TRUE(kept_all_but(m, {}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_X), 4},
                                    {field_addr(ENEMY, CWALK_DIRECTION), 1},
                                    {field_addr(ENEMY, CWALK_TURNS), 1}}));
    }
    // Motion 0 stands for ordinary walking and 3 for a charge, in which the walk step must leave
    // the record alone.
    for (uint32_t motion : {0u, 3u}) {
        for (uint32_t dir : {0u, 1u}) {
            SCOPED_TRACE("motion " + std::to_string(motion) + " direction " + std::to_string(dir));
            Machine m;
            walker(m);
            // The facing starts opposite to the direction, so the expected value can come only
            // from the step's own write. The phase fields hold leftovers of a charge.
            Record(m, ENEMY)
                .b(SPR_FACING, dir ? 0x80 : 0x81)
                .b(CWALK_MOTION, motion)
                .b(CWALK_DIRECTION, dir)
                .w(CWALK_PHASE_TIMER, 7)
                .b(CWALK_PHASE, 1)
                .b(CWALK_PHASE_FLAGS, 0x03);
            ASSERT_EQ(m.call(Zq_0D9A22, 0x0D9A22), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(kept_all_but(m, {}));
            // While charging the walk step does nothing at all: the charge's own step moves it.
            if (motion == 3) {
                EXPECT_TRUE(m.changed_only({}));
                continue;
            }
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), dir ? X0 - SPEED : X0 + SPEED));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), dir ? 0x81 : 0x80));
            // Walking wipes what a charge left behind: timer and phase go to 0 and flag bit 0 is
            // cleared, so 0x03 becomes 0x02.
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), 0));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE), 0));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), 0x02));
            // Seven bytes from the facing byte reach over the x long as well.
            EXPECT_TRUE(m.changed_only(
                {{field_addr(ENEMY, SPR_FACING), 7}, {field_addr(ENEMY, CWALK_PHASE_TIMER), 4}}));
        }
    }
}

// x 100 and y 120: the drop probe reads column 10, row 14; the climb probes column 10, rows 9-13.
TEST(ChargingWalker, DropCheck) {
    // The check works in a fixed order: a wall ahead turns the walker, otherwise a running count
    // is lowered, and at count 0 the map cell is read. The cell and status columns therefore
    // matter only in the last three cases.
    struct Case {
        const char* name;
        uint32_t dir, misc, count, cell, status;
        bool turns;
        uint32_t count_after, request;
    };
    // A wall turns the walker only when it walks towards it; walking left with a wall on the right
    // goes on to the countdown. A jump request reloads the count to 10, which spaces out the
    // probes. A filled cell asks for a jump even with status bit 0x02 set; an empty one asks only
    // without that bit.
    const Case cases[] = {
        {"right wall while walking right turns", 0, 0x04, 0, 1, 0, true, 0, 0},
        {"left wall while walking left turns", 1, 0x08, 0, 1, 0, true, 0, 0},
        {"right wall while walking left: countdown", 1, 0x04, 3, 1, 0, false, 2, 0},
        {"filled cell asks for a jump", 0, 0, 0, 5, 0x02, false, 10, 1},
        {"empty cell on a drop-ok walker: nothing", 0, 0, 0, 0, 0x02, false, 0, 0},
        {"empty cell without drop-ok asks for a jump", 1, 0, 0, 0, 0x00, false, 10, 1},
    };
    for (const Case& c : cases) {
        // With true the drop check is called directly; with false the same case runs through the
        // whole frame routine.
        for (bool framed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (framed ? "" : " (frame routine)"));
            Machine m;
            walker(m);
            m.ram8(esteps_cell_address(10, 14), c.cell);
            m.rom_longs(GM_CWALK_ROM_MOTION_TABLE + 8, {GM_CWALK_DROP_CHECK});
            // The motion starts at 2, the value tracking also gives for a level target, so the
            // frame routine reaches the drop check.
            Record(m, ENEMY)
                .w(SPR_X_INT, 100)
                .b(SPR_MISC, c.misc)
                .b(SPR_STATUS, c.status)
                .b(CWALK_DIRECTION, c.dir)
                .b(CWALK_DROP_COUNT, c.count)
                .b(CWALK_TURNS, 3)
                .b(CWALK_MOTION, 2);
            if (framed) {
                ASSERT_EQ(m.call(Zq_0D9B30, 0x0D9B30), 0);
            } else {
                // Through the frame routine, level with its target: the drop check is its motion
                // state; a jump request is carried out in the same frame.
                Record(m, TARGET).w(SPR_X_INT, 100).w(SPR_Y_INT, 120);
                // The target stands on the walker's own position: level, so the motion is 2, but 0
                // pixels away, so no charge starts.
                ASSERT_EQ(m.call(Zq_0D99C4, 0x0D99C4), 0);
            }
            EXPECT_TRUE(m.returned());
            if (framed) {
                EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DIRECTION), c.turns ? c.dir ^ 1 : c.dir));
                EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_JUMP_REQUEST), c.request));
            }
            // Level with its target, the frame routine's tracking clears the turn count first.
            EXPECT_TRUE(
                m.ram8_is(field_addr(ENEMY, CWALK_TURNS), framed ? (c.turns ? 4 : 3) : (c.turns ? 1 : 0)));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DROP_COUNT), c.count_after));
            // A turn or a running countdown ends the check before the map is read, and D0 then
            // keeps its entry value.
            const bool probed = !c.turns && c.count == 0;
            if (framed) {
                // The cell value lands in the low word of D0, for example 5, with the upper half
                // kept.
                EXPECT_TRUE(m.reg(D0, probed ? (m.entry.d[0] & 0xFFFF0000) | c.cell : m.entry.d[0]));
                EXPECT_TRUE(kept_all_but(m, {D0}));
                EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, CWALK_DIRECTION), 1},
                                            {field_addr(ENEMY, CWALK_TURNS), 3},
                                            scratch(m)}));
            } else if (c.request) {
                // The jump is steered by the walking direction: 1 for right, 0xFF (-1) for left.
                expect_jump(m, ARC, c.dir ? 0xFF : 1);
                EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_JUMP_REQUEST), 0));
            }
        }
    }
}

// A pending hop request is dealt with first, then walls, then the column of cells above the
// walker. Each stage that acts ends the check, except a request dropped for a wrong height, which
// goes on to the wall test.
TEST(ChargingWalker, ClimbCheck) {
    struct Case {
        const char* name;
        uint32_t y, request, noted, dir, misc, empty_row;
        uint32_t request_after, x, d2;
        bool turns;
    };
    // NONE matches no row, so the whole column is filled. KEEP is the low word that D2 starts
    // with; finding it afterwards means the probe loop was not entered.
    constexpr uint32_t NONE = 0xFF, KEEP = 0xABCD;
    // D2 counts the probes down from 4 at row 9, so an empty row 9 leaves 4 and an empty row 11
    // leaves 2. With five filled cells it runs past 0 to 0xFFFF and no hop is asked for. At y 56
    // row 3 is empty, yet neither the request nor D2 may change.
    const Case cases[] = {
        {"back at the noted height", 120, 1, 120, 0, 0x04, NONE, 2, X0, KEEP, false},
        {"higher than noted: dropped, then a wall turns", 120, 1, 121, 0, 0x04, NONE, 0, X0 - SPEED, KEEP,
         true},
        {"left wall walking left", 120, 0, 0, 1, 0x08, NONE, 0, X0 + SPEED, KEEP, true},
        {"at y 56 nothing is probed", 56, 0, 0, 0, 0, 3, 0, X0, KEEP, false},
        {"all five cells filled", 120, 0, 0, 0, 0, NONE, 0, X0, 0xFFFF, false},
        {"the top cell empty", 120, 0, 0, 0, 0, 9, 1, X0, 4, false},
        {"the third cell empty", 120, 0, 0, 1, 0, 11, 1, X0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        m.regs.d[2] = 0x2222ABCD;
        // Column 10 is filled from row 0 to 25 but for the one named row, so a found gap can come
        // from no other cell in it.
        for (uint32_t row = 0; row < 26; row++)
            m.ram8(esteps_cell_address(10, row), row == c.empty_row ? 0 : 1);
        // Request 1 with y equal to the noted height becomes 2. With 121 noted and y at 120 the
        // walker is one pixel higher, so the request is cleared to 0.
        Record(m, ENEMY)
            .w(SPR_X_INT, 100)
            .w(SPR_Y_INT, c.y)
            .b(SPR_MISC, c.misc)
            .b(CWALK_CLIMB_SWITCH, 1)
            .b(CWALK_HOP_REQUEST, c.request)
            .w(CWALK_HOP_HEIGHT, c.noted)
            .b(CWALK_DIRECTION, c.dir)
            .b(CWALK_TURNS, 3);
        ASSERT_EQ(m.call(Zq_0D9B28, 0x0D9B28), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_HOP_REQUEST), c.request_after));
        // Only whole pixels are compared: 100 less 1.5 is 98.5 and reads 98, and 100 plus 1.5
        // reads 101.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_X_INT), c.x >> 16));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_TURNS), c.turns ? 4 : 3));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DIRECTION), c.turns ? c.dir ^ 1 : c.dir));
        EXPECT_TRUE(m.reg(D2, 0x22220000 | c.d2));
        // Once the loop has run, D1 holds the map column, 10, in its low word.
        if (c.d2 != KEEP) {
            EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | 10));
        }
        EXPECT_TRUE(kept_all_but(m, {D0, D1, D2}));
        EXPECT_TRUE(m.changed_only(
            {{field_addr(ENEMY, SPR_X), 4}, {field_addr(ENEMY, CWALK_HOP_REQUEST), 7}, scratch(m)}));
    }
    // With the switch off it is the drop check.
    Machine m;
    walker(m);
    // walker() leaves the climb switch off, and a count going from 4 to 3 is the mark of the drop
    // check.
    Record(m, ENEMY).b(CWALK_DROP_COUNT, 4);
    ASSERT_EQ(m.call(Zq_0D9B28, 0x0D9B28), 0);
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DROP_COUNT), 3));
}

// First the charge's own movement, then the three phase routines called directly. D5 is plain
// SPEED here because the doubling is done by the charge routine above them.
TEST(ChargingWalker, ChargeStepAndPhases) {
    struct Step {
        uint32_t dir, misc;
        uint32_t x, facing, dir_after;
    };
    // A wall ahead costs the step: x stays and only direction and facing turn round. A wall
    // behind, as in the last case, is ignored.
    for (const Step& s : {Step{0, 0, X0 + SPEED, 0x80, 0}, Step{0, 0x04, X0, 0x81, 1},
                          Step{1, 0x08, X0, 0x80, 0}, Step{1, 0x04, X0 - SPEED, 0x81, 1}}) {
        SCOPED_TRACE("direction " + std::to_string(s.dir) + " misc " + hex(s.misc));
        Machine m;
        walker(m);
        Record(m, ENEMY).b(SPR_MISC, s.misc).b(SPR_FACING, s.dir ? 0x81 : 0x80).b(CWALK_DIRECTION, s.dir);
        ASSERT_EQ(m.call(Zq_0D9DE0, 0x0D9DE0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), s.x));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), s.facing));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DIRECTION), s.dir_after));
        EXPECT_TRUE(kept_all_but(m, {}));
        EXPECT_TRUE(
            m.changed_only({{field_addr(ENEMY, SPR_FACING), 7}, {field_addr(ENEMY, CWALK_DIRECTION), 1}}));
    }

    // A timer above 0 is lowered and the phase goes on; a timer found at 0 ends it. So a timer of
    // 5 becomes 4, and 0 loads the next phase with its own timer and script.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, phase, timer;
        uint32_t phase_after, timer_after, motion_after, script;
        bool steps;
    };
    // The phases differ in movement. Phase 0 steps even in the frame it ends, phase 1 steps only
    // while time is left, and phase 2 stands still. The end of phase 2 puts the motion back to 0.
    const Case cases[] = {
        {"phase 0 runs", Zq_0D9E6C, 0x0D9E6C, 0, 5, 0, 4, 3, 0, true},
        {"phase 0 ends", Zq_0D9E6C, 0x0D9E6C, 0, 0, 1, 0x0011, 3, GM_CWALK_SCRIPT_PHASE_1, true},
        {"phase 1 runs", Zq_0D9E9A, 0x0D9E9A, 1, 5, 1, 4, 3, 0, true},
        {"phase 1 ends without a step", Zq_0D9E9A, 0x0D9E9A, 1, 0, 2, 0x0022, 3, GM_CWALK_SCRIPT_PHASE_2,
         false},
        {"phase 2 waits", Zq_0D9ECA, 0x0D9ECA, 2, 3, 2, 2, 3, 0, false},
        {"phase 2 ends the charge", Zq_0D9ECA, 0x0D9ECA, 2, 0, 0, 0, 0, GM_CWALK_SCRIPT_WALK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        Record(m, ENEMY)
            .b(CWALK_MOTION, 3)
            .b(CWALK_PHASE, c.phase)
            .w(CWALK_PHASE_TIMER, c.timer)
            .b(CWALK_PHASE_FLAGS, 0x03)
            .l(ACT_ANIM_SCRIPT, 0x0A5000);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE), c.phase_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), c.timer_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_MOTION), c.motion_after));
        // Leaving the charge clears flag bit 0, while a move to the next phase keeps both bits.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), c.motion_after == 0 ? 0x02 : 0x03));
        // A script of 0 in the table means the animation is not restarted and the seeded address
        // stays.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), c.script ? c.script : 0x0A5000));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.steps ? X0 + SPEED : X0));
        // D0 receives the new phase number when a phase hands over to the next. The end of the
        // charge goes to phase 0 without touching D0, hence the test on the motion.
        const bool advanced = c.phase_after != c.phase && c.motion_after == 3;
        EXPECT_TRUE(m.reg(D0, advanced ? c.phase_after : m.entry.d[0]));
        EXPECT_TRUE(kept_all_but(m, {D0}));
        // Five bytes from +109 take in the motion and the phase fields that change here.
        EXPECT_TRUE(m.changed_only(
            {{field_addr(ENEMY, SPR_X), 4}, {field_addr(ENEMY, ACT_ANIM_SCRIPT), 10}, {ENEMY + 109, 5}}));
    }
}

// The phase animation, the dispatch by phase and the charge routine that joins them: it doubles
// D5, starts a due animation, then runs the phase routine named in the table.
TEST(ChargingWalker, ChargeDispatchAndPhaseAnimation) {
    // The phase animation: by +112 from the scripts table when due.
    for (uint32_t flags : {0x01u, 0x02u}) {
        Machine m;
        walker(m);
        Record(m, ENEMY).b(CWALK_PHASE, 2).b(CWALK_PHASE_FLAGS, flags);
        ASSERT_EQ(m.call(Zq_0D9E20, 0x0D9E20), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), flags == 1 ? 0x0D9E10 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), flags & 0x02));
        EXPECT_TRUE(m.reg(D0, flags == 1 ? 2 : m.entry.d[0]));
    }

    // The table is data, so its entry is looked up among known routines. An address that is no
    // routine start gives -1, while phase 3 works in the charge routine when its entry holds a
    // known one.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, phase, table_entry;
        int32_t rc;
    };
    const Case cases[] = {
        {"charge, phase 1", Zq_0D9DBC, 0x0D9DBC, 1, GM_CWALK_PHASE_1, 0},
        {"charge, table names no phase routine", Zq_0D9DBC, 0x0D9DBC, 1, 0x0D9E9C, -1},
        {"charge, phase 3 from the table", Zq_0D9DBC, 0x0D9DBC, 3, GM_CWALK_PHASE_0, 0},
        {"dispatch, phase 1", Zq_0D9E4A, 0x0D9E4A, 1, GM_CWALK_PHASE_1, 0},
        {"dispatch, phase 3 unknown", Zq_0D9E4A, 0x0D9E4A, 3, 0x0D9E00, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        // Only the entry for the tested phase is replaced. Phase 3 lies past the three entries
        // that walker() writes, so it has to be set here.
        m.rom32(GM_CWALK_ROM_PHASE_TABLE + 4 * c.phase, c.table_entry);
        Record(m, ENEMY)
            .b(CWALK_MOTION, 3)
            .b(CWALK_PHASE, c.phase)
            .w(CWALK_PHASE_TIMER, 5)
            .b(CWALK_PHASE_FLAGS, 1);
        ASSERT_EQ(m.call(c.fn, c.entry), c.rc);
        // After a bail the registers and the record are not compared; the result is all that
        // counts.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), 4));
        const bool charge = c.fn == Zq_0D9DBC;
        // Phase 0 steps at double speed; phase 1 with time left steps too.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), X0 + (charge ? 2 * SPEED : SPEED)));
        EXPECT_TRUE(m.reg(D0, charge ? c.phase : c.phase));
        if (charge) {
            EXPECT_TRUE(m.reg(D5, 2 * SPEED));
            // The charge routine writes itself into the frame routine field; the bare dispatch
            // leaves that field alone.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), GM_CWALK_CHARGE));
            // The flag starts at 1, so the charge routine has started the phase animation and
            // cleared the bit before the dispatch.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), 0));
            // Read back from the table because phase 3 indexes past the three scripts that
            // walker() sets.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR),
                                   rd32(m.fm, GM_CWALK_ROM_PHASE_SCRIPTS + 4 * c.phase)));
            EXPECT_TRUE(kept_all_but(m, {D0, D5}));
        } else {
            EXPECT_TRUE(kept_all_but(m, {D0}));
        }
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_X), 4},
                                    {field_addr(ENEMY, ACT_ANIM_SCRIPT), 10},
                                    {field_addr(ENEMY, ACT_FRAME_ROUTINE), 4},
                                    {ENEMY + 110, 4},
                                    scratch(m)}));
    }
}

// A hit cancels a hop request in every case. The rest of the reaction needs a charge in phase 0 or
// 1 and flag bit 1 still clear.
TEST(ChargingWalker, HitReaction) {
    struct Case {
        const char* name;
        uint32_t motion, phase, flags;
        bool reacts;
    };
    // Bit 1 is set by the first reaction, as the expected flags 0x03 show, and blocks a second
    // one. Without it two hits in a frame would negate the timer twice and bring it back to 10.
    const Case cases[] = {{"phase 0", 3, 0, 0, true},
                          {"phase 1", 3, 1, 0x00, true},
                          {"phase 2: only the hop", 3, 2, 0, false},
                          {"second hit this frame", 3, 0, 0x02, false},
                          {"not charging", 1, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        Record(m, ENEMY)
            .b(CWALK_HOP_REQUEST, 2)
            .b(CWALK_MOTION, c.motion)
            .b(CWALK_PHASE, c.phase)
            .b(CWALK_PHASE_FLAGS, c.flags)
            .w(CWALK_PHASE_TIMER, 10);
        ASSERT_EQ(m.call(Zq_0D9EF8, 0x0D9EF8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_HOP_REQUEST), 0));
        // The timer is negated as a word: 10 becomes 0xFFF6, which is -10.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), c.reacts ? 0xFFF6 : 10));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), c.reacts ? 0x03 : c.flags));
        EXPECT_TRUE(m.reg(D0, c.reacts ? c.phase : m.entry.d[0]));
        EXPECT_TRUE(kept_all_but(m, {D0}));
        if (c.reacts) {
            // The cursor is set from the script of the current phase, so the phase number itself
            // does not change.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR),
                                   rd32(m.fm, GM_CWALK_ROM_PHASE_SCRIPTS + 4 * c.phase)));
            EXPECT_TRUE(m.changed_only(
                {{field_addr(ENEMY, ACT_ANIM_SCRIPT), 10}, {ENEMY + 100, 1}, {ENEMY + 110, 4}}));
        } else {
            EXPECT_TRUE(m.changed_only({{ENEMY + 100, 1}}));
        }
    }
}

// Without a request the routine writes nothing at all. With one it starts the ARC jump in the
// walking direction and clears the request, so the same request cannot fire again next frame.
TEST(ChargingWalker, RequestJump) {
    for (uint32_t request : {0u, 1u}) {
        for (uint32_t dir : {0u, 1u}) {
            SCOPED_TRACE("request " + std::to_string(request) + " direction " + std::to_string(dir));
            Machine m;
            walker(m);
            Record(m, ENEMY).b(CWALK_JUMP_REQUEST, request).b(CWALK_DIRECTION, dir);
            ASSERT_EQ(m.call(Zq_0D9D76, 0x0D9D76), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(kept_all_but(m, {}));
            if (!request) {
                EXPECT_TRUE(m.changed_only({}));
                continue;
            }
            expect_jump(m, ARC, dir ? 0xFF : 1);
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_JUMP_REQUEST), 0));
            EXPECT_TRUE(
                m.changed_only(with(jump_bytes(), {{field_addr(ENEMY, CWALK_JUMP_REQUEST), 1}, scratch(m)})));
        }
    }
}

// The hop routine is called once a frame on the same record until it starts the hop. The request
// value decides the steering: 2 jumps in the walking direction, while 1 and 3 go straight up.
// Request 1 outlives the hop; 2 and 3 are cleared.
TEST(ChargingWalker, HopWait) {
    struct Case {
        const char* name;
        uint32_t request, dir, jump_request;
        uint32_t steer, request_after;
        uint32_t speed;
    };
    // In the last case the hop is followed in the same call by the requested jump, so the ARC
    // speed replaces HOP and the jump request ends at 0.
    const Case cases[] = {
        {"back down, walking right", 2, 0, 0, 1, 0, HOP},
        {"back down, walking left", 2, 1, 0, 0xFF, 0, HOP},
        {"after 30 turns: straight up", 3, 1, 0, 0, 0, HOP},
        {"gap above: straight up, request kept", 1, 0, 0, 0, 1, HOP},
        {"a pending jump request follows at once", 2, 1, 1, 0xFF, 0, ARC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        // The toggle count starts at its full value of 16. It is used up in 16 frames and the 17th
        // toggles and reloads it, so two toggles take 34 frames.
        Record(m, ENEMY)
            .b(SPR_FLAGS, 0x84)
            .b(SPR_STATUS, 0x01)
            .b(CWALK_HOP_REQUEST, c.request)
            .b(CWALK_DIRECTION, c.dir)
            .b(CWALK_JUMP_REQUEST, c.jump_request)
            .b(CWALK_TOGGLE_COUNT, CWALK_HOP_TOGGLE_FRAMES);
        m.ram32(field_addr(ENEMY, ACT_FRAME_ROUTINE), GM_CWALK_HOP);
        // The mirroring toggles in the 17th frame, the hop starts in the 34th.
        for (int frame = 1; frame <= 34; frame++) {
            SCOPED_TRACE(frame);
            ASSERT_EQ(m.call(Zq_0D9D34, 0x0D9D34), 0);
            EXPECT_TRUE(m.returned());
            if (frame < 34) {
                // The toggle flips bit 0x02: 0x84 becomes 0x86 in frame 17 and is 0x84 again in
                // frame 34, so the sprite leaves the wait mirrored as it came in.
                EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), frame < 17 ? 0x84 : 0x86));
                // The wait sets the status bits 0x18 over the 0x01 given, and the start of the hop
                // takes them off again.
                EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x19));
                EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), GM_CWALK_HOP));
                EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_FLAGS), 3}, {ENEMY + 104, 2}}));
                // Leaves the whole test at the first failure, as each later frame builds on this
                // one and would repeat the error.
                if (::testing::Test::HasFailure()) return;
                // The record carries the wait from frame to frame, but the registers must look
                // like a new call: entry values, with A7 back at the top of the stack.
                m.regs = m.entry;
                m.regs.a[7] = STACK_TOP;
            }
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), 0x84));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x01));
        // Count and toggles are put back to 16 and 0, ready for the next wait.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_TOGGLE_COUNT), 16));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_TOGGLES), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_HOP_REQUEST), c.request_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_JUMP_REQUEST), 0));
        expect_jump(m, c.speed, c.jump_request ? 0xFF : c.steer);
        // The steering is a signed word in D0, so left is 0xFFFF here although the record holds
        // the byte 0xFF.
        EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | (c.steer == 0xFF ? 0xFFFF : c.steer)));
        EXPECT_TRUE(kept_all_but(m, {D0}));
        EXPECT_TRUE(m.changed_only(
            with(jump_bytes(), {{field_addr(ENEMY, SPR_FLAGS), 3}, {ENEMY + 100, 9}, scratch(m)})));
    }
}

// One whole frame: tracking, the motion routine from the table, the walk step and then a hop or
// jump if one was asked for. x adds up the movements of all these steps, so it shows which of them
// ran.
TEST(ChargingWalker, FrameRoutine) {
    struct Case {
        const char* name;
        uint32_t motion, phase, timer, turns, misc;
        int32_t dy;
        uint32_t motion_table_entry;
        int32_t rc;
        uint32_t x, frame_routine, motion_after, request_after;
    };
    // Marks the cases that keep the motion table as walker() wrote it.
    constexpr uint32_t NO_CHANGE = 0xFFFFFFFF;
    // In the last case the wall turn takes 1.5 pixels off and flips the direction to left, and the
    // walk step takes off another 1.5, so x ends at 97. The target is higher on purpose: a level
    // one would clear the 29 turns before the 30th was counted.
    const Case cases[] = {
        {"target higher: wall turn state, a plain step", 0, 0, 0, 0, 0, -30, NO_CHANGE, 0, X0 + SPEED,
         GM_CWALK_FRAME, 0, 0},
        {"unknown motion routine bails", 0, 0, 0, 0, 0, -30, 0x0D9AFA, -1, 0, 0, 0, 0},
        {"charge phase 3 bails whatever the table holds", 3, 3, 5, 0, 0, 0, NO_CHANGE, -1, 0, 0, 0, 0},
        {"a charge frame: the charge step alone, at double speed", 3, 0, 5, 0, 0, 0, NO_CHANGE, 0,
         X0 + 2 * SPEED, GM_CWALK_FRAME, 3, 0},
        {"the charge ends: the walk step still doubled", 3, 2, 0, 0, 0, 0, NO_CHANGE, 0, X0 + 2 * SPEED,
         GM_CWALK_FRAME, 0, 0},
        // The wall turn takes back a step and the walk step then goes the other way.
        {"the 30th wall turn asks for a hop straight up", 0, 0, 0, 29, 0x04, -30, NO_CHANGE, 0,
         X0 - 2 * SPEED, GM_CWALK_HOP, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        // Phase 3 gets a valid routine, so the bail expected for it cannot be blamed on an unknown
        // table entry. The charge routine called directly accepts the same entry.
        m.rom32(GM_CWALK_ROM_PHASE_TABLE + 12, GM_CWALK_PHASE_0);
        if (c.motion_table_entry != NO_CHANGE)
            m.rom32(GM_CWALK_ROM_MOTION_TABLE + 4 * c.motion, c.motion_table_entry);
        Record(m, ENEMY)
            .b(SPR_MISC, c.misc)
            .b(SPR_STATUS, 0x1B)
            .b(CWALK_MOTION, c.motion)
            .b(CWALK_PHASE, c.phase)
            .w(CWALK_PHASE_TIMER, c.timer)
            .b(CWALK_PHASE_FLAGS, 0x02)
            .b(CWALK_TURNS, c.turns)
            .w(CWALK_HOP_HEIGHT, 0x7777);
        // The target shares the walker's x, so it is nearer than the 80 pixels a charge start
        // needs and the cases stay in the motion they were given.
        Record(m, TARGET).w(SPR_X_INT, 100).w(SPR_Y_INT, static_cast<uint32_t>(120 + c.dy));
        ASSERT_EQ(m.call(Zq_0D99C4, 0x0D99C4), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), c.frame_routine));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_MOTION), c.motion_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_HOP_REQUEST), c.request_after));
        // Status starts at 0x1B and loses 0x18, the same bits the hop wait sets.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x03));
        EXPECT_TRUE((m.peek8(field_addr(ENEMY, CWALK_PHASE_FLAGS)) & CWALK_PHASE_HIT) == 0);
        // The height is noted only when a hop is asked for: y 120 replaces the 0x7777 marker,
        // which otherwise stays.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_HOP_HEIGHT), c.request_after ? 120 : 0x7777));
        EXPECT_TRUE(m.reg(A0, TARGET));
        // The doubling in D5 lasts to the end of the frame, which is why the walk step after the
        // end of a charge covers 3 pixels instead of 1.5.
        EXPECT_TRUE(m.reg(D5, c.motion == 3 ? 2 * SPEED : SPEED));
        EXPECT_TRUE(kept_all_but(m, {D0, D1, D2, D5, A0}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_STATUS), 8},
                                    {field_addr(ENEMY, ACT_ANIM_SCRIPT), 10},
                                    {field_addr(ENEMY, ACT_FRAME_ROUTINE), 4},
                                    {ENEMY + 96, 18},
                                    scratch(m)}));
    }
}

// A charge through the frame routine, frame by frame: only the charge step moves the walker, at
// double speed, until the frame the charge ends, when the walk step takes over with that speed.
TEST(ChargingWalker, FrameRoutineThroughACharge) {
    // The state before the frame, kept apart from the expected state after it so that each case
    // reads as one transition.
    struct Before {
        uint32_t motion, phase, timer, dir, misc, flags;
    };
    // A script of 0 means the animation runs on untouched. d0 is compared as a whole long and
    // holds the phase number the dispatch last worked with.
    struct After {
        uint32_t x, facing, dir, motion, phase, timer, flags, script, d0;
    };
    struct Case {
        const char* name;
        Before in;
        After out;
        // Ranges listed per case and kept tight, so that a stray write, such as a walk step during
        // a charge, is caught even where the final values would agree.
        std::vector<ram_range_t> changed;
    };
    constexpr uint32_t FRAME = field_addr(ENEMY, ACT_FRAME_ROUTINE),
                       COUNT = field_addr(ENEMY, CWALK_PERIOD_COUNT);
    constexpr ram_range_t XR{field_addr(ENEMY, SPR_X), 4}, ANIM{field_addr(ENEMY, ACT_ANIM_SCRIPT), 10},
        SLOT{FRAME, 4};
    constexpr ram_range_t TIMER{field_addr(ENEMY, CWALK_PHASE_TIMER), 2}, COUNTED{COUNT, 2};
    // In the first case tracking loads the timer with 0x0033 and the charge lowers it in the same
    // frame, so 0x0032 is left. Phase 2 and flag 0x01 from before are both gone by the end of that
    // frame.
    const Case cases[] = {
        // Level with a target 100 pixels on: the charge starts and its first step is the only one.
        {"the first frame of a charge",
         {2, 2, 0x1234, 0, 0, 0x01},
         {X0 + 2 * SPEED, 0x80, 0, 3, 0, 0x0032, 0, GM_CWALK_SCRIPT_CHARGE, 0},
         {XR, ANIM, SLOT, {field_addr(ENEMY, CWALK_MOTION), 1}, TIMER, {field_addr(ENEMY, CWALK_PHASE), 2}}},
        {"a frame of phase 0",
         {3, 0, 5, 0, 0, 0},
         {X0 + 2 * SPEED, 0x80, 0, 3, 0, 4, 0, 0, 0},
         {XR, SLOT, COUNTED, TIMER}},
        {"a frame of phase 1, walking left",
         {3, 1, 5, 1, 0, 0},
         {X0 - 2 * SPEED, 0x80, 1, 3, 1, 4, 0, 0, 1},
         {XR, SLOT, COUNTED, TIMER}},
        {"phase 1 runs out: it stands",
         {3, 1, 0, 0, 0, 0},
         {X0, 0x80, 0, 3, 2, 0x0022, 0, GM_CWALK_SCRIPT_PHASE_2, 2},
         {ANIM, SLOT, COUNTED, {field_addr(ENEMY, CWALK_PHASE_TIMER), 3}}},
        {"phase 2 waits: it stands",
         {3, 2, 3, 0, 0, 0},
         {X0, 0x80, 0, 3, 2, 2, 0, 0, 2},
         {SLOT, COUNTED, TIMER}},
        {"a charge into a wall turns round where it is",
         {3, 0, 5, 0, 0x04, 0},
         {X0, 0x81, 1, 3, 0, 4, 0, 0, 0},
         {SLOT, COUNTED, {field_addr(ENEMY, SPR_FACING), 1}, {field_addr(ENEMY, CWALK_DIRECTION), 1}, TIMER}},
        // The charge ends in the phase routine, so the walk step of the same frame runs, doubled.
        {"the frame the charge ends",
         {3, 2, 0, 1, 0, 0x01},
         {X0 - 2 * SPEED, 0x81, 1, 0, 0, 0, 0, GM_CWALK_SCRIPT_WALK, 2},
         {XR, ANIM, SLOT, COUNTED, {field_addr(ENEMY, SPR_FACING), 1}, {field_addr(ENEMY, CWALK_MOTION), 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m);
        // Script, cursor and delay start at values of their own, so a restarted animation can be
        // told from one left running.
        Record(m, ENEMY)
            .b(SPR_MISC, c.in.misc)
            .b(SPR_STATUS, 0x03)
            .b(SPR_FACING, 0x80) // facing right whatever the direction: a walk step would show
            .b(CWALK_DIRECTION, c.in.dir)
            .b(CWALK_MOTION, c.in.motion)
            .b(CWALK_PHASE, c.in.phase)
            .w(CWALK_PHASE_TIMER, c.in.timer)
            .b(CWALK_PHASE_FLAGS, c.in.flags)
            .l(ACT_ANIM_SCRIPT, 0x0A5000)
            .l(ACT_ANIM_CURSOR, 0x0A5004)
            .w(ACT_ANIM_DELAY, 6);
        // Level and 100 pixels to the right, past the 80 needed, so the first case starts its
        // charge in this frame.
        Record(m, TARGET).w(SPR_X_INT, 200).w(SPR_Y_INT, 120);
        ASSERT_EQ(m.call(Zq_0D99C4, 0x0D99C4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.out.x));
        // The charge step writes the facing only at a wall, so a walker charging left keeps 0x80.
        // In the frame the charge ends the walk step sets it to 0x81.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), c.out.facing));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_DIRECTION), c.out.dir));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_MOTION), c.out.motion));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE), c.out.phase));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, CWALK_PHASE_TIMER), c.out.timer));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CWALK_PHASE_FLAGS), c.out.flags));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), c.out.script ? c.out.script : 0x0A5000));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), c.out.script ? c.out.script : 0x0A5004));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_DELAY), c.out.script ? 0 : 6));
        // The charge routine writes its own address here when it runs, and the frame routine must
        // put GM_CWALK_FRAME back, or tracking would be skipped from the next frame on.
        EXPECT_TRUE(m.ram32_is(FRAME, GM_CWALK_FRAME));
        // A charge start skips the period count; every other frame counts.
        EXPECT_TRUE(m.ram16_is(COUNT, c.in.motion == 3 ? 8 : 9));
        EXPECT_TRUE(m.reg(A0, TARGET));
        EXPECT_TRUE(m.reg(D0, c.out.d0));
        EXPECT_TRUE(m.reg(D5, 2 * SPEED));
        EXPECT_TRUE(kept_all_but(m, {D0, D5, A0}));
        // A copy, because the scratch range comes from this machine and the case table is const.
        std::vector<ram_range_t> changed = c.changed;
        changed.push_back(scratch(m));
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// The initialiser takes the kind from the variant slot, draws two periods from tables by cursor
// and sets up the record for its first walk. With kind 0 it either frees the record or, with a
// variant count below 8, gives -1.
TEST(ChargingWalker, Initialiser) {
    struct Case {
        const char* name;
        uint32_t kind, count, flags;
        int32_t rc;
    };
    const Case cases[] = {{"starts, facing left", 7, 0, 0x82, 0},
                          {"starts, facing right", 7, 0, 0x80, 0},
                          {"empty slot frees the record", 0, 8, 0x82, 0},
                          {"empty slot with fewer than 8 kinds bails", 0, 7, 0x82, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        // Each entry is different, so a wrong index shows in the period that is stored.
        for (uint32_t i = 0; i <= 20; i++) m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * i, 0x0010 + i);
        // Byte offset 6 is entry 3, the one cursor A points to. Its high byte 0x01 together with
        // cursor B's 3 as low byte makes 0x0103, the index used for table B below.
        m.rom16(GM_ROM_PERIOD_TABLE_A + 6, 0x0105);
        m.rom16(GM_ROM_PERIOD_TABLE_B + 6, 0x0202);          // what index j alone would read
        m.rom16(GM_ROM_PERIOD_TABLE_B + 2 * 0x0103, 0x0333); // the index the game uses
        m.ram8(GM_ENEMY_VARIANT + 5, c.kind);
        m.ram8(GM_ENEMY_VARIANT_COUNT, c.count);
        m.ram8(GM_PERIOD_CURSOR_A, 3);
        m.ram8(GM_PERIOD_CURSOR_B, 3);
        m.ram16(GM_ENEMY_DEPTH_COUNTER, 0x003F);
        // Leftovers of an earlier user of the record; the initialiser has to clear these fields
        // itself.
        Record(m, ENEMY)
            .b(SPR_FLAGS, c.flags)
            .b(SPR_COLOUR, 9)
            .w(SPR_ATTR, 5)
            .l(96, 0xFFFFFFFF)
            .b(113, 0xFF)
            .w(118, 7);
        ASSERT_EQ(m.call(Zq_0D9848, 0x0D9848), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_all_but(m, {}));
        if (c.kind == 0) {
            // Freeing clears the first long of the record and leaves the other leftovers in place.
            EXPECT_TRUE(m.ram32_is(ENEMY, 0));
            EXPECT_TRUE(m.changed_only({{ENEMY, 4}, scratch(m)}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(ENEMY + 94, 7));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_SPRITE), 20));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_ATTR), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_COLOUR), 0));
        // The depth is 0x100 plus the counter's old value 0x3F, and the counter then moves on by 2
        // to 0x41.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_DEPTH), 0x13F));
        EXPECT_TRUE(m.ram16_is(GM_ENEMY_DEPTH_COUNTER, 0x0041));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x7F81));
        EXPECT_TRUE(m.ram16_is(ENEMY + 122, 0x0105));
        EXPECT_TRUE(m.ram16_is(ENEMY + 120, 0x0333));
        // Each cursor moves on by one after its use, from 3 to 4, so the next draw takes another
        // entry.
        EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_A, 4));
        EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_B, 4));
        EXPECT_TRUE(m.ram16_is(ENEMY + 96, 0x0414));
        EXPECT_TRUE(m.ram8_is(ENEMY + 98, 0));
        EXPECT_TRUE(m.ram8_is(ENEMY + 101, 64));
        // The starting direction comes from the mirror bit 0x02: flags 0x82 give 1, left, and 0x80
        // give 0, right.
        EXPECT_TRUE(m.ram8_is(ENEMY + 102, c.flags & 0x02 ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(ENEMY + 104, 16));
        EXPECT_TRUE(m.ram8_is(ENEMY + 113, 0));
        // The running count begins at the full period just drawn, the same 0x0105 as at +122.
        EXPECT_TRUE(m.ram16_is(ENEMY + 114, 0x0105));
        EXPECT_TRUE(m.ram16_is(ENEMY + 118, 0));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), behaviour_routine(GM_BHV_WALK)));
        // Thirty bytes from +94 reach through +123, which takes in the last period word at +122.
        // The two bytes at cursor A cover cursor B as well.
        EXPECT_TRUE(m.changed_only(with(behaviour_bytes(), {{field_addr(ENEMY, SPR_SPRITE), 2},
                                                            {field_addr(ENEMY, SPR_COLOUR), 1},
                                                            {field_addr(ENEMY, SPR_ATTR), 4},
                                                            {field_addr(ENEMY, ACT_HITBOX), 2},
                                                            {ENEMY + 94, 30},
                                                            {GM_ENEMY_DEPTH_COUNTER, 2},
                                                            {GM_PERIOD_CURSOR_A, 2},
                                                            scratch(m)})));
    }
}

} // namespace
