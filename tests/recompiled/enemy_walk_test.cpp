// The walking enemy: the height comparison and turn period, the walk step and turns, the gap
// search and the cell test on the stage map, one frame of walking, the wait before a jump with its
// launches, the walker's initialiser and the set-up of the other actor kind of its ROM area.
#include "recompiled/enemies/gm_enemy_init.h"
#include "recompiled/enemies/gm_enemy_walk.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace recfix;

namespace {

// A7 is left out because a routine that returns pops its return address, so the stack pointer is
// expected to move. The other fifteen registers can be held to their entry values.
constexpr int ALL_BUT_A7[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};
// The walker sits at index 2 of a row of 128-byte records, at 0x404248. PLAYER lies on the same
// 128-byte spacing, 0x800 bytes after the base, so writes to one record cannot touch the other.
constexpr uint32_t ENEMY = 0x404148 + 2 * 128;
constexpr uint32_t PLAYER = 0x404948;
// Absolute address of the walker's frame-routine field. Tests compare it to see which routine runs
// next, and SLOT - ENEMY turns it back into an offset where Record wants one.
constexpr uint32_t SLOT = field_addr(ENEMY, ACT_FRAME_ROUTINE);
// The two tables are 0x100 bytes apart, which leaves room for 64 four-byte entries before the
// behaviour table would run into the animation table.
constexpr uint32_t BEHAVIOURS = 0x0A2000;
constexpr uint32_t ANIM_TABLE = 0x0A2100;
// A non-zero class, so a routine that forgot to index its speed table would read entry 0 instead
// of the one at byte 12 and fail the speed checks.
constexpr uint32_t CLASS = 3;
// Speeds and positions are 16.16 fixed point: the high word is whole pixels, the low word the
// fraction. From x 0x80 one step right gives 0x00818000 and one step left 0x007E8000.
constexpr uint32_t SPEED = 0x00018000;      // 1.5 pixels a frame
constexpr uint32_t JUMP_SPEED = 0xFFFC0000; // -4.0
constexpr uint32_t HOP_SPEED = 0xFFFE0000;  // -2.0
// An odd period, so halving it shows that the fraction is dropped: 0x31 >> 1 is 0x18.
constexpr uint32_t P122 = 0x0031;

// Gives each behaviour number its own address, so the value found in SLOT tells which behaviour
// was started.
uint32_t behaviour_routine(uint32_t n) {
    return 0x0A3000 + 0x10 * n;
}

// Fills the registers with values that differ in both halves. A routine that writes only a low
// word leaves the 0xD0D0 above it, which is how the tests tell a word result from a long one. A5
// is skipped and keeps what the machine gave it. Call this before setting inputs such as D5, since
// it overwrites them.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
    // The routines take the walker's record in A6 and the address of its frame-routine field in
    // A4, so these two replace the pattern values.
    m.regs.a[6] = ENEMY;
    m.regs.a[4] = SLOT;
}

::testing::AssertionResult kept_except(const Machine& m, std::initializer_list<int> changed) {
    // Checks one register at a time and returns at the first difference, so the failure message is
    // about a single register. The list passed in names registers that may change; it does not
    // require that they do.
    for (int n : ALL_BUT_A7) {
        if (std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
        ::testing::AssertionResult k = m.kept({n});
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

// ROM: the class's speeds, the handler table, behaviours whose animations are plain scripts.
void walk_roms(Machine& m) {
    // The three speed tables hold one long per class, hence 4 * CLASS. Jump and hop get different
    // values so a launch can be traced to its table by the vertical speed it leaves behind.
    m.rom32(GM_ROM_CLASS_SPEED_TABLE + 4 * CLASS, SPEED);
    m.rom32(GM_ROM_CLASS_JUMP_SPEED + 4 * CLASS, JUMP_SPEED);
    m.rom32(GM_ROM_CLASS_JUMP_SPEED_B + 4 * CLASS, HOP_SPEED);
    // The order is the motion state written by the height comparison: 0 for a higher target runs
    // the gap handler, 1 for a lower one the cell handler, 2 for a level one the wall handler.
    // Swapping entries would pair a height with the wrong handler.
    m.rom_longs(WALK_ROM_HANDLERS, {WALK_HANDLER_GAP, WALK_HANDLER_CELL, WALK_HANDLER_WALLS});
    for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++) {
        m.rom32(BEHAVIOURS + 4 * n, behaviour_routine(n));
        // Behaviour n is given animation n, which is why the launch tests can expect the animation
        // number to equal GM_BHV_JUMP.
        m.rom16(GM_ROM_BEHAVIOUR_ANIM + 2 * n, n);
        m.rom16(GM_ROM_BEHAVIOUR_MOVE + 2 * n, 0xFFFF);
        m.rom32(ANIM_TABLE + 4 * n, 0x0A4000 + 0x10 * n);
    }
}

// A walker at (x, y) following a player at target_y; its turn countdown is far from running out.
void walker(Machine& m, uint32_t x, uint32_t y, uint32_t target_y) {
    // The coordinates are whole pixels and are shifted up into 16.16. The gap delay starts at
    // 0xFFFF, that is -1, which means already run out, so a gap search may begin on the first
    // call. A test that needs other values writes them after this call.
    Record(m, ENEMY)
        .b(SPR_FLAGS, 0x84)
        .l(SPR_X, x << 16)
        .l(SPR_Y, y << 16)
        .w(ACT_CLASS, CLASS)
        .l(ACT_ANIM_TABLE, ANIM_TABLE)
        .l(ACT_BEHAVIOUR_TABLE, BEHAVIOURS)
        .l(ACT_TARGET, PLAYER)
        .w(WALK_TURN_COUNTDOWN, 40)
        .w(ACT_PERIOD_A, P122)
        .w(WALK_GAP_DELAY, 0xFFFF)
        .b(WALK_WAIT_COUNT, 16)
        .l(SLOT - ENEMY, WALK_FRAME);
    // Heights are compared in whole pixels, so the integer half of the target's y is enough. A
    // smaller y is higher on the screen.
    m.ram16(field_addr(PLAYER, SPR_Y_INT), target_y);
}

// A filled stage map with the cell (row, column) of the map's own numbering set to v.
void fill_map(Machine& m) {
    // Any non-zero byte counts as filled in these tests and 0 is an empty cell, so after this call
    // the gap search finds nothing inside the map until a test opens a cell.
    for (uint32_t i = 0; i < GM_STAGE_MAP_ROWS * GM_STAGE_MAP_ROW_BYTES; i++) m.ram8(GM_STAGE_MAP + i, 1);
}
// There is no range check. A column of -1 arrives as a wrapped unsigned number and the sum wraps
// back, so row 9, column -1 writes row 8, column 35, the same byte the cell test reads.
void map_cell(Machine& m, uint32_t row, uint32_t column, uint32_t v) {
    m.ram8(GM_STAGE_MAP + GM_STAGE_MAP_ROW_BYTES * row + column, v);
}

// ---- Height comparison and the turn period ------------------------------------------------------------

TEST(WalkerHeight, MotionStateJumpStateAndTurnPeriod) {
    // The walker stands at y 0x50 and D0 receives target y minus own y as a word: 0x40 gives
    // 0xFFF0 and state 0, 0x58 gives 8 and state 1, 0x50 gives 0 and state 2. A jump state
    // survives only while the target is higher, and being level also drops the turn count.
    struct Case {
        const char* name;
        uint32_t target_y, countdown;
        // The countdown drops by one per call and runs out when it goes below zero: 5 becomes 4,
        // while 0 is reloaded from the period, flips the gap toggle and clears the jump state even
        // for a higher target. 0x8000 wraps to 0x7FFF, which is not below zero, so that call does
        // not count as running out.
        uint32_t d0, state, jump_after, turns_after, countdown_after, toggle_after;
        bool ran_out;
    };
    const Case cases[] = {
        {"target higher keeps the jump state", 0x40, 5, 0xFFF0, 0, 2, 7, 4, 1, false},
        {"target lower drops the jump state", 0x58, 5, 0x0008, 1, 0, 7, 4, 1, false},
        {"level: turns and jump state dropped", 0x50, 5, 0x0000, 2, 0, 0, 4, 1, false},
        {"countdown at 0 runs out", 0x40, 0, 0xFFF0, 0, 0, 7, P122, 0, true},
        {"the countdown is signed", 0x40, 0x8000, 0xFFF0, 0, 2, 7, 0x7FFF, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, 0x80, 0x50, c.target_y);
        // The starting values are chosen so that a clear or a flip shows. Motion state 9 is not a
        // result the comparison can give, so reading 0, 1 or 2 afterwards proves it was written.
        Record(m, ENEMY)
            .w(WALK_TURN_COUNTDOWN, c.countdown)
            .b(WALK_JUMP_STATE, 2)
            .b(WALK_TURNS, 7)
            .b(WALK_GAP_TOGGLE, 1)
            .b(WALK_MOTION_STATE, 9);
        distinct_registers(m);
        // A return value of 0 means the routine ran to its end; -1 means it gave up on something
        // it does not handle, as the bail tests below expect.
        ASSERT_EQ(m.call(Zq_0BD78E, 0x0BD78E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, PLAYER));
        // Only the low word takes the height difference; the upper half still holds the pattern.
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | c.d0));
        // D1 is used for the reload alone. It holds the period when the countdown ran out and is
        // untouched otherwise.
        EXPECT_TRUE(m.reg(D1, c.ran_out ? 0xD0D00000 | P122 : 0xD0D01111));
        EXPECT_TRUE(kept_except(m, {A0, D0, D1}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_MOTION_STATE), c.state));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), c.jump_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_TURNS), c.turns_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_TURN_COUNTDOWN), c.countdown_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_GAP_TOGGLE), c.toggle_after));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, WALK_TURN_COUNTDOWN), 2},
                                    {field_addr(ENEMY, WALK_JUMP_STATE), 1},
                                    {field_addr(ENEMY, WALK_GAP_TOGGLE), 1},
                                    {field_addr(ENEMY, WALK_TURNS), 1},
                                    {field_addr(ENEMY, WALK_MOTION_STATE), 1}}));
    }
}

// With a period of 0 the countdown is reloaded with 0, so the next call takes it below zero again.
// The toggle therefore reads 1, 0, 1, 0 over the four calls and the countdown is back at 0 after
// each.
TEST(WalkerHeight, APeriodOfZeroTogglesTheGapSearchEveryFrame) {
    Machine m;
    walker(m, 0x80, 0x50, 0x40);
    Record(m, ENEMY).w(ACT_PERIOD_A, 0).w(WALK_TURN_COUNTDOWN, 0);
    for (uint32_t frame = 1; frame <= 4; frame++) {
        m.regs.a[6] = ENEMY;
        // The machine is reused between calls, and the last return moved the stack pointer, so it
        // has to be put back before the next one.
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_0BD78E, 0x0BD78E), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_GAP_TOGGLE), frame & 1));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_TURN_COUNTDOWN), 0));
    }
}

// ---- Speed, walk step, turns --------------------------------------------------------------------------

TEST(WalkerStep, SpeedStepTurnsAndTheThirtiethTurn) {
    // The class speed.
    {
        Machine m;
        walk_roms(m);
        walker(m, 0x80, 0x50, 0x50);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0BD762, 0x0BD762), 0);
        EXPECT_TRUE(m.returned());
        // The class number is loaded into the low word of D0 as the table index, while D5 receives
        // the full long. D5 then carries the speed into the step, turn and handler routines, so
        // this routine must run before them within a frame.
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | CLASS));
        EXPECT_TRUE(m.reg(D5, SPEED));
        EXPECT_TRUE(kept_except(m, {D0, D5}));
        // An empty list means the lookup may not write memory at all, not even on the stack.
        EXPECT_TRUE(m.changed_only({}));
    }
    // One table drives three routines: the step at 0x0BD770, the wall check at 0x0BD7DA and the
    // thirty-turn check at 0x0BDA94. Columns that a routine does not use still have to come out
    // unchanged, which catches stray writes.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, direction, misc, facing, turns, jump;
        uint32_t x_after, direction_after, facing_after, turns_after, jump_after;
    };
    // The step copies the direction into bit 0 of the facing byte and leaves 0x80 alone. Bit 0x04
    // of SPR_MISC is a wall on the right, 0x08 one on the left. A turn inverts the direction
    // instead of setting it from the wall: with 0x0C while walking left, the right wall pushes x
    // back to 0x7E.8 yet the direction goes from 1 to 0. The thirty-turn check wants exactly 30
    // and no jump pending, so 31 turns change nothing.
    const Case cases[] = {
        {"step right", Zq_0BD770, 0x0BD770, 0, 0, 0x81, 3, 0, 0x00818000, 0, 0x80, 3, 0},
        {"step left", Zq_0BD770, 0x0BD770, 1, 0, 0x80, 3, 0, 0x007E8000, 1, 0x81, 3, 0},
        {"no wall", Zq_0BD7DA, 0x0BD7DA, 0, 0x00, 0, 3, 0, 0x00800000, 0, 0, 3, 0},
        {"wall on the right: step back, turn", Zq_0BD7DA, 0x0BD7DA, 0, 0x04, 0, 3, 0, 0x007E8000, 1, 0, 4, 0},
        {"wall on the left: step back, turn", Zq_0BD7DA, 0x0BD7DA, 1, 0x08, 0, 3, 0, 0x00818000, 0, 0, 4, 0},
        {"the right wall is taken first", Zq_0BD7DA, 0x0BD7DA, 1, 0x0C, 0, 3, 0, 0x007E8000, 0, 0, 4, 0},
        {"thirty turns", Zq_0BDA94, 0x0BDA94, 0, 0, 0, 30, 0, 0x00800000, 0, 0, 0, 3},
        {"thirty turns with a jump pending", Zq_0BDA94, 0x0BDA94, 0, 0, 0, 30, 1, 0x00800000, 0, 0, 30, 1},
        {"thirty-one turns", Zq_0BDA94, 0x0BDA94, 0, 0, 0, 31, 0, 0x00800000, 0, 0, 31, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, 0x80, 0x50, 0x50);
        Record(m, ENEMY)
            .b(WALK_DIRECTION, c.direction)
            .b(SPR_MISC, c.misc)
            .b(SPR_FACING, c.facing)
            .b(WALK_TURNS, c.turns)
            .b(WALK_JUMP_STATE, c.jump);
        distinct_registers(m);
        // These routines take the speed from D5 and not from the class table, so no ROM is set up
        // here. It must follow distinct_registers, which would overwrite it.
        m.regs.d[5] = SPEED;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        // The empty list also covers D5, so the speed is still there for whatever runs next in the
        // same frame.
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_DIRECTION), c.direction_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), c.facing_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_TURNS), c.turns_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), c.jump_after));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_FACING), 1},
                                    {field_addr(ENEMY, SPR_X), 4},
                                    {field_addr(ENEMY, WALK_JUMP_STATE), 1},
                                    {field_addr(ENEMY, WALK_DIRECTION), 1},
                                    {field_addr(ENEMY, WALK_TURNS), 1}}));
    }
}

// ---- Handlers: gap search and cell test ---------------------------------------------------------------

struct HandlerCase {
    const char* name;
    // Entry 0x0BD80A looks at the toggle first: non-zero runs the gap search, zero falls to the
    // cell test. Entry 0x0BD812 goes straight to the cell test. In decided_y a larger number is a
    // lower place, so 0x58 against a walker at 0x50 means it has since climbed.
    uint32_t entry, toggle, jump, decided_y, direction, misc, gap_delay, cooldown;
    uint32_t x, y;
    std::vector<uint32_t> empty; // map cells (row * 36 + column) set to 0
    uint32_t cell_value;         // the value at the cell test's cell, when it reads one
    // After:
    uint32_t jump_after, x_after, direction_after, turns_after, gap_delay_after, cooldown_after;
    // D0 is the last value loaded: the decided y, the reloaded delay or the tested cell. D1 is the
    // column searched. D2 counts the rows left: 4 at the highest row, 0 at the lowest, 0xFFFF when
    // none was empty.
    uint32_t d0, d1, d2; // low words; 0xDEAD = unchanged
};
// Marks a register that must keep its pattern value. It works because no case expects 0xDEAD as a
// real result.
constexpr uint32_t SAME = 0xDEAD;

// The gap search covers five rows, from (y >> 3) - 6 down to (y >> 3) - 2, highest first. For y 57
// these are rows 1 to 5, for y 0x50 rows 4 to 8, so an empty row 5 stops the latter with D2 at 3
// and row 7 is not reached. At y 56 or above it there is no search. An empty cell sets jump state
// 1, and the wait and launch follow from that.
TEST(WalkerHandlers, GapSearchAndCellTest) {
    // x 0x80: the gap search's column (0x80 >> 3) - 2 = 14 walking right, (0x80 - 16) >> 3 = 14
    // walking left; the cell test's row for y 0x50 is 9, its column 14.
    const HandlerCase cases[] = {
        {"no higher than where the jump was decided",
         0x0BD80A,
         1,
         1,
         0x50,
         0,
         0,
         5,
         0,
         0x80,
         0x50,
         {},
         0,
         2,
         0x00800000,
         0,
         0,
         P122 >> 1,
         0,
         P122 >> 1,
         SAME,
         SAME},
        {"higher than decided: the search goes on",
         0x0BD80A,
         1,
         1,
         0x58,
         0,
         0,
         5,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x00800000,
         0,
         0,
         4,
         0,
         0x58,
         SAME,
         SAME},
        {"wall right: step back and turn",
         0x0BD80A,
         1,
         0,
         0,
         0,
         0x04,
         5,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x007E8000,
         1,
         1,
         5,
         0,
         SAME,
         SAME,
         SAME},
        {"wall left: step back and turn",
         0x0BD80A,
         1,
         0,
         0,
         1,
         0x08,
         5,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x00818000,
         0,
         1,
         5,
         0,
         SAME,
         SAME,
         SAME},
        {"the left wall walking right is no wall",
         0x0BD80A,
         1,
         0,
         0,
         0,
         0x08,
         5,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x00800000,
         0,
         0,
         4,
         0,
         SAME,
         SAME,
         SAME},
        {"delay counts down to -1 first",
         0x0BD80A,
         1,
         0,
         0,
         0,
         0,
         0,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x00800000,
         0,
         0,
         0xFFFF,
         0,
         SAME,
         SAME,
         SAME},
        {"y 56: no room to look up",
         0x0BD80A,
         1,
         0,
         0,
         0,
         0,
         0xFFFF,
         0,
         0x80,
         56,
         {},
         0,
         0,
         0x00800000,
         0,
         0,
         0xFFFF,
         0,
         SAME,
         SAME,
         SAME},
        {"y 57: rows 1-5, all filled", 0x0BD80A, 1, 0,          0, 0, 0,      0xFFFF, 0,    0x80, 57,
         {0 * 36 + 14, 6 * 36 + 14},   0,        0, 0x00800000, 0, 0, 0xFFFF, 0,      SAME, 14,   0xFFFF},
        {"y 57: the lowest row empty",
         0x0BD80A,
         1,
         0,
         0,
         0,
         0,
         0xFFFF,
         0,
         0x80,
         57,
         {5 * 36 + 14},
         0,
         1,
         0x00800000,
         0,
         0,
         0xFFFF,
         0,
         SAME,
         14,
         0},
        {"the highest empty row ends the search",
         0x0BD80A,
         1,
         0,
         0,
         1,
         0,
         0xFFFF,
         0,
         0x80,
         0x50,
         {5 * 36 + 14, 7 * 36 + 14},
         0,
         1,
         0x00800000,
         1,
         0,
         0xFFFF,
         0,
         SAME,
         14,
         3},
        // Left of x 16 the two directions' columns differ: walking right the index reaches the
        // last column of the row above, walking left far past the map.
        {"x 8 walking right", 0x0BD80A, 1, 0,          0, 0, 0,      0xFFFF, 0,    0x08,   0x50,
         {5 * 36 + 35},       0,        1, 0x00080000, 0, 0, 0xFFFF, 0,      SAME, 0xFFFF, 2},
        {"x 8 walking left", 0x0BD80A, 1, 0,      0, 1,    0,      0xFFFF, 0, 0x08, 0x50, {}, 0, 1,
         0x00080000,         1,        0, 0xFFFF, 0, SAME, 0x1FFF, 4},
        {"toggle off: the cell test",
         0x0BD80A,
         0,
         0,
         0,
         0,
         0,
         0xFFFF,
         0,
         0x80,
         0x50,
         {},
         7,
         0,
         0x00800000,
         0,
         0,
         0xFFFF,
         10,
         7,
         SAME,
         SAME},
        {"cell test entry ignores the toggle",
         0x0BD812,
         1,
         0,
         0,
         0,
         0,
         0xFFFF,
         0,
         0x80,
         0x50,
         {},
         7,
         0,
         0x00800000,
         0,
         0,
         0xFFFF,
         10,
         7,
         SAME,
         SAME},
        {"cell test on an empty cell",
         0x0BD812,
         1,
         0,
         0,
         1,
         0,
         0xFFFF,
         0,
         0x80,
         0x50,
         {},
         0,
         0,
         0x00800000,
         1,
         0,
         0xFFFF,
         0,
         0,
         SAME,
         SAME},
        {"cell test cooling down",
         0x0BD812,
         1,
         0,
         0,
         0,
         0,
         0xFFFF,
         3,
         0x80,
         0x50,
         {},
         7,
         0,
         0x00800000,
         0,
         0,
         0xFFFF,
         2,
         SAME,
         SAME,
         SAME},
        {"cell test at a wall turns without a step back",
         0x0BD812,
         1,
         0,
         0,
         1,
         0x08,
         0xFFFF,
         3,
         0x80,
         0x50,
         {},
         7,
         0,
         0x00800000,
         0,
         1,
         0xFFFF,
         3,
         SAME,
         SAME,
         SAME},
    };
    // Order matters in the gap branch. A pending gap jump is settled first: if the walker is no
    // higher than where it decided, state 2 asks for a sideways jump and the delay restarts at
    // half the period. Next comes the wall ahead, which steps back, turns and leaves the delay
    // alone. Then the delay counts down, 0 becoming 0xFFFF without a search in that call. Only a
    // delay that was already negative lets the map be read.
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The target's height plays no part here, because the handlers are called directly and not
        // through the height comparison.
        walker(m, c.x, c.y, 0x10);
        fill_map(m);
        for (uint32_t i : c.empty) m.ram8(GM_STAGE_MAP + i, 0);
        // Written after the empty cells, so the case's value wins if both name the same byte. For
        // x 0x80 and y 0x50 it is row 9, column 14, one row below the lowest row searched, so its
        // value cannot create a gap.
        map_cell(m, ((c.y >> 3) - 1) & 0xFFFF, (c.x >> 3) - 2, c.cell_value);
        Record(m, ENEMY)
            .b(WALK_GAP_TOGGLE, c.toggle)
            .b(WALK_JUMP_STATE, c.jump)
            .w(WALK_DECIDED_Y, c.decided_y)
            .b(WALK_DIRECTION, c.direction)
            .b(SPR_MISC, c.misc)
            .w(WALK_GAP_DELAY, c.gap_delay)
            .b(WALK_CELL_COOLDOWN, c.cooldown);
        distinct_registers(m);
        // The gap branch needs the speed for its step back from a wall: 0x80 minus 1.5 gives
        // 0x007E8000. The cell test turns at a wall without moving x.
        m.regs.d[5] = SPEED;
        ASSERT_EQ(m.call(c.entry == 0x0BD80A ? Zq_0BD80A : Zq_0BD812, c.entry), 0);
        EXPECT_TRUE(m.returned());
        // Results are words, so the upper half must still show the pattern. The walking-left case
        // at x 8 depends on that width: 8 - 16 is 0xFFF8 as a word, and shifted right by 3 it
        // becomes 0x1FFF, not a negative column.
        EXPECT_TRUE(m.reg(D0, c.d0 == SAME ? 0xD0D00000 : 0xD0D00000 | c.d0));
        EXPECT_TRUE(m.reg(D1, c.d1 == SAME ? 0xD0D01111 : 0xD0D00000 | c.d1));
        EXPECT_TRUE(m.reg(D2, c.d2 == SAME ? 0xD0D02222 : 0xD0D00000 | c.d2));
        EXPECT_TRUE(kept_except(m, {D0, D1, D2}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), c.jump_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_DIRECTION), c.direction_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_TURNS), c.turns_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_GAP_DELAY), c.gap_delay_after));
        // The cooldown guards the cell test. At 3 it drops to 2 and the map is not read; at 0 the
        // cell is read, and a filled one restarts the cooldown at 10 and raises the launch
        // request. An empty cell leaves it at 0, so the next call tests again. A turn at a wall
        // comes before all this and leaves the count alone.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_CELL_COOLDOWN), c.cooldown_after));
        // No case starts with a cooldown of 10 or 11, so finding 10 afterwards means that a filled
        // cell was met in this call, and the request flag must be set with it.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_LAUNCH_REQUEST), c.cooldown_after == 10 ? 1 : 0));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_X), 4},
                                    {field_addr(ENEMY, WALK_JUMP_STATE), 1},
                                    {field_addr(ENEMY, WALK_DIRECTION), 1},
                                    {field_addr(ENEMY, WALK_TURNS), 3},
                                    {field_addr(ENEMY, WALK_GAP_DELAY), 2},
                                    {m.entry.a[7] - 24, 24}}));
    }
}

TEST(WalkerHandlers, CellsOutsideTheMapAreReadAsTheyLie) {
    // Left of x 16 and above y 8 the index runs before stage_map; the reader reads the byte there.
    struct Case {
        const char* name;
        uint32_t x, y, address;
    };
    // The index is 36 * row + column with row (y >> 3) - 1 and column (x >> 3) - 2. x 8 gives
    // column -1, y 0 gives row -1 and y 0x100 gives row 31, so each address can be worked out by
    // hand.
    const Case cases[] = {{"column -1", 0x08, 0x50, GM_STAGE_MAP + 9 * 36 - 1},
                          {"row -1", 0x80, 0x00, GM_STAGE_MAP - 36 + 14},
                          {"row 31, past the end", 0x80, 0x100, GM_STAGE_MAP + 31 * 36 + 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both values are needed. Zero alone would also pass if another cleared byte were read,
        // while 0x5A can only come from the address under test.
        for (uint32_t v : {0u, 0x5Au}) {
            Machine m;
            walker(m, c.x, c.y, 0x10);
            m.ram8(c.address, v);
            distinct_registers(m);
            ASSERT_EQ(m.call(Zq_0BD812, 0x0BD812), 0);
            EXPECT_TRUE(m.reg(D0, 0xD0D00000 | v));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_LAUNCH_REQUEST), v ? 1 : 0));
            // The two bytes from the cooldown take in the launch request as well. The map byte is
            // not listed, so the test also shows that the cell is read and left as it was.
            EXPECT_TRUE(
                m.changed_only({{field_addr(ENEMY, WALK_CELL_COOLDOWN), 2}, {m.entry.a[7] - 24, 24}}));
        }
    }
}

// The _at form is told which address to start from. 0x0BD7DA is a real routine, the wall check,
// but not one of the handler's own entries, so it returns -1 and leaves the walker's record as it
// was.
TEST(WalkerHandlers, AnUnknownEntryBails) {
    Machine m;
    walker(m, 0x80, 0x50, 0x10);
    distinct_registers(m);
    EXPECT_EQ(
        m.call([](native_mem_t* fm, native_regs_t* r) { return Zq_0BD80A_at(fm, r, 0x0BD7DA); }, 0x0BD80A),
        -1);
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 4, 4}}));
}

// ---- One frame of walking -----------------------------------------------------------------------------

TEST(WalkerFrame, WalkDecideOrHop) {
    // Each row starts at x 0x80, y 0x50 and follows one frame from the height comparison to the
    // choice of the next frame routine. A jump state left over at the end switches SLOT to the
    // wait; a launch request starts the hop at once; otherwise the walker keeps WALK_FRAME.
    struct Case {
        const char* name;
        uint32_t target_y, toggle, turns, jump, cell_value, cooldown, direction;
        uint32_t slot; // the frame routine after it
        // D0 is compared as a whole long here. Where no cell is read it is the motion state used
        // to pick the handler, such as 2 for level; after a cell test it is the cell's value, 9.
        uint32_t jump_after, x_after, d0;
        bool hop;
    };
    const Case cases[] = {
        {"level: walk on", 0x50, 0, 5, 0, 0, 0, 0, WALK_FRAME, 0, 0x00818000, 2, false},
        {"level walking left", 0x50, 0, 5, 0, 0, 0, 1, WALK_FRAME, 0, 0x007E8000, 2, false},
        {"higher, gap found: the wait", 0x20, 1, 5, 0, 0, 0, 0, WALK_WAIT_FRAME, 1, 0x00818000, 0, false},
        {"higher, cell test on a filled cell: a hop", 0x20, 0, 5, 0, 9, 0, 0, 0, 0, 0x00818000, 9, true},
        {"lower, cell test on a filled cell walking left: a hop", 0x60, 1, 5, 0, 9, 0, 1, 0, 0, 0x007E8000, 9,
         true},
        {"lower, cooling down", 0x60, 1, 5, 0, 9, 4, 1, WALK_FRAME, 0, 0x007E8000, 1, false},
        {"thirty turns: jump straight up", 0x60, 1, 30, 0, 0, 4, 0, WALK_WAIT_FRAME, 3, 0x00818000, 1, false},
        {"level drops the thirty turns", 0x50, 1, 30, 0, 0, 4, 0, WALK_FRAME, 0, 0x00818000, 2, false},
        {"a pending gap jump waits again", 0x20, 0, 5, 1, 0, 4, 0, WALK_WAIT_FRAME, 1, 0x00818000, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walk_roms(m);
        walker(m, 0x80, 0x50, c.target_y);
        fill_map(m);
        // The rest of the map holds 1, so a D0 of 9 can only come from this cell. The gap in row 6
        // lies within rows 4 to 8 of the search and matters only when the target is higher and the
        // toggle is on.
        map_cell(m, 9, 14, c.cell_value);
        map_cell(m, 6, 14, 0); // a gap above
        Record(m, ENEMY)
            .b(SPR_STATUS, 0x1B)
            .b(WALK_GAP_TOGGLE, c.toggle)
            .b(WALK_TURNS, c.turns)
            .b(WALK_JUMP_STATE, c.jump)
            .b(WALK_CELL_COOLDOWN, c.cooldown)
            .b(WALK_DIRECTION, c.direction)
            .b(SPR_FACING, 0x40);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0BD71C, 0x0BD71C), 0);
        EXPECT_TRUE(m.returned());
        // The frame clears bits 0x18 of the status and keeps the others: 0x1B becomes 0x03. Those
        // are the bits that the wait sets, so walking again undoes them.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x03));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x_after));
        // Bit 0 follows the direction and the 0x40 set beforehand has to survive.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), 0x40 | c.direction));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), c.jump_after));
        EXPECT_TRUE(m.reg(A0, PLAYER));
        EXPECT_TRUE(m.reg(D5, SPEED));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(kept_except(m, {A0, D0, D1, D2, D5}));
        std::vector<ram_range_t> allowed = {{field_addr(ENEMY, SPR_STATUS), 2},
                                            {field_addr(ENEMY, SPR_X), 4},
                                            {SLOT, 4},
                                            {field_addr(ENEMY, WALK_TURN_COUNTDOWN), 2},
                                            {field_addr(ENEMY, WALK_JUMP_STATE), 1},
                                            {field_addr(ENEMY, WALK_TURNS), 4},
                                            {m.entry.a[7] - 96, 96}};
        // The height is noted when a jump is decided, because the gap branch later compares
        // against it to see whether the jump gained anything. Without a jump state the field must
        // not be written.
        if (c.jump_after != 0) {
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_DECIDED_Y), 0x50));
            allowed.push_back({field_addr(ENEMY, WALK_DECIDED_Y), 2});
        }
        if (c.hop) {
            // The hop of the cell test's request, in the walking direction, in the same frame.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x20));
            // The hop takes its speed from the second jump table, so -2.0 here tells it apart from
            // the -4.0 of a jump after a wait.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_VSPEED), HOP_SPEED));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_JUMP_HEIGHT), 0x50));
            // Direction 0 or 1 is turned into a signed byte: 1 for right, 0xFF, that is -1, for
            // left.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_JUMP_DIR), c.direction ? 0xFF : 1));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_STEER), c.direction ? 0xFF : 1));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), GM_BHV_JUMP));
            EXPECT_TRUE(m.ram32_is(SLOT, behaviour_routine(GM_BHV_JUMP)));
            // The request is used up within the frame, so it cannot launch a second time, while
            // the cooldown of 10 stays to hold off the next cell test.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_LAUNCH_REQUEST), 0));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_CELL_COOLDOWN), 10));
            allowed.push_back({field_addr(ENEMY, SPR_MISC), 1});
            allowed.push_back({field_addr(ENEMY, ACT_ANIM_SCRIPT), 12});
            allowed.push_back({field_addr(ENEMY, ACT_BEHAVIOUR), 4});
            allowed.push_back({field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), 2});
            allowed.push_back({field_addr(ENEMY, ACT_VSPEED), 4});
            allowed.push_back({field_addr(ENEMY, ACT_JUMP_HEIGHT), 2});
            allowed.push_back({field_addr(ENEMY, ACT_JUMP_DIR), 2});
            allowed.push_back({field_addr(ENEMY, ACT_CURVE_INDEX), 2});
        } else {
            // Without a hop the slot holds one of the walker's own two frame routines.
            EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(WalkerFrame, AnUnknownHandlerBails) {
    Machine m;
    walk_roms(m);
    walker(m, 0x80, 0x50, 0x50);
    // A level target gives motion state 2, so the third entry, 8 bytes in, is the one read. It is
    // pointed at the step routine, which exists but is not a handler, and the frame must return -1
    // instead of guessing.
    m.rom32(WALK_ROM_HANDLERS + 8, 0x0BD770);
    // A marker value, so that an early write of the next frame routine would show.
    m.ram32(SLOT, 0x12345678);
    distinct_registers(m);
    EXPECT_EQ(m.call(Zq_0BD71C, 0x0BD71C), -1);
    EXPECT_TRUE(m.ram32_is(SLOT, 0x12345678)); // the frame routine is not yet written
    EXPECT_TRUE(m.port_writes().empty());
}

// ---- The wait before a jump ---------------------------------------------------------------------------

TEST(WalkerWait, TwoFlipsThenTheJumpInThe34thCall) {
    // The count starts at 16 and runs out when it goes below zero, so one flip takes 17 calls. The
    // second flip comes at call 34, and the jump starts in that same call. The two flips cancel
    // out, leaving the flags at 0x84 again.
    Machine m;
    walk_roms(m);
    walker(m, 0x80, 0x50, 0x20);
    Record(m, ENEMY)
        .b(WALK_JUMP_STATE, WALK_JUMP_GAP_FOUND)
        .l(SLOT - ENEMY, WALK_WAIT_FRAME)
        .b(SPR_FLAGS, 0x84);
    std::vector<int> flips;
    uint32_t flags = 0x84;
    for (int call = 1; call <= 34; call++) {
        SCOPED_TRACE(call);
        // Run before each call because it also restores A6 and A4, and because the last call needs
        // a fresh pattern for its D0 check.
        distinct_registers(m);
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_0BDA2A, 0x0BDA2A), 0);
        EXPECT_TRUE(m.returned());
        // Compares with the flags of the call before, so the list records the calls in which the
        // sprite turned round, not how long it stayed that way.
        if (m.peek8(field_addr(ENEMY, SPR_FLAGS)) != flags) flips.push_back(call);
        flags = m.peek8(field_addr(ENEMY, SPR_FLAGS));
        if (call < 34) {
            EXPECT_TRUE(m.ram32_is(SLOT, WALK_WAIT_FRAME));
            // Both bits 0x18 are set while waiting. The launch clears them, which the check after
            // the loop relies on.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x18));
            EXPECT_TRUE(kept_except(m, {}));
        }
    }
    EXPECT_EQ(flips, (std::vector<int>{17, 34}));
    // The jump: straight up (direction 0) with the jump speed; the gap state stays for the check
    // on the next gap-branch call.
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x00));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_WAIT_STEPS), 0));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_WAIT_COUNT), 16));
    // State 1 has to outlive the jump: after landing, the gap branch compares the new height with
    // the decided one and either clears it or goes on to a sideways jump.
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), 1));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x20));
    EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_VSPEED), JUMP_SPEED));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_JUMP_DIR), 0));
    EXPECT_TRUE(m.ram32_is(SLOT, behaviour_routine(GM_BHV_JUMP)));
    EXPECT_TRUE(m.reg(D0, 0xD0D00000));
    EXPECT_TRUE(kept_except(m, {D0}));
}

// Count 0 with one flip already done is the state after call 33 of the full wait, so a single call
// makes the last flip and launches. That keeps the cases to the launch itself.
TEST(WalkerWait, TheJumpAtTheEndOfTheWait) {
    struct Case {
        const char* name;
        uint32_t jump, direction, request;
        uint32_t d0, speed, steer, jump_after;
    };
    // Jump states 1 and 3 go straight up whatever the direction; state 2 goes the way the walker
    // faces. State 1 is kept, the other two are cleared. D0 shows the direction of the first
    // launch: in the last row it is 0 although the hop that follows leaves the steering at 1.
    const Case cases[] = {
        {"gap found: straight up", 1, 0, 0, 0, JUMP_SPEED, 0, 1},
        {"sideways walking right", 2, 0, 0, 1, JUMP_SPEED, 1, 0},
        {"sideways walking left", 2, 1, 0, 0xFFFF, JUMP_SPEED, 0xFF, 0},
        {"thirty turns: straight up", 3, 1, 0, 0, JUMP_SPEED, 0, 0},
        // The hop overwrites the first launch's speed, height, steering and curve index.
        {"a pending hop request: two launches", 2, 1, 1, 0xFFFF, HOP_SPEED, 0xFF, 0},
        {"a pending hop after a jump up", 1, 0, 1, 0, HOP_SPEED, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walk_roms(m);
        walker(m, 0x80, 0x50, 0x20);
        Record(m, ENEMY)
            .b(WALK_JUMP_STATE, c.jump)
            .b(WALK_DIRECTION, c.direction)
            .b(WALK_LAUNCH_REQUEST, c.request)
            .b(WALK_WAIT_COUNT, 0)
            .b(WALK_WAIT_STEPS, 1)
            .w(ACT_CURVE_INDEX.off, 7)
            .l(SLOT - ENEMY, WALK_WAIT_FRAME);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0BDA2A, 0x0BDA2A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | c.d0));
        EXPECT_TRUE(kept_except(m, {D0}));
        // One flip turns 0x84 into 0x86, so bit 0x02 is the mirror bit. The walker's set-up reads
        // the same bit to choose its first direction.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), 0x86));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x00));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x20));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_VSPEED), c.speed));
        // The launch stores the y it started from, 0x50.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_JUMP_HEIGHT), 0x50));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_JUMP_DIR), c.steer));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_STEER), c.steer));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_CURVE_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), GM_BHV_JUMP));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_BEHAVIOUR), behaviour_routine(GM_BHV_JUMP)));
        EXPECT_TRUE(m.ram32_is(SLOT, behaviour_routine(GM_BHV_JUMP)));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_NUMBER), GM_BHV_JUMP));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_JUMP_STATE), c.jump_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_LAUNCH_REQUEST), 0));
        // The wait leaves its two counters ready for the next one: count 16 and no flips done.
        // Leaving the flip count at 1 would halve the next wait.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_WAIT_COUNT), 16));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, WALK_WAIT_STEPS), 0));
        EXPECT_TRUE(m.changed_only({{ENEMY, 3},
                                    {field_addr(ENEMY, ACT_ANIM_SCRIPT), 12},
                                    {field_addr(ENEMY, ACT_BEHAVIOUR), 4},
                                    {SLOT, 6},
                                    {field_addr(ENEMY, ACT_VSPEED), 4},
                                    {field_addr(ENEMY, ACT_JUMP_HEIGHT), 2},
                                    {field_addr(ENEMY, ACT_JUMP_DIR), 2},
                                    {field_addr(ENEMY, ACT_CURVE_INDEX), 2},
                                    {field_addr(ENEMY, WALK_JUMP_STATE), 1},
                                    {field_addr(ENEMY, WALK_WAIT_COUNT), 2},
                                    {field_addr(ENEMY, WALK_LAUNCH_REQUEST), 1},
                                    {m.entry.a[7] - 96, 96}}));
    }
}

// ---- Set-ups ------------------------------------------------------------------------------------------

void period_tables(Machine& m) {
    // The values name their table and index, 0x106 being entry 6 of the first table and 0x202
    // entry 2 of the second, so a wrong table or cursor shows in the result.
    for (uint32_t i = 0; i <= 20; i++) {
        m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * i, 0x100 + i);
        m.rom16(GM_ROM_PERIOD_TABLE_B + 2 * i, 0x200 + i);
    }
}

TEST(WalkerInit, StartValuesOrAnEmptySlot) {
    struct Case {
        const char* name;
        uint32_t variant, count, flags;
        int32_t rc;
    };
    // With variant 0 there is nothing to set up. At a count of 8 the record is freed by clearing
    // its first long and the call succeeds; at 7 it returns -1 and leaves the record and the
    // counters alone.
    const Case cases[] = {{"drawn mirrored: walks left first", 3, 0, 0x86, 0},
                          {"drawn plain: walks right first", 3, 0, 0x84, 0},
                          {"empty slot with a full count frees the record", 0, 8, 0x84, 0},
                          {"empty slot below the full count", 0, 7, 0x84, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walk_roms(m);
        period_tables(m);
        walker(m, 0x80, 0x50, 0x50);
        // The walker's own fields start as 0xEE, so a field that the set-up fails to write cannot
        // pass as a correct 0.
        for (uint32_t o = WALK_TURN_COUNTDOWN.off; o < ACT_PERIOD_B.off; o++) m.ram8(ENEMY + o, 0xEE);
        Record(m, ENEMY).b(SPR_FLAGS, c.flags).b(SPR_COLOUR, 9);
        m.ram8(GM_ENEMY_VARIANT + WALK_INIT_SLOT, c.variant);
        m.ram8(GM_ENEMY_VARIANT_COUNT, c.count);
        m.ram16(GM_ENEMY_DEPTH_COUNTER, 0x0010);
        m.ram8(GM_PERIOD_CURSOR_A, 6);
        m.ram8(GM_PERIOD_CURSOR_B, 2);
        distinct_registers(m);
        const int32_t rc = m.call(Zq_0BD5A8, 0x0BD5A8);
        ASSERT_EQ(rc, c.rc);
        if (rc < 0) {
            // A bail may leave traces on the stack but nowhere else, so the machine is as it was
            // before the call.
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.saved_below({D0, D1}));
        if (c.variant == 0) {
            EXPECT_TRUE(m.ram32_is(ENEMY, 0));
            EXPECT_TRUE(m.changed_only({{ENEMY, 4}, {m.entry.a[7] - 64, 64}}));
            continue;
        }
        const uint32_t p122 = 0x106;
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_KIND_BYTE), 3));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x7F81));
        // The depth comes out 0x100 above the counter's starting value of 0x10.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_DEPTH), 0x110));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_A), p122));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_B), 0x202));
        // The first countdown is four periods, 4 * 0x106 = 0x418, while later ones are a single
        // period as reloaded by the height comparison.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_TURN_COUNTDOWN), 4 * p122));
        for (uint32_t o = WALK_DECIDED_Y.off; o <= WALK_MOTION_STATE.off; o++) {
            SCOPED_TRACE(o);
            // The walker's state bytes start at 0 apart from three: one fixed 64, the wait count
            // of 16 that the first wait needs, and the direction taken from bit 1 of the flags.
            // Flags 0x86 give 1, walking left; 0x84 give 0.
            const uint32_t want = o == WALK_UNUSED.off       ? 64
                                  : o == WALK_WAIT_COUNT.off ? 16
                                  : o == WALK_DIRECTION.off  ? (c.flags >> 1) & 1
                                                             : 0;
            EXPECT_TRUE(m.ram8_is(ENEMY + o, want));
        }
        // Half a period, 0x106 >> 1 = 0x83, must pass before the first gap search, the same delay
        // the gap branch reloads after a jump that gained nothing.
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, WALK_GAP_DELAY), p122 >> 1));
        EXPECT_TRUE(m.ram8_is(ENEMY + 112, 0xEE)); // the fields past the walker's stay
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_FLAGS2), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), GM_BHV_WALK));
        EXPECT_TRUE(m.ram32_is(SLOT, behaviour_routine(GM_BHV_WALK)));
        EXPECT_TRUE(m.changed_only({{ENEMY, ACTOR_SIZE},
                                    {GM_ENEMY_DEPTH_COUNTER, 2},
                                    {GM_PERIOD_CURSOR_A, 2},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

TEST(OtherKindSetUp, FixedFieldsAndBehaviourFour) {
    Machine m;
    walk_roms(m);
    walker(m, 0x1234, 0x50, 0x50);
    // Each field starts with a value other than the expected one, so the checks below show that it
    // was overwritten. The facing byte goes from 0x01 to 0x80, which rules out merging the old
    // bits in.
    Record(m, ENEMY).b(SPR_FACING, 0x01).w(SPR_ATTR, 9).w(ACT_MOVE_KIND, 2);
    // These sixteen bytes belong to the actor kind and are filled so that written and untouched
    // words can be told apart.
    for (uint32_t o = 96; o < 112; o++) m.ram8(ENEMY + o, 0xEE);
    m.ram16(WALK_OTHER_DEPTH, 0x0155);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_0BC1DA, 0x0BC1DA), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(kept_except(m, {}));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), 0x80));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_TABLE_BYTE), 1));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x797A));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_MOVE_KIND), 6));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_ATTR), 0));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_DEPTH), 0x0155));
    EXPECT_TRUE(m.ram16_is(ENEMY + 96, 1));
    // The words at 98 and 100 are not given a start value, so they keep the fill. Code for this
    // kind cannot assume that they begin at 0.
    EXPECT_TRUE(m.ram16_is(ENEMY + 98, 0xEEEE));
    EXPECT_TRUE(m.ram16_is(ENEMY + 100, 0xEEEE));
    EXPECT_TRUE(m.ram16_is(ENEMY + 102, 0));
    EXPECT_TRUE(m.ram32_is(ENEMY + 104, 0));
    // The starting x is kept as a full 16.16 long, 0x1234 becoming 0x12340000.
    EXPECT_TRUE(m.ram32_is(ENEMY + 108, 0x12340000));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), 4));
    EXPECT_TRUE(m.ram32_is(SLOT, behaviour_routine(4)));
    // WALK_OTHER_DEPTH is not in the list, so the depth is copied from it without changing it.
    EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_FACING), 1},
                                {field_addr(ENEMY, SPR_TABLE_BYTE), 1},
                                {field_addr(ENEMY, SPR_ATTR), 4},
                                {field_addr(ENEMY, ACT_MOVE_KIND), 4},
                                {field_addr(ENEMY, ACT_ANIM_SCRIPT), 12},
                                {field_addr(ENEMY, ACT_BEHAVIOUR), 10},
                                {ENEMY + 96, 2},
                                {ENEMY + 102, 10},
                                {m.entry.a[7] - 48, 48}}));
}

// Through the rows of the native entry table, as the instruction hook calls them: each pops its
// own return address, so the wrapper adds nothing.
TEST(WalkerRoutines, TableRowsReturnToTheirCaller) {
    // Only the return value and the way back to the caller are checked here. D5 holds its pattern
    // value and not a real speed, so where the walker ends up means nothing in this test.
    for (uint32_t entry : {0x0BC1DAu, 0x0BD5A8u, 0x0BD71Cu, 0x0BD762u, 0x0BD770u, 0x0BD78Eu, 0x0BD7DAu,
                           0x0BD80Au, 0x0BD812u, 0x0BDA2Au, 0x0BDA94u}) {
        SCOPED_TRACE(hex(entry));
        Machine m;
        walk_roms(m);
        period_tables(m);
        walker(m, 0x80, 0x50, 0x50);
        // The walker's set-up needs a variant: with 0 and a count below 8 it would return -1 and
        // the loop would stop there.
        m.ram8(GM_ENEMY_VARIANT, 3);
        distinct_registers(m);
        ASSERT_EQ(m.call_wrapped(entry), 0);
        EXPECT_TRUE(m.returned());
    }
}

} // namespace
