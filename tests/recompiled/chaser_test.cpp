// The chaser kind's steps: its walking speed, the level test, the jump strength by wall bumps or
// by the cells above it, the jump start and the proximity test.
#include "recompiled/enemies/gm_chaser.h"
#include "enemy_steps_support.h"

using namespace esteps_fix;

namespace {

// The class is a signed word that indexes a table of longs, 4 bytes a class: class 2 reads at +8
// and 0xFFFF at -4. The three routines read the same table, and the one at 0x0D9DD0 returns twice
// the value.
TEST(Chaser, WalkingSpeedsByClass) {
    struct Routine {
        native_routine_fn fn;
        uint32_t entry;
        bool doubled;
    };
    for (const Routine& rt : {Routine{Zq_0D62F2, 0x0D62F2, false}, Routine{Zq_0D9A14, 0x0D9A14, false},
                              Routine{Zq_0D9DD0, 0x0D9DD0, true}}) {
        // Class -1 reads the long just before the table.
        for (uint32_t cls : {2u, 0xFFFFu}) {
            SCOPED_TRACE(hex(rt.entry) + " class " + hex(cls));
            Machine m;
            enemy_registers(m);
            m.rom32(GM_ROM_CLASS_SPEED_TABLE + 8, 0x00018000);
            m.rom32(GM_ROM_CLASS_SPEED_TABLE - 4, 0xFFFF4000);
            m.ram16(field_addr(ENEMY, ACT_CLASS), cls);
            ASSERT_EQ(m.call(rt.fn, rt.entry), 0);
            EXPECT_TRUE(m.returned());
            const uint32_t s = cls == 2 ? 0x00018000 : 0xFFFF4000;
            // The doubling is done in 32 bits and may wrap: 0x00018000 becomes 0x00030000 and the
            // negative 0xFFFF4000 becomes 0xFFFE8000, which is still its exact double.
            EXPECT_TRUE(m.reg(D5, rt.doubled ? s * 2 : s));
            EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | cls));
            EXPECT_TRUE(kept_all_but(m, {D0, D5}));
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

// Level means equal y words, with no tolerance: one line off either way clears all three bytes.
// The flags start at 1 and the level byte at 7, so a missed clear or a missed store shows up.
TEST(Chaser, LevelTest) {
    for (uint32_t target_y : {100u, 101u, 99u}) {
        SCOPED_TRACE(target_y);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        Record(m, ENEMY).w(SPR_Y_INT, 100).b(CHASER_FLAG_A, 1).b(CHASER_FLAG_B, 1).b(CHASER_LEVEL, 7);
        m.ram16(field_addr(TARGET, SPR_Y_INT), target_y);
        ASSERT_EQ(m.call(Zq_0D631E, 0x0D631E), 0);
        EXPECT_TRUE(m.returned());
        const bool level = target_y == 100;
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_LEVEL), level ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_FLAG_A), level ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_FLAG_B), level ? 1 : 0));
        EXPECT_TRUE(m.reg(A0, TARGET));
        EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | ((target_y - 100) & 0xFFFF)));
        EXPECT_TRUE(kept_all_but(m, {D0, A0}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, CHASER_FLAG_A), 1},
                                    {field_addr(ENEMY, CHASER_FLAG_B), 1},
                                    {field_addr(ENEMY, CHASER_LEVEL), 1}}));
    }
}

// Y grows downward, so a target at 140 is lower than an enemy at 100. Bit 0x04 or 0x08 of SPR_MISC
// adds one to the bump counter, both together still one, and the result, limited to 0..2, indexes
// the strength bytes.
TEST(Chaser, JumpStrengthTowardALowerOrLevelTarget) {
    struct Case {
        const char* name;
        uint32_t own_y, target_y, bumps, misc;
        // A d0 of 0xFFFF is a marker for the level path, where D0 holds the target's y word under
        // the caller's upper word. On the lower path D0 is the bump count as a full long.
        uint32_t bumps_after, d0, strength;
    };
    // The strength bytes by bump count are 0x10, 0x11, 0x12.
    const Case cases[] = {
        {"lower, no bump", 100, 140, 0, 0, 0, 0, 0x10},
        {"lower, a bump counts", 100, 140, 0, 0x04, 1, 1, 0x11},
        {"lower, third bump is kept at 2", 100, 140, 2, 0x08, 2, 2, 0x12},
        {"lower, bump counter wraps to 0", 100, 140, 255, 0x0C, 0, 0, 0x10},
        {"lower, a counter above 2 is cut", 100, 140, 7, 0, 2, 2, 0x12},
        {"lower by an unsigned comparison", 0x0010, 0xFFF0, 1, 0, 1, 1, 0x11},
        {"level: the middle strength", 100, 100, 2, 0x04, 0, 0xFFFF, 1},
    };
    // The byte counter is incremented before it is cut: 2 + 1 = 3 is stored as 2, while 255 + 1
    // wraps to 0 and stays 0. Y 0xFFF0 counts as lower than 0x0010, though as a signed word it
    // would be -16 and higher. A level target resets the count even when a bump bit is set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        m.rom_bytes(GM_CHASER_ROM_LOWER_STRENGTH, {0x10, 0x11, 0x12});
        Record(m, ENEMY)
            .b(SPR_MISC, c.misc)
            .w(SPR_Y_INT, c.own_y)
            .b(CHASER_BUMPS, c.bumps)
            .b(CHASER_STRENGTH, 9);
        m.ram16(field_addr(TARGET, SPR_Y_INT), c.target_y);
        ASSERT_EQ(m.call(Zq_0D69E6, 0x0D69E6), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_BUMPS), c.bumps_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_STRENGTH), c.strength));
        EXPECT_TRUE(m.reg(A0, TARGET));
        if (c.d0 == 0xFFFF)
            EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | c.target_y)); // the target's y word
        else
            EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(kept_all_but(m, {D0, A0}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, CHASER_BUMPS), 2}}));
    }
}

TEST(Chaser, JumpStrengthTowardAHigherTargetProbesTheCellsAbove) {
    // x 100 gives column 10; y 120 gives rows 13, 12, 11, 10 and 9, lowest first.
    struct Case {
        const char* name;
        int empty_row; // -1: all five filled
        // D1 counts down from 4 and D2 grows by 8 a cell. An empty row 11 is the third cell, so D1
        // is 2 and D2 is 16; with five filled cells D1 runs out at 0xFFFF and D2 stands at 40.
        uint32_t strength, d1, d2;
    };
    const Case cases[] = {
        {"all five filled", -1, 1, 0x0000FFFF, 40},
        {"the first is empty", 13, 0, 4, 0},
        {"the third is empty", 11, 0, 2, 16},
        {"the fifth is empty", 9, 0, 0, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        // Each filled cell holds a different value, 0x39 for row 9 up to 0x3D for row 13, so D0
        // tells which cell was read last.
        for (uint32_t row = 9; row <= 13; row++)
            m.ram8(esteps_cell_address(10, row), static_cast<int>(row) == c.empty_row ? 0 : 0x30 + row);
        m.ram8(esteps_cell_address(10, 8), 0); // the sixth cell up is never read
        Record(m, ENEMY).w(SPR_X_INT, 100).w(SPR_Y_INT, 120).b(CHASER_BUMPS, 2).b(CHASER_STRENGTH, 9);
        // 60 is above the enemy's 120, which selects the probing path; the bump count of 2 is
        // reset there and the strength comes from the cells alone.
        m.ram16(field_addr(TARGET, SPR_Y_INT), 60);
        ASSERT_EQ(m.call(Zq_0D69E6, 0x0D69E6), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_BUMPS), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_STRENGTH), c.strength));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(D2, c.d2));
        // The last cell read, zero-extended into D0's low word.
        const uint32_t last = c.empty_row < 0 ? 0x39 : 0;
        EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | last));
        EXPECT_TRUE(kept_all_but(m, {D0, D1, D2, A0}));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, CHASER_BUMPS), 2}, scratch(m)}));
    }
}

TEST(Chaser, JumpStart) {
    struct Case {
        const char* name;
        uint32_t cls, height_index, strength, speed;
        uint32_t steer, d0;
    };
    // The height index picks a word of the steering table, whose low byte is the steering: index 3
    // gives 0x00FF and index 0 gives 0x0101, so 0x01. The strength picks a long of the speed
    // table, 2 giving 0xFFFF0000. A negative class halves that to 0xFFFF8000; a shift that lost
    // the sign would give 0x7FFF8000.
    const Case cases[] = {
        {"steering 0xFF", 2, 3, 2, 0xFFFF0000, 0xFF, 0x00FF},
        {"negative class halves, sign kept", 0xFFFE, 3, 2, 0xFFFF8000, 0xFF, 0x00FF},
        {"steering 1", 2, 0, 0, 0xFFFC0000, 0x01, 0x0101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        m.rom_words(GM_CHASER_ROM_STEERING, {0x0101, 0, 0, 0x00FF});
        m.rom_longs(GM_CHASER_ROM_JUMP_SPEED, {0xFFFC0000, 0, 0xFFFF0000});
        Record(m, ENEMY)
            .w(ACT_CLASS, c.cls)
            .b(SPR_MISC, 0x04)
            .w(SPR_Y_INT, 0x0070)
            .b(CHASER_HEIGHT_INDEX, c.height_index)
            .b(CHASER_STRENGTH, c.strength);
        ASSERT_EQ(m.call(Zq_0D6A88, 0x0D6A88), 0);
        EXPECT_TRUE(m.returned());
        expect_jump(m, c.speed, c.steer);
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x24));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(D1, c.speed));
        EXPECT_TRUE(kept_all_but(m, {D0, D1}));
        EXPECT_TRUE(m.changed_only(with(jump_bytes(), {scratch(m)})));
    }
}

// The box reaches 80 on both axes and includes its edge; 81 on one axis is already too far. D0's
// low word ends as the distance without its sign, in the far cases that of the axis that failed.
TEST(Chaser, ProximityTest) {
    struct Case {
        int32_t dx, dy;
        bool close;
        uint32_t d0;
    };
    const Case cases[] = {{80, 80, true, 80}, {-80, -80, true, 80}, {81, 0, false, 81},
                          {0, 81, false, 81}, {-81, 0, false, 81},  {0, 0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        Machine m;
        enemy_registers(m);
        enemy_tables(m);
        Record(m, ENEMY).w(SPR_X_INT, 160).w(SPR_Y_INT, 120);
        Record(m, TARGET)
            .w(SPR_X_INT, static_cast<uint32_t>(160 + c.dx))
            .w(SPR_Y_INT, static_cast<uint32_t>(120 + c.dy));
        ASSERT_EQ(m.call(Zq_0D6B1E, 0x0D6B1E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, TARGET));
        EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | c.d0));
        EXPECT_TRUE(kept_all_but(m, {D0, A0}));
        // A far target must leave memory untouched. A near one starts the attack: the motion byte,
        // the behaviour number and the matching frame routine are set together.
        if (!c.close) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, CHASER_MOTION), 1));
        EXPECT_TRUE(
            m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), behaviour_routine(CHASER_ATTACK_BEHAVIOUR)));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), CHASER_ATTACK_BEHAVIOUR));
        EXPECT_TRUE(
            m.changed_only(with(behaviour_bytes(), {{field_addr(ENEMY, CHASER_MOTION), 1}, scratch(m)})));
    }
}

} // namespace
