// Enemy behaviour steps of the two groups of kinds and of the first kind's shooter: walking, the
// height relation and period, turn counting and turning rules, aiming, firing through the class
// methods, the fire timer and the shot it fires, and the requested jump.
#include "recompiled/enemies/gm_enemy_steps.h"
#include "enemy_steps_support.h"

using namespace esteps_fix;

namespace {

// Positions and speeds are 16.16 fixed point with the pixel in the high word: X0 is pixel 100 and
// SPEED is 1.5 pixels.
constexpr uint32_t X0 = 0x00640000, SPEED = 0x00018000;

// The four walking steps take the speed in D5 and the way from a direction byte in the enemy, 1
// for left and 0 for right. That byte sits at offset 98, 102 or 104 depending on the kind, so each
// case names its own offset. Bit 0 of the facing byte has to end up equal to the direction.
TEST(EnemySteps, WalkSteps) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, dir_at, dir, misc, aim;
        uint32_t facing_in, flags_in;
        uint32_t x, facing, flags, dir_after;
    };
    // The shooter moves first and reacts to a wall afterwards. Walking left with misc 0x08 it
    // still goes from 0x00640000 to 0x00628000, and then the direction becomes 0 and the facing
    // 0x80. Misc 0x04 is the wall on the right, and the wall behind it changes nothing. Group B
    // also mirrors the sprite, bit 1 of the flags: 0x84 becomes 0x86. The chaser cases set the bit
    // of the wall ahead and expect no turn.
    const Case cases[] = {
        {"shooter left", Zq_0BF030, 0x0BF030, 98, 1, 0x04, 0, 0x81, 0x84, X0 - SPEED, 0x81, 0x84, 1},
        {"shooter left wall turns right", Zq_0BF030, 0x0BF030, 98, 1, 0x08, 0, 0x81, 0x84, X0 - SPEED, 0x80,
         0x84, 0},
        {"shooter right wall turns left", Zq_0BF030, 0x0BF030, 98, 0, 0x04, 0, 0x80, 0x84, X0 + SPEED, 0x81,
         0x84, 1},
        {"shooter right, left wall ignored", Zq_0BF030, 0x0BF030, 98, 0, 0x08, 0, 0x80, 0x84, X0 + SPEED,
         0x80, 0x84, 0},
        {"group A left", Zq_0C238E, 0x0C238E, 104, 1, 0, 0, 0x80, 0x84, X0 - SPEED, 0x81, 0x84, 1},
        {"group A right", Zq_0C238E, 0x0C238E, 104, 0, 0, 0, 0x81, 0x84, X0 + SPEED, 0x80, 0x84, 0},
        {"group A aiming stands", Zq_0C238E, 0x0C238E, 104, 1, 0, 1, 0x80, 0x84, X0, 0x80, 0x84, 1},
        {"group B left mirrors", Zq_0C9EDE, 0x0C9EDE, 102, 1, 0, 0, 0x80, 0x84, X0 - SPEED, 0x81, 0x86, 1},
        {"group B right", Zq_0C9EDE, 0x0C9EDE, 102, 0, 0, 0, 0x81, 0x86, X0 + SPEED, 0x80, 0x84, 0},
        {"chaser left", Zq_0D6300, 0x0D6300, 104, 1, 0x08, 0, 0x80, 0x84, X0 - SPEED, 0x81, 0x84, 1},
        {"chaser right", Zq_0D6300, 0x0D6300, 104, 0, 0x04, 0, 0x81, 0x84, X0 + SPEED, 0x80, 0x84, 0},
    };
    for (const Case& c : cases) {
        // The unsigned subtraction wraps to 0xFFFE8000, which is -1.5 as a 68000 long word.
        for (uint32_t speed : {SPEED, 0u - SPEED}) {
            SCOPED_TRACE(std::string(c.name) + (speed == SPEED ? "" : ", negative speed"));
            Machine m;
            enemy_registers(m);
            m.regs.d[5] = speed;
            // Offset 109 is the aiming byte of group A, where a non-zero value must hold the enemy
            // in place with its facing untouched. The other kinds run with 0 there.
            Record(m, ENEMY)
                .b(SPR_FLAGS, c.flags_in)
                .b(SPR_MISC, c.misc)
                .b(SPR_FACING, c.facing_in)
                .l(SPR_X, X0)
                .b(c.dir_at, c.dir)
                .b(109, c.aim);
            // A result of 0 means the native routine ran to its end; -1 means it gave up and left
            // the work to the interpreter.
            ASSERT_EQ(m.call(c.fn, c.entry), 0);
            EXPECT_TRUE(m.returned());
            // A negative speed moves the other way; the facing follows the direction byte only.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), speed == SPEED ? c.x : X0 - (c.x - X0)));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), c.facing));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), c.flags));
            EXPECT_TRUE(m.ram8_is(ENEMY + c.dir_at, c.dir_after));
            // An empty list demands that D0-D7 and A0-A6 come back as they went in, D5 with the
            // speed included.
            EXPECT_TRUE(kept_all_but(m, {}));
            // The seven bytes from the facing byte have to take in the X long word, because no
            // other range is listed for it.
            EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_FLAGS), 1},
                                        {field_addr(ENEMY, SPR_FACING), 7},
                                        {ENEMY + c.dir_at, 1}}));
        }
    }
}

// The step subtracts the enemy's Y from the target's as a 16-bit word and stores the relation: 2
// when level, 1 when the target's Y is larger, 0 when it is smaller. The same call counts a period
// down. The fields are preset to 7, 3, 9 and 1 so that a cleared byte differs from one left alone.
TEST(EnemySteps, HeightRelationAndPeriod) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        esteps_group_t g;
        uint32_t own_y, target_y, count;
        uint32_t relation;
        bool cleared_turns, cleared_jump, reloaded;
    };
    // The sign is that of the 16-bit difference, not of an unsigned comparison: 0x0010 - 0xFFF0
    // gives 0x0020, so the target counts as lower, and the reverse gives 0xFFE0, so it counts as
    // higher. Level clears the turn count, and level or lower clears the jump state. A period that
    // runs out clears the jump state even when the target is higher. A count of 0x8000 just
    // becomes 0x7FFF, so it is 0 that triggers the reload.
    const Case cases[] = {
        {"A level", Zq_0C23B2, 0x0C23B2, ESTEPS_GROUP_A, 100, 100, 5, 2, true, true, false},
        {"A target lower", Zq_0C23B2, 0x0C23B2, ESTEPS_GROUP_A, 100, 101, 5, 1, false, true, false},
        {"A target higher", Zq_0C23B2, 0x0C23B2, ESTEPS_GROUP_A, 100, 99, 5, 0, false, false, false},
        {"A period out", Zq_0C23B2, 0x0C23B2, ESTEPS_GROUP_A, 100, 99, 0, 0, false, true, true},
        {"B level, period out", Zq_0C9F04, 0x0C9F04, ESTEPS_GROUP_B, 100, 100, 0, 2, true, true, true},
        {"B lower by a 16-bit difference", Zq_0C9F04, 0x0C9F04, ESTEPS_GROUP_B, 0xFFF0, 0x0010, 1, 1, false,
         true, false},
        {"B higher", Zq_0C9F04, 0x0C9F04, ESTEPS_GROUP_B, 0x0010, 0xFFF0, 0x8000, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        Record(m, ENEMY)
            .w(SPR_Y_INT, c.own_y)
            .w(ESTEPS_PERIOD_COUNT, c.count)
            .w(ACT_PERIOD_A, 0x0123)
            .b(c.g.turns, 7)
            .b(c.g.jump_state, 3)
            .b(c.g.relation, 9)
            .b(c.g.toggle, 1);
        // The target's Y is read through the target pointer that enemy_tables stored in the enemy,
        // so that call has to come before this step runs.
        m.ram16(field_addr(TARGET, SPR_Y_INT), c.target_y);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, TARGET));
        // Word operations leave the upper half of a data register alone, so the entry value's high
        // word must survive beside the new low word. D1 is touched only when the period is
        // reloaded through it.
        EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | ((c.target_y - c.own_y) & 0xFFFF)));
        EXPECT_TRUE(m.reg(D1, c.reloaded ? (m.entry.d[1] & 0xFFFF0000) | 0x0123 : m.entry.d[1]));
        EXPECT_TRUE(kept_all_but(m, {D0, D1, A0}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, c.g.relation), c.relation));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, c.g.turns), c.cleared_turns ? 0 : 7));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, c.g.jump_state), c.cleared_jump ? 0 : 3));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, c.g.toggle), c.reloaded ? 0 : 1));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ESTEPS_PERIOD_COUNT), c.reloaded ? 0x0123 : c.count - 1));
        // One window, offsets 96 to 113, serves both groups, whose fields lie at different places
        // inside it. The expectations above pin the single fields.
        EXPECT_TRUE(m.changed_only({{ENEMY + 96, 18}}));
    }
}

// The turn count is compared for equality: exactly 30 in state 0 moves to state 3 and clears the
// count, while 29 and 31 do nothing. A state other than 0 blocks it even at 30.
TEST(EnemySteps, TurnAroundAfterThirtyTurns) {
    struct Case {
        uint32_t state, turns;
        bool turns_round;
    };
    const Case cases[] = {{0, 30, true}, {0, 31, false}, {0, 29, false}, {1, 30, false}};
    struct Routine {
        native_routine_fn fn;
        uint32_t entry, state_at, turns_at;
    };
    // The three routines share one rule and differ in where the state and the turn count lie, 102
    // and 108 for the first, 100 and 106 for the other two.
    for (const Routine& rt : {Routine{Zq_0C2756, 0x0C2756, 102, 108}, Routine{Zq_0CA2D2, 0x0CA2D2, 100, 106},
                              Routine{Zq_0D9D9E, 0x0D9D9E, 100, 106}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(hex(rt.entry) + " state " + std::to_string(c.state) + " turns " +
                         std::to_string(c.turns));
            Machine m;
            enemy_registers(m);
            Record(m, ENEMY).b(rt.state_at, c.state).b(rt.turns_at, c.turns);
            ASSERT_EQ(m.call(rt.fn, rt.entry), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram8_is(ENEMY + rt.state_at, c.turns_round ? 3 : c.state));
            EXPECT_TRUE(m.ram8_is(ENEMY + rt.turns_at, c.turns_round ? 0 : c.turns));
            EXPECT_TRUE(kept_all_but(m, {}));
        }
    }
}

// Two cooperating steps are tested: Zq_0CA9D0 moves the counter byte at 100, down when byte 103 is
// set and up otherwise, and Zq_0CA8A2 decides when byte 103 flips.
TEST(EnemySteps, DirectionCounterAndTurningRules) {
    struct Count {
        uint32_t b, down, after;
    };
    // The counter is a plain byte that wraps at both ends: 0 counted down gives 0xFF, and 0xFF
    // counted up gives 0.
    for (const Count& c : {Count{0, 1, 0xFF}, Count{0xFF, 0, 0}, Count{5, 0, 6}}) {
        Machine m;
        enemy_registers(m);
        Record(m, ENEMY).b(100, c.b).b(103, c.down);
        ASSERT_EQ(m.call(Zq_0CA9D0, 0x0CA9D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(ENEMY + 100, c.after));
        EXPECT_TRUE(m.changed_only({{ENEMY + 100, 1}}));
    }

    struct Case {
        const char* name;
        uint32_t b, down, e, f, misc, stopped;
        uint32_t down_after, e_after, f_after, stopped_after;
    };
    // A flip needs the counter at 40 and a matching byte 104: 160 or 32 while going down, 96 or
    // 224 while going up. It toggles byte 103 and swaps bytes 104 and 105, so down with 160 and 40
    // becomes up with 40 and 160. A wall bit in the misc byte sets byte 106 instead, and from then
    // on the step does nothing.
    const Case cases[] = {
        {"down at 160 flips up", 40, 1, 160, 40, 0, 0, 0, 40, 160, 0},
        {"down at 32 flips up", 40, 1, 32, 40, 0, 0, 0, 40, 32, 0},
        {"down at 96 goes on", 40, 1, 96, 40, 0, 0, 1, 96, 40, 0},
        {"down, counter not at the mark", 41, 1, 160, 40, 0, 0, 1, 160, 40, 0},
        {"up at 96 flips down", 40, 0, 96, 40, 0, 0, 1, 40, 96, 0},
        {"up at 224 flips down", 40, 0, 224, 40, 0, 0, 1, 40, 224, 0},
        {"up at 160 goes on", 40, 0, 160, 40, 0, 0, 0, 160, 40, 0},
        {"a wall stops the turning", 41, 0, 224, 40, 0x08, 0, 0, 224, 40, 1},
        {"stopped: nothing", 40, 0, 96, 40, 0x04, 1, 0, 96, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        Record(m, ENEMY)
            .b(SPR_MISC, c.misc)
            .b(100, c.b)
            .b(103, c.down)
            .b(104, c.e)
            .b(105, c.f)
            .b(106, c.stopped);
        ASSERT_EQ(m.call(Zq_0CA8A2, 0x0CA8A2), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(ENEMY + 103, c.down_after));
        EXPECT_TRUE(m.ram8_is(ENEMY + 104, c.e_after));
        EXPECT_TRUE(m.ram8_is(ENEMY + 105, c.f_after));
        EXPECT_TRUE(m.ram8_is(ENEMY + 106, c.stopped_after));
        // The counter is loaded into the whole of D0, clearing its upper bits. Once byte 106 is
        // set the routine leaves before that load, so D0 keeps its entry value.
        EXPECT_TRUE(m.reg(D0, c.stopped ? m.entry.d[0] : c.b));
        EXPECT_TRUE(kept_all_but(m, {D0}));
        // The window covers bytes 103 to 106 and leaves out the counter at 100, since this step
        // reads the counter but must not move it.
        EXPECT_TRUE(m.changed_only({{ENEMY + 103, 4}}));
    }
}

// The aim test of both groups: its period, the reach on both axes and the animation's end.
struct AimCase {
    // dx and dy are the target's offsets from the enemy, which stands at 200, 100. dy is a 16-bit
    // word, so 0xFFC0 means -64. A status of 0x80 marks an animation that has ended.
    const char* name;
    uint32_t count, dy, dx, status;
    bool period_out, aims;
};
// The limits are tried on both sides. A vertical distance of 64 is in reach in either direction
// and 65 is not. On the same level the target must be more than 64 away sideways, so 64 fails and
// 65 aims, yet with dy at 64 even a dx of 0 aims.
const AimCase AIM_CASES[] = {
    {"period running", 3, 10, 10, 0, false, false},
    {"level and 64 away: no aim", 0, 0, 64, 0, true, false},
    {"level and 65 away", 0, 0, 65, 0, true, true},
    {"64 above, right there", 0, 64, 0, 0, true, true},
    {"65 above", 0, 65, 0, 0, true, false},
    {"64 below", 0, 0xFFC0, 100, 0, true, true},
    {"animation ended", 0, 10, 10, 0x80, true, false},
};

void aim_machine(Machine& m, const AimCase& c, uint32_t count_at) {
    enemy_registers(m);
    // The aiming steps take the target record in A0, the register in which the height steps leave
    // it. The enemy's own target field is not set up here.
    m.regs.a[0] = TARGET;
    Record(m, ENEMY)
        .b(SPR_STATUS, c.status)
        .w(SPR_X_INT, 200)
        .w(SPR_Y_INT, 100)
        .b(SPR_COLOUR, 152)
        .w(count_at, c.count)
        .w(ACT_PERIOD_B, 0x0101)
        .l(ACT_ANIM_CURSOR, 0x0A5000)
        .w(ACT_ANIM_DELAY, 7);
    // The mask wraps a negative dy: 100 + 0xFFC0 is 0x10024, stored as 36, which is 64 less than
    // the enemy's 100.
    Record(m, TARGET).w(SPR_X_INT, 200 + c.dx).w(SPR_Y_INT, (100 + c.dy) & 0xFFFF);
}

// With the period word at 257 the reload is 514 + 128 = 642, or 0x0282, the odd half being
// dropped. The reload happens as soon as the period is out, whether or not the enemy then aims.
TEST(EnemySteps, GroupBAiming) {
    for (const AimCase& c : AIM_CASES) {
        for (uint32_t colour : {152u, 153u}) {
            SCOPED_TRACE(std::string(c.name) + " colour " + std::to_string(colour));
            Machine m;
            aim_machine(m, c, 110);
            m.ram8(field_addr(ENEMY, SPR_COLOUR), colour);
            ASSERT_EQ(m.call(Zq_0CA1E0, 0x0CA1E0), 0);
            EXPECT_TRUE(m.returned());
            // 2P + P/2 of the period word 0x0101.
            EXPECT_TRUE(m.ram16_is(ENEMY + 110, c.period_out ? 0x0282 : c.count - 1));
            EXPECT_TRUE(m.ram8_is(ENEMY + 107, c.aims ? 1 : 0));
            // Aiming also sets the countdown to the shot at offset 115, which the firing step
            // Zq_0CA256 later counts down. Colour 152 gets half the wait of colour 153.
            EXPECT_TRUE(m.ram8_is(ENEMY + 115, c.aims ? (colour == 152 ? 13 : 26) : 0));
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), c.aims ? 0x0C9C5C : 0x0A5000));
            // A delay of 0 goes with the new script, replacing the 7 frames the old animation
            // still had to wait.
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_DELAY), c.aims ? 0 : 7));
            // The distances reach D0 and D1 only after the period has run out. D0 then holds the
            // absolute vertical distance, so 0xFFC0 comes back as 0x0040. They are loaded even
            // when the enemy ends up not aiming.
            if (c.period_out) {
                EXPECT_TRUE(
                    m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | (c.dy & 0x8000 ? (0x10000 - c.dy) : c.dy)));
                EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | c.dx));
            }
            EXPECT_TRUE(kept_all_but(m, {D0, D1}));
            // The second window runs from 107 to 115 and so takes in the aim byte, the period
            // count at 110 and the shot countdown at 115.
            EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_ANIM_CURSOR), 6}, {ENEMY + 107, 9}}));
        }
    }
    // Already aiming: nothing counts.
    Machine m;
    // This case would aim if it could, so the aim byte set on the next line is what must hold the
    // step back.
    aim_machine(m, AIM_CASES[2], 110);
    m.ram8(ENEMY + 107, 1);
    ASSERT_EQ(m.call(Zq_0CA1E0, 0x0CA1E0), 0);
    EXPECT_TRUE(m.changed_only({}));
}

TEST(EnemySteps, GroupAAimingFiresMethod30) {
    for (const AimCase& c : AIM_CASES) {
        SCOPED_TRACE(c.name);
        Machine m;
        aim_machine(m, c, 98);
        // A method's table entry is eight bytes, a parameter long word followed by the routine
        // address, hence the + 4. The step finds the routine through this entry and runs it
        // natively only if it recognises the address.
        m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * 30 + 4, 0x0C4000); // not the routine it knows
        const int32_t rc = m.call(Zq_0C269E, 0x0C269E);
        if (c.aims) {
            // The call of an unknown method routine is left to the interpreter.
            EXPECT_EQ(rc, -1);
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(m.returned());
        // Group A reloads the plain period word, where group B stretches it two and a half times.
        EXPECT_TRUE(m.ram16_is(ENEMY + 98, c.period_out ? 0x0101 : c.count - 1));
        EXPECT_TRUE(m.ram8_is(ENEMY + 109, 0));
        EXPECT_TRUE(kept_all_but(m, {D0, D1}));
        // Short of an aim the step writes nothing but its own count word. The animation and the
        // shot pool stay as they were.
        EXPECT_TRUE(m.changed_only({{ENEMY + 98, 2}}));
    }
    Machine m;
    aim_machine(m, AIM_CASES[2], 98);
    m.ram8(ENEMY + 109, 1);
    ASSERT_EQ(m.call(Zq_0C269E, 0x0C269E), 0);
    EXPECT_TRUE(m.changed_only({}));
}

// The shot record a fire through the class method sets up: record 42 of the shot pool, first in
// the pool search, every byte not listed left as it was.
constexpr uint32_t SHOT = GM_SHOT_POOL + 64 * 42;
constexpr uint8_t SHOT_FILL = 0x55; // free: bit 7 clear
// This goes into the first long word of the method's table entry and must turn up again at offset
// 52 of the shot.
constexpr uint32_t SHOT_PARAM = 0x0C9000;
// In fixed point this is 1.125 pixels. Each method adds its own amount, so method 30 gives 0x32000
// and method 21 gives 0x2A000.
constexpr uint32_t CLASS_SPEED = 0x12000;

// One expected field of the shot: its offset in the record, its length in bytes and its value,
// held big-endian in memory.
struct ShotField {
    uint32_t offset;
    int size;
    uint32_t value;
};

// The fire's own setting: the method's table entry, the class walking speed, the enemy's facing
// and colour, and a shot record of known bytes.
void shot_machine(Machine& m, uint32_t method, uint32_t routine, bool left, uint32_t colour) {
    m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * method, SHOT_PARAM);
    m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * method + 4, routine);
    m.rom32(GM_ROM_CLASS_SPEED_TABLE + 4 * CLASS, CLASS_SPEED);
    Record(m, ENEMY).w(ACT_CLASS, CLASS).b(SPR_FACING, left ? 1 : 0).b(SPR_COLOUR, colour);
    // The known fill lets shot_is tell a field the method cleared from one it never wrote.
    for (uint32_t b = 0; b < 64; b++) m.ram8(SHOT + b, SHOT_FILL);
}

// Every field the method sets, after the first animation step of a script that ends at once.
std::vector<ShotField> shot_fields(uint32_t tag, uint32_t script, std::initializer_list<ShotField> more) {
    // Offset 20 holds the method number, 48 the enemy that fired and 52 the parameter from the
    // method table.
    std::vector<ShotField> v = {{0, 1, 0x8C},    {1, 1, 0},      {2, 1, 0x80},
                                {3, 1, 0},       {4, 2, 0},      {SPR_COLOUR.off, 1, 0},
                                {15, 1, 0},      {16, 2, 0},     {18, 2, 0},
                                {20, 1, tag},    {22, 2, 0},     {24, 2, 0x2828},
                                {34, 1, 4},      {48, 4, ENEMY}, {52, 4, SHOT_PARAM},
                                {56, 4, script}, {60, 2, 0},     {62, 2, 0xFFFF}};
    // The case's own fields go in last because shot_is applies the list in order and a later entry
    // wins. That is how a shot facing left replaces flags 0x8C with 0x8E, the mirrored form.
    v.insert(v.end(), more);
    return v;
}

::testing::AssertionResult shot_is(const Machine& m, const std::vector<ShotField>& fields) {
    uint8_t want[64];
    for (uint8_t& b : want) b = SHOT_FILL;
    // Each value is laid down high byte first: for 0x00C80000 over four bytes the shifts are 24,
    // 16, 8 and 0, giving 00 C8 00 00.
    for (const ShotField& f : fields)
        for (int i = 0; i < f.size; i++)
            want[f.offset + static_cast<uint32_t>(i)] =
                static_cast<uint8_t>(f.value >> (8 * (f.size - 1 - i)));
    // The whole record is compared, so a byte missing from the list must still hold the fill 0x55.
    for (uint32_t i = 0; i < 64; i++)
        if (m.peek8(SHOT + i) != want[i])
            return ::testing::AssertionFailure()
                   << "shot +" << i << ": " << hex(m.peek8(SHOT + i)) << ", want " << hex(want[i]);
    return ::testing::AssertionSuccess();
}

// The class method call's block under the step's return address: its own return address into the
// step, the method number and the enemy; and the method's return into the call.
void expect_method_block(const Machine& m, uint32_t return_pc, uint32_t method) {
    // The offsets count down from A7 at entry. What the inner calls pushed stays in memory below
    // the stack pointer after they return, so it can still be read here. A change in the order or
    // size of the pushes moves these offsets.
    const uint32_t s = m.entry.a[7];
    EXPECT_TRUE(m.ram32_is(s - 20, return_pc));
    EXPECT_TRUE(m.ram16_is(s - 16, method));
    EXPECT_TRUE(m.ram32_is(s - 14, ENEMY));
    EXPECT_TRUE(m.ram32_is(s - 78, GM_CLASS_METHOD_RETURN));
}

TEST(EnemySteps, GroupAAimFiresShotMethod30) {
    struct Case {
        const char* name;
        bool left;
        uint32_t colour;
        std::vector<ShotField> shot;
    };
    // The speed is the class speed plus 0x20000, which is 0x32000, negated to 0xFFFCE000 when
    // facing left. The shot starts at the enemy's X of 200 and two pixels less than its Y, 98 or
    // 0x62.
    const Case cases[] = {
        {"alternative colour, facing right", false, 152,
         shot_fields(30, 0x0C30C0,
                     {{36, 2, 96},
                      {44, 4, CLASS_SPEED + 0x20000},
                      {SPR_X.off, 4, 0x00C80000},
                      {SPR_Y.off, 4, 0x00620000}})},
        {"facing left", true, 0x10,
         shot_fields(30, 0x0C30A8,
                     {{0, 1, 0x8E},
                      {3, 1, 1},
                      {36, 2, 96},
                      {44, 4, 0u - (CLASS_SPEED + 0x20000)},
                      {SPR_X.off, 4, 0x00C80000},
                      {SPR_Y.off, 4, 0x00620000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        aim_machine(m, AIM_CASES[2], 98);
        // This has to follow aim_machine, which sets colour 152; here the case's own colour and
        // facing take its place.
        shot_machine(m, 30, 0x0C451C, c.left, c.colour);
        ASSERT_EQ(m.call(Zq_0C269E, 0x0C269E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(ENEMY + 109, 1));
        EXPECT_TRUE(m.ram16_is(ENEMY + 98, 0x0101));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), 0x0C2028));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_DELAY), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0));
        EXPECT_TRUE(shot_is(m, c.shot));
        // The distances 0 and 65 are still in D0 and D1 after the shot has been fired, so the
        // method call in between must preserve the registers.
        EXPECT_TRUE(m.reg(D0, m.entry.d[0] & 0xFFFF0000));
        EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | 65));
        EXPECT_TRUE(kept_all_but(m, {D0, D1}));
        expect_method_block(m, 0x0C2722, 30);
        EXPECT_TRUE(m.port_writes().empty());
        // The last sound word is not in the list: method 30 makes no sound request, unlike method
        // 21.
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_ANIM_CURSOR), 6},
                                    {ENEMY + 98, 2},
                                    {ENEMY + 109, 1},
                                    {SHOT, 64},
                                    scratch(m)}));
    }
    // A full shot pool: the enemy is marked as having found no record, and the aim still starts.
    Machine m;
    aim_machine(m, AIM_CASES[2], 98);
    shot_machine(m, 30, 0x0C451C, false, 152);
    // Setting bit 7 marks a record as in use. The loop covers 44 records, from number 42 down to
    // the one just below GM_SHOT_POOL, whose negative offset relies on unsigned wrap-around.
    for (int i = -1; i < 43; i++) m.ram8(GM_SHOT_POOL + static_cast<uint32_t>(64 * i), 0x80);
    ASSERT_EQ(m.call(Zq_0C269E, 0x0C269E), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x20));
    EXPECT_TRUE(m.ram8_is(ENEMY + 109, 1));
    EXPECT_TRUE(kept_all_but(m, {D0, D1}));
    // The shot record is left out of the list on purpose: with no free record none may be written,
    // though the count, the aim byte and the animation change as for a real shot.
    EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_STATUS), 1},
                                {field_addr(ENEMY, ACT_ANIM_CURSOR), 6},
                                {ENEMY + 98, 2},
                                {ENEMY + 109, 1},
                                scratch(m)}));
}

// The firing step works only while the aim byte is set; otherwise even an ended animation and a
// count of 0 have no effect. The end of the animation clears the aim byte, but the countdown still
// takes its step in that call.
TEST(EnemySteps, GroupBFiring) {
    struct Case {
        const char* name;
        uint32_t aim, status, count;
        uint32_t aim_after, count_after;
        bool fires;
    };
    // The countdown is a byte. 0x80 minus 1 is 0x7F and fires nothing, whereas a count that stands
    // at 0 fires.
    const Case cases[] = {
        {"not aiming", 0, 0x80, 0, 0, 0, false},
        {"counting", 1, 0, 5, 1, 4, false},
        {"animation ended ends the aim, still counting", 1, 0x80, 5, 0, 4, false},
        {"-128 counts to 127 without a shot", 1, 0, 0x80, 1, 0x7F, false},
        {"0 fires", 1, 0, 0, 1, 0x7F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        Record(m, ENEMY).b(SPR_STATUS, c.status).b(107, c.aim).b(115, c.count);
        m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * 21 + 4, 0x0C7000);
        const int32_t rc = m.call(Zq_0CA256, 0x0CA256);
        // The two expected values of the firing case are not compared here, because the call stops
        // at the method. The next test, with a routine the step knows, checks them.
        if (c.fires) {
            EXPECT_EQ(rc, -1); // an unknown method routine
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(ENEMY + 107, c.aim_after));
        EXPECT_TRUE(m.ram8_is(ENEMY + 115, c.count_after));
        EXPECT_TRUE(kept_all_but(m, {}));
        EXPECT_TRUE(m.changed_only({{ENEMY + 107, 1}, {ENEMY + 115, 1}}));
    }
}

TEST(EnemySteps, GroupBFiringFiresShotMethod21) {
    struct Case {
        const char* name;
        bool left, sound_open;
        std::vector<ShotField> shot;
    };
    // The shot starts two pixels ahead of the enemy, at X 202 facing right and 198 facing left, on
    // the enemy's own Y. Its speed is 0x12000 + 0x18000 = 0x2A000, or 0xFFFD6000 to the left.
    const Case cases[] = {
        {"facing right, sound gate closed", false, false,
         shot_fields(21, 0x0C351C,
                     {{44, 4, CLASS_SPEED + 0x18000},
                      {SPR_X.off, 4, 0x00C80000 + 0x20000},
                      {SPR_Y.off, 4, 0x00640000}})},
        {"facing left, drawn mirrored, with its sound", true, true,
         shot_fields(21, 0x0C351C,
                     {{0, 1, 0x8E},
                      {44, 4, 0u - (CLASS_SPEED + 0x18000)},
                      {SPR_X.off, 4, 0x00C80000 - 0x20000},
                      {SPR_Y.off, 4, 0x00640000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        Record(m, ENEMY).b(107, 1).b(115, 0).l(SPR_X, 0x00C80000).l(SPR_Y, 0x00640000);
        shot_machine(m, 21, 0x0C7116, c.left, 0x10);
        // A non-zero byte here shuts the sound gate. The shot must come out the same either way.
        m.ram8(GM_DEMO_SOUND_OFF, c.sound_open ? 0 : 0xFF);
        ASSERT_EQ(m.call(Zq_0CA256, 0x0CA256), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(ENEMY + 107, 1));
        // After a shot the countdown is put at 127, so a further shot in the same aim is a long
        // way off.
        EXPECT_TRUE(m.ram8_is(ENEMY + 115, 0x7F));
        EXPECT_TRUE(shot_is(m, c.shot));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.sound_open ? 65 : 0));
        EXPECT_TRUE(kept_all_but(m, {}));
        expect_method_block(m, 0x0CA2A4, 21);
        // Even with the gate open the sound shows only as number 65 in GM_LAST_SOUND; the step
        // itself does no port write.
        EXPECT_TRUE(m.port_writes().empty());
        std::vector<ram_range_t> changed = {{ENEMY + 115, 1}, {SHOT, 64}, scratch(m)};
        if (c.sound_open) changed.push_back({GM_LAST_SOUND, 2});
        EXPECT_TRUE(m.changed_only(changed));
    }
    // A sound entry of an unknown type: the method's sound request bails, before any port write.
    Machine m;
    enemy_registers(m);
    Record(m, ENEMY).b(107, 1).b(115, 0);
    shot_machine(m, 21, 0x0C7116, false, 0x10);
    // The table is indexed by sound number with four bytes an entry, so entry 65 leads to the
    // record at 0x0E9F00, whose first byte 5 is the type. The limit of 200 is set well above 65.
    m.rom16(GM_ROM_SOUND_LIMIT, 200);
    m.ram32(GM_SOUND_TABLE_PTR, GM_ROM_SOUND_TABLE);
    m.rom32(GM_ROM_SOUND_TABLE + 4 * 65, 0x0E9F00);
    m.rom8(0x0E9F00, 5);
    EXPECT_EQ(m.call(Zq_0CA256, 0x0CA256), -1);
    EXPECT_TRUE(m.port_writes().empty());
}

// Before counting down, the shooter scans the first 64 shot records for live ones with hit box
// 0x2626. As soon as it finds more than the rank allows it returns, leaving the timer untouched.
// Otherwise the timer counts, and when it runs out the step starts the firing animation and leaves
// a request for the shot routine.
TEST(EnemySteps, ShooterFireTimer) {
    constexpr uint32_t RANK = 3;
    struct Case {
        const char* name;
        uint32_t limit;
        std::vector<uint32_t> live; // shot_pool indexes of live 0x2626 records
        uint32_t count;
        bool stops;
        uint32_t stop_index;
    };
    // With limit 1, record 2 brings the count to 1, which is allowed, and record 9 brings it to 2,
    // so the scan stops there with D0 = 2 and D1 = 63 - 9 = 54. With limit 0 the first match
    // already stops it.
    const std::vector<Case> cases = {
        {"limit 0 and one shot: no countdown", 0, {5}, 5, true, 5},
        {"limit 1 and two shots", 1, {2, 9}, 5, true, 9},
        {"limit 2 and two shots: counts down", 2, {2, 9}, 5, false, 0},
        {"no shots, timer runs out", 0, {}, 0, false, 0},
        {"record 64 is not scanned", 0, {64}, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        m.ram16(GM_RANK_LEVEL, RANK);
        // The limits are words indexed by rank, so rank 3 reads the one at 0x0BF0C8 + 6.
        m.rom16(0x0BF0C8 + 2 * RANK, c.limit);
        for (uint32_t i : c.live)
            Record(m, gm_object(GM_SHOT_FIRST + i)).b(SPR_FLAGS, 0x80).w(OBJ_HITBOX_WORD, 0x2626);
        // Neither a dead 0x2626 record nor a live one of another hit box counts.
        Record(m, gm_object(GM_SHOT_FIRST + 1)).b(SPR_FLAGS, 0x7F).w(OBJ_HITBOX_WORD, 0x2626);
        // Both decoys sit ahead of a record that should stop the scan: counted by mistake, one of
        // them would stop the limit 0 case before it reached record 5.
        Record(m, gm_object(GM_SHOT_FIRST + 3)).b(SPR_FLAGS, 0x80).w(OBJ_HITBOX_WORD, 0x2627);
        Record(m, ENEMY)
            .w(96, c.count)
            .w(ACT_PERIOD_B, 0x0010)
            .l(ACT_ANIM_CURSOR, 0x0A5000)
            .w(ACT_ANIM_DELAY, 7);
        ASSERT_EQ(m.call(Zq_0BF068, 0x0BF068), 0);
        EXPECT_TRUE(m.returned());
        if (c.stops) {
            EXPECT_TRUE(m.reg(D0, c.limit + 1));
            EXPECT_TRUE(m.reg(A1, gm_object(GM_SHOT_FIRST + c.stop_index)));
            EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | (63 - c.stop_index)));
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        const bool out = c.count == 0;
        uint32_t shots = 0;
        for (uint32_t i : c.live) shots += i < 64 ? 1 : 0;
        EXPECT_TRUE(m.reg(D0, shots));
        EXPECT_TRUE(m.reg(A1, 0x402F48));
        // The low word of D1 is the scan's loop counter, which ends at -1 after all 64 records.
        // When the timer runs out it is overwritten with four times the rank, part of the new
        // timer value.
        EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | (out ? 4 * RANK : 0xFFFF)));
        // With rank 3 and a period word of 0x10 the reload is 12 + 64 = 76 frames, so a higher
        // rank waits longer by four a level.
        EXPECT_TRUE(m.ram16_is(ENEMY + 96, out ? 4 * RANK + 4 * 0x10 : c.count - 1));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), out ? 0x0BEE80 : 0x0A5000));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_DELAY), out ? 0 : 7));
        // This is the request byte that the shot routine Zq_0BF108 tests and clears.
        EXPECT_TRUE(m.ram8_is(ENEMY + 99, out ? 1 : 0));
        EXPECT_TRUE(kept_all_but(m, {D0, D1, A1}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_ANIM_CURSOR), 6}, {ENEMY + 96, 4}}));
    }
}

// The shooter's shot method, compiled in: the record, its animation step and sound 68.
TEST(EnemySteps, ShooterShot) {
    constexpr uint32_t PARAM = 0x0C4F00;
    constexpr uint32_t SCRIPT = 0x0C3290;
    struct Case {
        const char* name;
        uint32_t request, status, routine, free_from;
        bool gate_open;
        int32_t rc;
    };
    // A shot needs both the request at offset 99 and an ended animation, status 0x80. The column
    // free_from is the number of leading records marked in use, and so also the index of the first
    // free one.
    const Case cases[] = {
        {"no request", 0, 0x80, 0x0C49C0, 0, true, 0},
        {"animation still running", 1, 0x00, 0x0C49C0, 0, true, 0},
        {"fires into the third record", 1, 0x80, 0x0C49C0, 2, true, 0},
        {"fires with the sound gate shut", 1, 0x80, 0x0C49C0, 0, false, 0},
        {"pool full", 1, 0x80, 0x0C49C0, GM_SHOT_COUNT, true, 0},
        {"another method routine bails", 1, 0x80, 0x0C49C2, 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        m.rom_longs(GM_ROM_CLASS_METHOD_TABLE + 8 * 31, {PARAM, c.routine});
        // One frame of the script: sprite 0x0123 shown with delay 5, both of which must appear in
        // the shot after its first animation step.
        m.rom_words(SCRIPT, {0x0123, 5, 0});
        m.ram8(GM_SOUND_MODE, 2); // the request itself refuses, so no ring write
        m.ram8(GM_DEMO_SOUND_OFF, c.gate_open ? 0 : 0xFF);
        for (uint32_t i = 0; i < c.free_from && i < GM_SHOT_COUNT; i++)
            m.ram8(gm_object(GM_SHOT_FIRST + i), 0x80);
        const uint32_t shot = gm_object(GM_SHOT_FIRST + c.free_from);
        // The record starts out with junk in fields that must end up 0, which proves that the
        // method clears them. Flags of 0x7F leave bit 7 clear, so the record still counts as free.
        // With a full pool there is no such record to prepare.
        if (c.free_from < GM_SHOT_COUNT)
            Record(m, shot).l(0, 0x0055AA11).b(SPR_TABLE_BYTE, 0x33).b(SPR_FLAGS, 0x7F);
        Record(m, ENEMY)
            .b(SPR_STATUS, c.status)
            .b(99, c.request)
            .b(ACT_KIND_BYTE, 0x21)
            .l(SPR_X, 0x00500000)
            .l(SPR_Y, 0x00308000);
        ASSERT_EQ(m.call(Zq_0BF108, 0x0BF108), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_all_but(m, {}));
        EXPECT_TRUE(m.port_writes().empty());
        const bool fires = c.request && c.status;
        if (!fires) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        // The request is used up even when the pool is full, so a shot that found no record is not
        // tried again on the next call.
        EXPECT_TRUE(m.ram8_is(ENEMY + 99, 0));
        // The number is recorded only when a shot was really set up and the gate is open; a full
        // pool stays silent.
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.gate_open && c.free_from < GM_SHOT_COUNT ? 68 : 0));
        if (c.free_from >= GM_SHOT_COUNT) {
            // Bit 0x20, the mark for no free record, is added to the 0x80 already there, so the
            // ended-animation bit is kept.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0xA0));
            EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_STATUS), 1}, {ENEMY + 99, 1}, scratch(m)}));
            continue;
        }
        // The animation step took the script's first frame.
        EXPECT_TRUE(m.ram8_is(field_addr(shot, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram8_is(field_addr(shot, SPR_MISC), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(shot, SPR_STATUS), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, SPR_SPRITE), 0x0123));
        EXPECT_TRUE(m.ram32_is(field_addr(shot, SPR_X), 0x00500000));
        // The shot starts 12 pixels further down than the enemy, 0x00308000 + 0x000C0000, with the
        // half pixel kept.
        EXPECT_TRUE(m.ram32_is(field_addr(shot, SPR_Y), 0x003C8000));
        // The shot's colour comes from the enemy's kind byte, set to 0x21 above, and not from the
        // enemy's colour.
        EXPECT_TRUE(m.ram8_is(field_addr(shot, SPR_COLOUR), 0x21));
        EXPECT_TRUE(m.ram8_is(field_addr(shot, SPR_TABLE_BYTE), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, SPR_ATTR), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, SPR_DEPTH), 0));
        EXPECT_TRUE(m.ram8_is(shot + 20, 31));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, OBJ_MOVE_KIND), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, OBJ_HITBOX), 0x2626));
        EXPECT_TRUE(m.ram8_is(shot + 34, 4));
        EXPECT_TRUE(m.ram32_is(shot + 44, 0x10000));
        EXPECT_TRUE(m.ram32_is(field_addr(shot, OBJ_PARENT), ENEMY));
        EXPECT_TRUE(m.ram32_is(shot + 52, PARAM));
        EXPECT_TRUE(m.ram32_is(field_addr(shot, OBJ_SCRIPT), SCRIPT));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, OBJ_FRAME_DELAY), 5));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.changed_only({{shot, 64}, {ENEMY + 99, 1}, {GM_LAST_SOUND, 2}, scratch(m)}));
    }
}

// A non-zero request byte starts a jump and is then cleared. Group A refuses while it is aiming
// and keeps the request; group B has no such check.
TEST(EnemySteps, RequestedJumps) {
    // This is -4.5 pixels in fixed point. Y grows downwards, so a negative speed lifts the enemy.
    constexpr uint32_t ARC = 0xFFFB8000;
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        esteps_group_t g;
        uint32_t request, aim, dir;
        bool jumps;
        uint32_t steer;
    };
    // The direction byte is turned into a signed steer: 0 gives 1, to the right, and a non-zero
    // value such as 1 or 2 gives 0xFF, which is -1, to the left.
    const Case cases[] = {
        {"A right", Zq_0C2728, 0x0C2728, ESTEPS_GROUP_A, 1, 0, 0, true, 1},
        {"A left", Zq_0C2728, 0x0C2728, ESTEPS_GROUP_A, 5, 0, 1, true, 0xFF},
        {"A aiming: no jump", Zq_0C2728, 0x0C2728, ESTEPS_GROUP_A, 1, 1, 0, false, 0},
        {"A no request", Zq_0C2728, 0x0C2728, ESTEPS_GROUP_A, 0, 0, 0, false, 0},
        {"B left", Zq_0CA2AA, 0x0CA2AA, ESTEPS_GROUP_B, 1, 0, 2, true, 0xFF},
        {"B right, aim byte ignored", Zq_0CA2AA, 0x0CA2AA, ESTEPS_GROUP_B, 1, 1, 0, true, 1},
        {"B no request", Zq_0CA2AA, 0x0CA2AA, ESTEPS_GROUP_B, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        // The jump speed is looked up by class, four bytes an entry, so class 2 reads the long
        // word at offset 8.
        m.rom32(GM_ROM_CLASS_JUMP_SPEED_B + 4 * CLASS, ARC);
        Record(m, ENEMY)
            .b(SPR_MISC, 0x01)
            .w(SPR_Y_INT, 0x0077)
            .b(c.g.jump_request, c.request)
            .b(c.g.aim, c.aim)
            .b(c.g.direction, c.dir);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_all_but(m, {}));
        if (!c.jumps) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        expect_jump(m, ARC, c.steer);
        // The jump flag 0x20 is combined with the misc byte, so the 0x01 set beforehand survives
        // and the result is 0x21.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x21));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, c.g.jump_request), 0));
        EXPECT_TRUE(
            m.changed_only(with(jump_bytes(), {{field_addr(ENEMY, c.g.jump_request), 1}, scratch(m)})));
    }
}

} // namespace
