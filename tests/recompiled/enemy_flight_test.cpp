// The circling flight of one enemy class: the set-ups that take the next speed and heading, the
// flight step with its turn, move and wall bounce, and the fall that ends in an effect.
#include "recompiled/enemies/gm_enemy_flight.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace recfix;

namespace {

// A7 is missing because a return pops the return address and so moves the stack pointer. The tests
// check the return separately through returned().
constexpr int ALL_BUT_A7[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};
constexpr uint32_t ENEMY = 0x404148 + 3 * 128;
constexpr uint32_t SLOT = 0x40A800; // the next-routine slot

// Gives the registers different recognisable values, such as 0xD0D03333 for D3, so that a routine
// which loses or swaps one cannot pass the register check by chance. A5 and A7 keep what the
// machine set up.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
    // The two inputs go in last because the loop above has just put pattern values into A4 and A6:
    // the routines find the record through A6 and the slot through A4.
    m.regs.a[6] = ENEMY;
    m.regs.a[4] = SLOT;
}

::testing::AssertionResult kept_except(const Machine& m, std::initializer_list<int> changed) {
    // Registers are checked one at a time, so the first failure returned concerns a single
    // register and those in the changed list can be passed over.
    for (int n : ALL_BUT_A7) {
        if (std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
        ::testing::AssertionResult k = m.kept({n});
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

// The velocity factor pair of direction d (x then y): velocity = factor x speed x 4.
void factors(Machine& m, uint32_t d, uint32_t fx, uint32_t fy) {
    // The table runs downwards: direction 0 has its pair at 0x0BE572, and direction 102 has it 816
    // bytes lower, at 0x0BE242. Within a pair the y long still follows the x long.
    m.rom32(0x0BE572 - 8 * d, fx);
    m.rom32(0x0BE572 - 8 * d + 4, fy);
}

// One call turns the heading by 2, moves along the turned heading, then handles the wall. Since
// factors are set up just for moved_along, the position check also pins that order: a move before
// the turn or after the bounce would look up another direction.
TEST(CirclingFlight, TurnMoveAndBounce) {
    struct Case {
        const char* name;
        uint8_t heading, up, misc;
        uint8_t moved_along, heading_after, up_after;
    };
    // Misc 0x04 stands for the right wall and 0x08 for the left. In the bouncing rows the low six
    // bits of the turned heading survive: the right wall puts them in 64-127 and turns up (200 has
    // low bits 8, giving 72), the left wall puts them in 0-63 and turns down (102 has 38, giving
    // 38).
    const Case cases[] = {
        {"turning up", 100, 1, 0x00, 102, 102, 1},
        {"turning down", 100, 0, 0x00, 98, 98, 0},
        {"down past 0 wraps", 0, 0, 0x00, 254, 254, 0},
        {"62 down at the right wall", 62, 0, 0x04, 60, 124, 1},
        {"198 up at the right wall", 198, 1, 0x04, 200, 72, 1},
        {"100 up at the left wall", 100, 1, 0x08, 102, 38, 0},
        {"140 down at the left wall", 142, 0, 0x08, 140, 12, 0},
        {"a right wall does not bounce 64-191", 100, 1, 0x04, 102, 102, 1},
        {"a left wall does not bounce 0-63", 30, 1, 0x08, 32, 32, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        Record(m, ENEMY)
            .b(SPR_MISC, c.misc)
            .l(SPR_X, 0x00500000)
            .l(SPR_Y, 0x00600000)
            .b(FLY_HEADING, c.heading)
            .b(FLY_TURN_UP, c.up)
            .w(FLY_SPEED, 3)
            .l(SLOT - ENEMY, 0);
        factors(m, c.moved_along, 0x100, 0xFFFFFF80);
        ASSERT_EQ(m.call(Zq_0C101A, 0x0C101A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A6}));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), c.misc | 0x80));
        // Twice the speed: 6 x 4 x the factors.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), 0x00500000 + 0x100 * 24));
        // The y factor 0xFFFFFF80 is -0x80 as a signed long, so y drops by 0xC00 to 0x005FF400. A
        // routine treating the factor as unsigned would fail here.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), 0x00600000 - 0x80 * 24));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, FLY_HEADING), c.heading_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, FLY_TURN_UP), c.up_after));
        // An ordinary step leaves the slot alone, so the same flight step stays in charge for the
        // next frame.
        EXPECT_TRUE(m.ram32_is(SLOT, 0));
        // The 8 bytes from SPR_X take in x and y, the 2 from FLY_HEADING take in the heading and
        // the turn flag. The 64 bytes under the entry stack pointer are scratch for saved
        // registers and calls.
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_MISC), 1},
                                    {field_addr(ENEMY, SPR_X), 8},
                                    {field_addr(ENEMY, FLY_HEADING), 2},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

// Heading 192 is reached from both sides, 190 + 2 and 194 - 2. The step then clears the move kind
// and status bit 6 and puts 0x0C10DE in the slot, the fall routine that CirclingFall calls.
TEST(CirclingFlight, Heading192EndsTheFlightWithoutAMove) {
    for (uint8_t up : {uint8_t(1), uint8_t(0)}) {
        Machine m;
        distinct_registers(m);
        Record(m, ENEMY)
            .b(SPR_STATUS, 0x42)
            .w(ACT_MOVE_KIND, 5)
            .l(SPR_X, 0x00500000)
            .b(FLY_HEADING, up ? 190 : 194)
            .b(FLY_TURN_UP, up)
            .w(FLY_SPEED, 3);
        // The factors for 192 are deliberately not zero: if the routine moved before noticing the
        // end, x would leave 0x00500000 and the check below would fail.
        factors(m, 192, 0x100, 0x100);
        ASSERT_EQ(m.call(Zq_0C101A, 0x0C101A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, FLY_HEADING), 192));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_MOVE_KIND), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x02));
        EXPECT_TRUE(m.ram32_is(SLOT, 0x0C10DE));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), 0x00500000));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, SPR_MISC), 2},
                                    {field_addr(ENEMY, ACT_MOVE_KIND), 2},
                                    {field_addr(ENEMY, FLY_HEADING), 1},
                                    {SLOT, 4},
                                    {m.entry.a[7] - 12, 12}}));
    }
}

// Status bit 1 decides the path. While it is clear the fall speed is added to y; once it is set
// the enemy is replaced by an effect at its place, with FLY_LAND_CODE as the code unless
// FLY_LAND_SELECT is 170.
TEST(CirclingFall, FallsThenLandsAsAnEffect) {
    struct Case {
        const char* name;
        uint8_t status;
        uint16_t select, code;
        bool pool_full;
        uint32_t effect_code;
    };
    const Case cases[] = {
        {"falling", 0x00, 0, 77, false, 0},
        {"landed: its own code", 0x02, 0, 77, false, 77},
        {"landed: 170 selected", 0x02, 170, 77, false, 170},
        {"landed with a full effect pool", 0x02, 0, 77, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        Record(m, ENEMY)
            .b(SPR_FLAGS, 0x84)
            .b(SPR_STATUS, c.status)
            .w(SPR_X_INT, 120)
            .w(SPR_Y_INT, 200)
            .l(FLY_FALL_SPEED, 0x1800)
            .w(FLY_LAND_SELECT, c.select)
            .w(FLY_LAND_CODE, c.code);
        // Bit 7 of an object's first byte marks it as taken, so setting it throughout the pool
        // leaves no free entry.
        if (c.pool_full)
            for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) m.ram8(GM_EFFECT_POOL + OBJECT_SIZE * i, 0x80);
        ASSERT_EQ(m.call(Zq_0C10DE, 0x0C10DE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A6}));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x80));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x1919));
        std::vector<ram_range_t> allowed = {
            {field_addr(ENEMY, SPR_MISC), 1}, {field_addr(ENEMY, ACT_HITBOX), 2}, {m.entry.a[7] - 64, 64}};
        if (c.status == 0) {
            EXPECT_TRUE(kept_except(m, {}));
            // 200 is 0xC8 in the whole-pixel word, and one step adds 0x1800 to the fraction below
            // it.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), 0x00C81800));
            allowed.push_back({field_addr(ENEMY, SPR_Y), 4});
        } else {
            EXPECT_TRUE(kept_except(m, {A3}));
            // The enemy is freed (0x84 loses bit 7) even when the pool is full, so a missing
            // effect does not keep it alive.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), 0x04));
            allowed.push_back({field_addr(ENEMY, SPR_FLAGS), 1});
            allowed.push_back({GM_EFFECT_COUNTER, 2});
            if (c.pool_full) {
                // A3 carries the result out and is therefore exempt from the kept registers: 0 for
                // a full pool, otherwise the effect's address, with the opposite carry state.
                EXPECT_TRUE(m.reg(A3, 0));
                EXPECT_TRUE(m.cc("C"));
            } else {
                EXPECT_TRUE(m.reg(A3, GM_EFFECT_POOL));
                EXPECT_TRUE(m.cc("c"));
                EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, OBJ_EFFECT_CODE), c.effect_code));
                EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_X_INT), 120));
                EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_Y_INT), 200));
                allowed.push_back({GM_EFFECT_POOL, OBJECT_SIZE});
            }
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// The three set-ups share the start of an animation, the move kind, the colour and the next
// routine. The flight also takes a speed and a heading from two lists, each with its own cursor in
// RAM.
TEST(CirclingSetUps, FlightHoverAndAnimation8) {
    // Animation n of the enemy's table is the script at 0x0A4000 + 16n.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, speed_cursor, heading_cursor;
        uint32_t slot, anim, move_kind, status_after, misc_after;
        uint32_t speed_entry, heading_entry; // 99: not read
    };
    // Cursors 15 and 17 still read the last entries and leave 16 and 18 behind. The wrap comes on
    // the following call, which reads entry 0 and leaves 1.
    const Case cases[] = {
        {"flight", Zq_0C0F16, 0x0C0F16, 3, 5, FLY_STEP, 6, 5, 0x04, 0x81, 3, 5},
        {"flight past both lists", Zq_0C0F16, 0x0C0F16, 16, 18, FLY_STEP, 6, 5, 0x04, 0x81, 0, 0},
        {"flight at the lists' last entries", Zq_0C0F16, 0x0C0F16, 15, 17, FLY_STEP, 6, 5, 0x04, 0x81, 15,
         17},
        {"hover", Zq_0C1280, 0x0C1280, 3, 5, 0x0C12DA, 6, 5, 0x44, 0x81, 99, 99},
        {"animation 8", Zq_0C135A, 0x0C135A, 3, 5, 0x0C1396, 8, 3, 0x04, 0x01, 99, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t n = 0; n < 16; n++) m.rom32(0x0A3F00 + 4 * n, 0x0A4000 + 0x10 * n);
        for (uint32_t i = 0; i < FLY_SPEED_COUNT; i++) m.rom16(FLY_SPEEDS + 2 * i, 0x10 + i);
        // The product is taken before the mask: entry 5 is 300 & 0xFF = 44, entry 17 is 252.
        // Differing values show which entry was read.
        for (uint32_t i = 0; i < FLY_HEADING_COUNT; i++) m.rom8(FLY_HEADINGS + i, 60 * i & 0xFF);
        m.rom_bytes(FLY_TURNS, {1, 0, 1, 0});
        m.ram16(FLY_SPEED_CURSOR, c.speed_cursor);
        m.ram16(FLY_HEADING_CURSOR, c.heading_cursor);
        distinct_registers(m);
        Record(m, ENEMY)
            .b(SPR_MISC, 0x01)
            .b(SPR_STATUS, 0x5C)
            .w(ACT_MOVE_KIND, 9)
            .l(ACT_ANIM_TABLE, 0x0A3F00)
            .l(SLOT - ENEMY, 0x01BA70);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_NUMBER), c.anim));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), 0x0A4000 + 0x10 * c.anim));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_MOVE_KIND), c.move_kind));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), c.misc_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_COLOUR), FLY_COLOUR));
        std::vector<ram_range_t> allowed = {{ENEMY, ACTOR_SIZE}, {SLOT, 4}, {m.entry.a[7] - 64, 64}};
        if (c.speed_entry != 99) {
            EXPECT_TRUE(m.saved_below({D0, D1, A0, A1, A6}));
            const uint32_t heading = 60 * c.heading_entry & 0xFF;
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, FLY_SPEED), 0x10 + c.speed_entry));
            // The speed also fixes the later fall speed: entry 3 gives 0x13, and 0x13 << 11 is
            // 0x9800.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, FLY_FALL_SPEED), (0x10 + c.speed_entry) << 11));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, FLY_HEADING), heading));
            // The turn flag goes by quarter of the circle: heading 44 lies in quarter 0 and turns
            // up, 252 lies in quarter 3 and turns down.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, FLY_TURN_UP), (heading / 64) % 2 == 0 ? 1 : 0));
            EXPECT_TRUE(m.ram16_is(FLY_SPEED_CURSOR, c.speed_entry + 1));
            EXPECT_TRUE(m.ram16_is(FLY_HEADING_CURSOR, c.heading_entry + 1));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), FLY_HITBOX));
            // The two cursors are neighbouring words. They are allowed to change for the flight
            // rows alone, so a hover that used up a list entry would fail.
            allowed.push_back({FLY_SPEED_CURSOR, 4});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

} // namespace
