// The hit-point bar: its parameters, the growth up to the hit points, the shrinking after damage and
// the sweep step.
#include "recompiled/enemy_shots/gm_enemy_shots.h"
#include "recompiled/bosses/gm_hp_bar.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t HALF_TILE = 0x1111, FULL_TILE = 0x2222;
constexpr uint32_t HALF_CELL = 0x04561111, FULL_CELL = 0x04562222;
constexpr uint32_t C0 = HP_BAR_FIRST_CELL;
constexpr uint32_t BAR_VARS = GM_BOSS_HIT_POINTS, BAR_VARS_LEN = 0x0F;
constexpr uint32_t ACTOR = 0x404148;

// One-cell tile maps (width and height bytes 0, then the tile word).
void maps(Machine& m) {
    m.rom_bytes(GM_ROM_HP_BAR_HALF_MAP, {0, 0, HALF_TILE >> 8, HALF_TILE & 0xFF});
    m.rom_bytes(GM_ROM_HP_BAR_FULL_MAP, {0, 0, FULL_TILE >> 8, FULL_TILE & 0xFF});
}

void bar(Machine& m, uint32_t hp, uint32_t count, uint32_t half, uint32_t cell, uint32_t timer = 0) {
    maps(m);
    m.ram16(GM_BOSS_HIT_POINTS, hp);
    m.ram8(GM_HP_BAR_COUNT, count);
    m.ram8(GM_HP_BAR_HALF, half);
    m.ram32(GM_HP_BAR_CELL, cell);
    m.ram8(GM_HP_BAR_TIMER, timer);
}

TEST(HpBar, ScaleLoad) {
    Machine m;
    m.ram8(GM_HP_BAR_SCALE, 3);
    m.rom_words(GM_ROM_HP_BAR_SCALE_WORDS, {0x1000, 0x1001, 0x1002, 0xBEEF});
    m.regs.d[0] = m.regs.d[4] = m.regs.d[5] = 0xAAAA5555;
    ASSERT_EQ(m.call(Zq_0D17B0, 0x0D17B0), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(D0, 3));
    EXPECT_TRUE(m.reg(D4, 0xAAAA0003));
    EXPECT_TRUE(m.reg(D5, 0xAAAABEEF));
    EXPECT_TRUE(m.changed_only({}));
}

TEST(HpBar, GrowthStep) {
    struct Case {
        const char* name;
        uint32_t hp, count, half, cell, timer, d4;
        uint32_t count_after, half_after, cell_after, timer_after, state_after;
        uint32_t drawn; // the cell long written at the entry cell, 0 for none
        uint32_t d0;
    };
    const Case cases[] = {
        {"countdown running", 40, 0, 0, C0, 3, 0, 0, 0, C0, 2, 0, 0, 0xD0D0D0D0},
        {"first half", 40, 0, 0, C0, 0, 0, 1, 1, C0, 8, 0, HALF_CELL, 0},
        {"full cell moves on", 40, 1, 1, C0, 0, 0, 2, 0, C0 + 4, 8, 0, FULL_CELL, 1},
        {"complete on a full cell goes back", 40, 40, 0, C0 + 80, 0, 0, 40, 0, C0 + 76, 8, 1, 0, 40},
        {"complete on a half stays", 39, 39, 1, C0 + 76, 0, 0, 39, 1, C0 + 76, 8, 1, 0, 39},
        {"scale 1: value 38 below 39 draws", 39, 19, 1, C0 + 36, 0, 1, 20, 0, C0 + 40, 8, 0, FULL_CELL, 38},
        {"scale 1: value 40 completes", 39, 20, 0, C0 + 40, 0, 1, 20, 0, C0 + 36, 8, 1, 0, 40},
        {"scale 16: every value 0", 1, 30, 0, C0, 0, 16, 31, 1, C0, 8, 0, HALF_CELL, 0},
        {"scale 64 shifts by 0", 2, 2, 0, C0, 0, 64, 2, 0, C0 - 4, 8, 1, 0, 2},
        {"scale 80 gives 0 again", 1, 2, 0, C0, 0, 80, 3, 1, C0, 8, 0, HALF_CELL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        bar(m, c.hp, c.count, c.half, c.cell, c.timer);
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.d[4] = 0x55550000 | c.d4;
        ASSERT_EQ(m.call(Zq_0D17D4, 0x0D17D4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, c.count_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, c.half_after));
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, c.cell_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_TIMER, c.timer_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_STATE, c.state_after));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.ram32_is(c.cell, c.drawn));
        if (c.drawn) {
            EXPECT_TRUE(m.reg(A0, c.cell));
            EXPECT_TRUE(m.reg(A1, c.drawn == HALF_CELL ? GM_ROM_HP_BAR_HALF_MAP : GM_ROM_HP_BAR_FULL_MAP));
        }
        EXPECT_TRUE(m.changed_only({{BAR_VARS, BAR_VARS_LEN}, {c.cell, 4}, {m.entry.a[7] - 64, 64}}));
    }
}

// Scale 0 and 40 hit points: 40 halves in 40 steps of 9 frames, the 41st step completes the bar
// with the pointer back on the twentieth cell.
TEST(HpBar, GrowthToFortyHitPoints) {
    Machine m;
    bar(m, 40, 0, 0, C0);
    int calls = 0;
    while (m.peek8(GM_HP_BAR_STATE) == 0 && calls < 1000) {
        m.regs.a[7] = STACK_TOP;
        m.regs.d[4] = 0;
        ASSERT_EQ(m.call(Zq_0D17D4, 0x0D17D4), 0);
        calls++;
    }
    EXPECT_EQ(calls, 1 + 40 * 9);
    EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, 40));
    EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, C0 + 19 * 4));
    for (uint32_t i = 0; i < 20; i++) EXPECT_TRUE(m.ram32_is(C0 + 4 * i, FULL_CELL));
    EXPECT_TRUE(m.ram32_is(C0 + 80, 0));
}

TEST(HpBar, Damage) {
    struct Case {
        const char* name;
        uint32_t hp, count, half, cell, d4;
        uint32_t count_after, half_after, cell_after, state_after;
        std::vector<std::pair<uint32_t, uint32_t>> cells; // cell longs after
    };
    const Case cases[] = {
        {"three halves at once",
         3,
         6,
         0,
         C0 + 8,
         0,
         3,
         1,
         C0 + 4,
         0,
         {{C0, FULL_CELL}, {C0 + 4, HALF_CELL}, {C0 + 8, 0}}},
        {"one half off a half cell", 4, 5, 1, C0 + 8, 0, 4, 0, C0 + 4, 0, {{C0 + 4, FULL_CELL}, {C0 + 8, 0}}},
        {"the last half empties the bar", 0, 1, 1, C0, 0, 0, 0, C0 - 4, 1, {{C0, 0}}},
        {"a count of 0 stops at once", 0, 0, 0, C0 - 4, 0, 0, 0, C0 - 4, 1, {}},
        {"no damage", 6, 6, 0, C0 + 8, 0, 6, 0, C0 + 8, 0, {{C0 + 8, FULL_CELL}}},
        {"scale 1: value 2 below 3 stops", 3, 2, 0, C0 + 4, 1, 2, 0, C0 + 4, 0, {{C0 + 4, FULL_CELL}}},
        {"scale 16 with hit points left stops",
         5,
         7,
         1,
         C0 + 12,
         16,
         7,
         1,
         C0 + 12,
         0,
         {{C0 + 12, HALF_CELL}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        bar(m, c.hp, c.count, c.half, c.cell);
        for (uint32_t i = 0; i < 4; i++) m.ram32(C0 + 4 * i, FULL_CELL);
        if (c.half) m.ram32(c.cell, HALF_CELL);
        m.ram8(GM_HP_BAR_SWEEP_STATE, 0);
        m.ram8(GM_HP_BAR_SWEEP_TIMER, 9);
        m.ram8(GM_HP_BAR_SWEEP_BUSY, 1);
        m.regs.d[4] = c.d4;
        ASSERT_EQ(m.call(Zq_0D1866, 0x0D1866), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, c.count_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, c.half_after));
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, c.cell_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_STATE, c.state_after));
        for (const auto& [at, v] : c.cells) EXPECT_TRUE(m.ram32_is(at, v));
        // Sweep state 0: the set-up ran.
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_STATE, 1));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_TIMER, 0));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_BUSY, 0));
        EXPECT_TRUE(m.reg(D0, 0));
        EXPECT_TRUE(m.changed_only({{BAR_VARS, BAR_VARS_LEN}, {C0 - 4, 24}, {m.entry.a[7] - 64, 64}}));
    }
}

TEST(HpBar, DamageBails) {
    struct Case {
        const char* name;
        uint32_t hp, d4, sweep_state;
    };
    const Case cases[] = {
        {"sweep state 2", 3, 0, 2},
        // Every bar value is 0 and never below 0 hit points: the loop is bounded.
        {"scale 16 and no hit points", 0, 16, 0},
        {"scale 63 and negative hit points", 0xFFFB, 63, 0},
        // 0xFFFF << 15 = -32768 is not below -32768 either, nor is any other count.
        {"scale 15 and the lowest hit points", 0x8000, 15, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        bar(m, c.hp, 6, 0, C0 + 8);
        m.ram8(GM_HP_BAR_SWEEP_STATE, c.sweep_state);
        m.regs.d[4] = c.d4;
        EXPECT_EQ(m.call(Zq_0D1866, 0x0D1866), -1);
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(HpBar, SmallSteps) {
    Machine m;
    m.ram8(GM_HP_BAR_HALF, 1);
    ASSERT_EQ(m.call(Zq_0D18D6, 0x0D18D6), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, 0));
    EXPECT_TRUE(m.changed_only({{GM_HP_BAR_HALF, 1}}));

    Machine s;
    s.ram8(GM_HP_BAR_SWEEP_TIMER, 5);
    s.ram8(GM_HP_BAR_SWEEP_BUSY, 1);
    ASSERT_EQ(s.call(Zq_0D1906, 0x0D1906), 0);
    EXPECT_TRUE(s.returned());
    EXPECT_TRUE(s.ram8_is(GM_HP_BAR_SWEEP_TIMER, 0));
    EXPECT_TRUE(s.ram8_is(GM_HP_BAR_SWEEP_BUSY, 0));
    EXPECT_TRUE(s.ram8_is(GM_HP_BAR_SWEEP_STATE, 1));
    EXPECT_TRUE(s.changed_only({{GM_HP_BAR_SWEEP_BUSY, 1}, {GM_HP_BAR_SWEEP_STATE, 2}}));
}

TEST(HpBar, Sweep) {
    struct Case {
        const char* name;
        uint32_t done, busy, timer;
        int32_t result;
        uint32_t busy_after, timer_after;
    };
    const Case cases[] = {
        {"object under way", 0, 1, 5, 0, 1, 5},
        {"object done, countdown running", 1, 1, 5, 0, 0, 4},
        {"countdown reaches 0", 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_BAR_SWEEP_DONE, c.done);
        m.ram8(GM_HP_BAR_SWEEP_BUSY, c.busy);
        m.ram8(GM_HP_BAR_SWEEP_TIMER, c.timer);
        for (int i = 0; i < 15; i++) m.regs.d[i % 8] = 0x11110000u * uint32_t(i + 1);
        m.regs.a[6] = ACTOR;
        ASSERT_EQ(m.call(Zq_0D1914, 0x0D1914), c.result);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_BUSY, c.busy_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_TIMER, c.timer_after));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.changed_only({{GM_HP_BAR_SWEEP_BUSY, 1}, {GM_HP_BAR_SWEEP_TIMER, 1}}));
    }
}

// The countdown runs out: a new object through method 45 of the actor, whose routine runs only
// when it is the bar-sweep object's; another routine in that row bails before the call is made.
TEST(HpBar, SweepMethodOtherRoutine) {
    Machine m;
    m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * HP_BAR_SWEEP_METHOD + 4, 0x0C5AB0);
    m.ram8(GM_HP_BAR_SWEEP_TIMER, 0);
    m.regs.a[6] = ACTOR;
    EXPECT_EQ(m.call(Zq_0D1914, 0x0D1914), -1);
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 20, 0)); // no method frame pushed
    EXPECT_TRUE(m.port_writes().empty());
}

constexpr uint32_t SWEEP_TABLE_LONG = 0x0D2000;
constexpr uint32_t SWEEP_RECORD = GM_SHOT_POOL + 64 * 42; // the first record the pool search looks at
constexpr uint8_t FREE_FILL = 0x55;                       // a free record's bytes before the call

void sweep_method(Machine& m) {
    m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * HP_BAR_SWEEP_METHOD, SWEEP_TABLE_LONG);
    m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * HP_BAR_SWEEP_METHOD + 4, 0x0C8DEA);
    m.ram8(GM_HP_BAR_SWEEP_TIMER, 0);
    m.ram8(GM_BAR_SWEEP_DONE, 7);
    for (int i = -1; i < 44; i++)
        for (uint32_t b = 0; b < 64; b++) m.ram8(GM_SHOT_POOL + static_cast<uint32_t>(64 * i) + b, FREE_FILL);
    for (int i = 0; i < 15; i++) m.regs.d[i % 8] = 0x11110000u * uint32_t(i + 1);
    m.regs.a[6] = ACTOR;
}

// The countdown runs out and the sweep object's method runs: record 42 becomes the sweep object at
// the bar's left end (its script ends at once, so the one animation step leaves status bit 7 set),
// or with the pool full the sweep counts as done. The bar's variables and every register are kept
// across the method.
TEST(HpBar, SweepMethodPlacesTheSweepObject) {
    struct Case {
        const char* name;
        bool pool_full;
        uint32_t done_after;
    };
    const Case cases[] = {
        {"record 42 free", false, 0},
        {"no record free", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sweep_method(m);
        if (c.pool_full)
            for (int i = -1; i < 44; i++) m.ram8(GM_SHOT_POOL + static_cast<uint32_t>(64 * i), 0x80);
        ASSERT_EQ(m.call(Zq_0D1914, 0x0D1914), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_TIMER, HP_BAR_SWEEP_RELOAD));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SWEEP_BUSY, 1));
        EXPECT_TRUE(m.ram8_is(GM_BAR_SWEEP_DONE, c.done_after));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // The method's frame as the method read it: +4 m, +6 y, +10 x, +14 the table long, +18
        // the actor; above it the call's saves, then the caller's block.
        const uint32_t f = m.entry.a[7] - 78;
        EXPECT_TRUE(m.ram32_is(f, GM_CLASS_METHOD_RETURN));
        EXPECT_TRUE(m.ram16_is(f + 4, HP_BAR_SWEEP_METHOD));
        EXPECT_TRUE(m.ram32_is(f + 6, 0));
        EXPECT_TRUE(m.ram32_is(f + 10, 0));
        EXPECT_TRUE(m.ram32_is(f + 14, SWEEP_TABLE_LONG));
        EXPECT_TRUE(m.ram32_is(f + 18, ACTOR));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 20, HP_BAR_SWEEP_RETURN));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 16, HP_BAR_SWEEP_METHOD));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 14, ACTOR));
        std::vector<ram_range_t> changed = {{GM_HP_BAR_SWEEP_BUSY, 1},
                                            {GM_BAR_SWEEP_DONE, 1},
                                            {GM_HP_BAR_SWEEP_TIMER, 1},
                                            {m.entry.a[7] - 256, 256}};
        if (c.pool_full) {
            EXPECT_TRUE(m.ram8_is(SWEEP_RECORD, 0x80));
            EXPECT_TRUE(m.ram8_is(field_addr(ACTOR, SPR_STATUS), 0x20)); // the actor found no record
            changed.push_back({field_addr(ACTOR, SPR_STATUS), 1});
        } else {
            // The whole record: the set-up fields, the sweep's own ones, every other byte as before.
            uint8_t want[64];
            for (uint8_t& b : want) b = FREE_FILL;
            const std::pair<uint32_t, std::vector<uint8_t>> fields[] = {
                {0, {0x8C, 0x80, 0xC0, 0x40, 0, 0}},      // flags, misc, status, facing, sprite
                {SPR_COLOUR.off, {220, 0, 0, 0, 0, 254}}, // colour, attr, depth
                {OBJ_KIND.off, {HP_BAR_SWEEP_METHOD, 0x55, 0, 0, 0x28, 0x28}}, // tag, move kind, hit box
                {SPR_X.off, {0x00, 0x28, 0, 0}},                        // x 40.0: not the frame's position
                {SPR_Y.off, {0x00, 0x20, 0, 0}},                        // y 32.0
                {OBJ_CONTACT_BITS.off, {4, 0}},                         // kind, +35
                {SHOTS_STEP.off, {1, 1}},                               // +37, +38
                {48, {0x00, 0x40, 0x41, 0x48, 0x00, 0x0D, 0x20, 0x00}}, // parent, table long
                {56, {0x00, 0x0C, 0x8E, 0xD4, 0, 0, 0xFF, 0xFF}},       // script, delay, index
            };
            for (const auto& [at, bytes] : fields)
                for (size_t k = 0; k < bytes.size(); k++) want[at + k] = bytes[k];
            for (uint32_t k = 0; k < 64; k++)
                EXPECT_TRUE(m.ram8_is(SWEEP_RECORD + k, want[k])) << "record +" << k;
            changed.push_back({SWEEP_RECORD, 64});
        }
        EXPECT_TRUE(m.changed_only(changed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

} // namespace
