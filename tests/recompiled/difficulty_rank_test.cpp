// The difficulty rank: its counter, the round-start base values and the rank update by survived
// rounds or play time, with the parameter bytes it refreshes.
#include "recompiled/rounds_screens/gm_rank.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Runs the native difficulty-rank routines on a fresh simulated machine and checks RAM, registers
// and the exact set of changed bytes. The tests follow the rank's inputs: first the counter, then
// the round start that turns counter and difficulty into a level and timer, then the update that
// moves both. The update takes one of two paths by the level it starts from: survived rounds up to
// 15, play time from 16 on. Each case seeds the ROM tables and RAM before the call, because the
// expected values are computed from those seeds.
TEST(RankCounter, SetClearAndCountUpToThirtyOne) {
    struct Case {
        native_routine_fn fn;
        uint32_t entry, before, after;
    };
    // The last row is the edge of the limit: 0x7FFF becomes 0x8000 and not 31, which fits a signed
    // comparison made after the add, where the sum counts as negative.
    const Case cases[] = {{Zq_0B2B3E, 0x0B2B3E, 3, 16},  {Zq_0B2B46, 0x0B2B46, 9, 0},
                          {Zq_0B2B4C, 0x0B2B4C, 5, 6},   {Zq_0B2B4C, 0x0B2B4C, 30, 31},
                          {Zq_0B2B4C, 0x0B2B4C, 31, 31}, {Zq_0B2B4C, 0x0B2B4C, 0x7FFF, 0x8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.entry) + " from " + std::to_string(c.before));
        Machine m;
        m.ram16(GM_RANK_COUNTER, c.before);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.ram16_is(GM_RANK_COUNTER, c.after));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{GM_RANK_COUNTER, 2}}));
    }
}

TEST(RankRoundStart, BaseValuesAndMarks) {
    // Only mode 2 uses the tables: level 3 (base entry 2) + 100 (counter entry 5) = 103, and timer
    // entry 2 = 30. Mode 1 gets the fixed level 7 and timer 0 from the same seeds.
    for (uint32_t mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        Machine m;
        m.rom_words(GM_ROM_RANK_BASE, {1, 2, 3, 4});
        m.rom_words(GM_ROM_RANK_TIMER_START, {10, 20, 30, 40});
        // The table holds words, so entry 5 lies 10 bytes in.
        m.rom16(GM_ROM_RANK_COUNTER_ADD + 2 * 5, 100);
        m.ram8(GM_GAME_MODE, mode);
        // Bit 15 is set as well, so the test also shows that it stays out of the difficulty index.
        m.ram16(GM_GAME_SETTINGS, 0x8002); // difficulty 2
        m.ram16(GM_RANK_COUNTER, 0x25);    // AND 31 = 5
        m.ram16(GM_ROUND_COUNTER, 0x1234);
        // The bytes to be cleared start nonzero; otherwise a routine that never wrote them would
        // pass.
        m.ram32(GM_ROUNDS_SINCE_HIT, 0xFFFFFFFF);
        m.ram8(GM_RANK_CLEARED_BYTE, 9), m.ram8(GM_BONUS_SPAWN_COUNT, 9);
        m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(Zq_0B2B60, 0x0B2B60), 0);
        EXPECT_TRUE(m.ram16_is(GM_RANK_LEVEL, mode == 2 ? 103 : 7));
        EXPECT_TRUE(m.ram16_is(GM_RANK_TIMER, mode == 2 ? 30 : 0));
        EXPECT_TRUE(m.ram16_is(GM_ENEMY_ROUND_TAG, 0x1234));
        EXPECT_TRUE(m.ram16_is(GM_ENEMY_ROUND_TAG + 2, 0x1234));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_SINCE_HIT, 0));
        EXPECT_TRUE(m.ram8_is(GM_RANK_CLEARED_BYTE, 0));
        EXPECT_TRUE(m.ram8_is(GM_BONUS_SPAWN_COUNT, 0));
        EXPECT_TRUE(m.kept({D0, D1}));
        EXPECT_TRUE(m.saved_below({D0, D1}));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{GM_RANK_LEVEL, 2},
                                    {GM_RANK_TIMER, 2},
                                    {GM_ENEMY_ROUND_TAG, 4},
                                    {GM_ROUNDS_SINCE_HIT, 5},
                                    {GM_BONUS_SPAWN_COUNT, 1},
                                    {m.entry.a[7] - 8, 8}}));
    }
}

void rank_tables(Machine& m) {
    // Thresholds 1..5 rounds; timers 4, 8, 12, 16, 40 (capped to 31); levels 5, 6, 7, 8, 9.
    m.rom_bytes(GM_ROM_SURVIVAL_THRESHOLDS, {1, 2, 3, 4, 5});
    m.rom_bytes(GM_ROM_SURVIVAL_TIMERS, {4, 8, 12, 16, 40});
    m.rom_bytes(GM_ROM_SURVIVAL_LEVELS, {5, 6, 7, 8, 9});
    m.rom_longs(GM_ROM_PLAY_TIME_THRESHOLDS, {100, 200, 300, 400});
    m.rom_words(GM_ROM_PLAY_TIME_TIMERS, {3, 5, 7, 50});
    // Each of the five rows has one byte per level 0 to 31, so the expected parameter is simple
    // arithmetic: row 2 at level 8 gives 0x28.
    for (uint32_t k = 0; k < 5; k++)
        for (uint32_t l = 0; l < 32; l++) m.rom8(GM_ROM_RANK_PARAM_ROWS + 32 * k + l, 0x10 * k + l);
}

struct RankCase {
    const char* name;
    uint32_t level, timer, mode;
    uint32_t state0, state1; // player states
    uint32_t round, mark0, mark1;
    // Goes into the upper half of D2 before the call. The value 5 suppresses the level step, yet
    // the minimum and the timer still come out as 2 and 8.
    uint32_t d2_upper;
    uint32_t play0, play1;
    uint32_t level_after, timer_after, minimum;
};

// The level step and the threshold lookup are separate. With two players at 2 and 1 rounds, the
// count of 2 still raises level 7 to 8, while the minimum 1 selects timer 4. A met threshold
// applies only if its timer is above the current one, and its level never lowers the rank.
TEST(RankUpdate, SurvivalAndPlayTime) {
    const RankCase cases[] = {
        // Player 0 alone: hit this round, no survival step; minimum 0 meets no threshold.
        {"hit this round", 7, 0, 2, 2, 0, 10, 10, 0, 0, 0, 0, 7, 0, 0},
        // Two rounds since the mark: +1, then the minimum 2 meets threshold index 1 (timer 8, level 6 < 8).
        {"two rounds raise the rank", 7, 0, 2, 2, 0, 12, 10, 0, 0, 0, 0, 8, 8, 2},
        {"three rounds do not", 7, 0, 2, 2, 0, 13, 10, 0, 0, 0, 0, 7, 12, 3},
        {"outside a game no step", 7, 0, 1, 2, 0, 12, 10, 0, 0, 0, 0, 7, 8, 2},
        {"a large upper word in D2 stops the step", 7, 0, 2, 2, 0, 12, 10, 0, 5, 0, 0, 7, 8, 2},
        {"from 15 the step reaches 16", 15, 0, 2, 2, 0, 12, 10, 0, 0, 0, 0, 16, 8, 2},
        // No player: the minimum stays 0xFF, index 4 (timer 40 -> 31, level 9) applies first.
        {"no player in play", 3, 0, 2, 0, 0, 12, 0, 0, 0, 0, 0, 9, 31, 0xFF},
        {"met thresholds whose timer is not above change nothing", 3, 31, 2, 0, 0, 12, 0, 0, 0, 0, 0, 3, 31,
         0xFF},
        // Both players: the smaller count (player 1 with 1 round) decides.
        {"the smaller count of two players", 7, 0, 2, 2, 2, 12, 10, 11, 0, 0, 0, 8, 4, 1},
        // Rank 16 or more: play time only moves the timer (capped at 31).
        {"play time raises the timer", 16, 0, 2, 2, 2, 0, 0, 0, 0, 250, 450, 16, 31, 0},
        {"play time of a player not in play is ignored", 20, 4, 2, 2, 0, 0, 0, 0, 0, 250, 450, 20, 5, 0},
    };
    for (const RankCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        rank_tables(m);
        m.ram16(GM_RANK_LEVEL, c.level);
        m.ram16(GM_RANK_TIMER, c.timer);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_PLAYER_STATE, c.state0);
        m.ram8(GM_PLAYER_STATE + 1, c.state1);
        m.ram16(GM_ROUND_COUNTER, c.round);
        m.ram16(GM_ENEMY_ROUND_TAG, c.mark0);
        m.ram16(GM_ENEMY_ROUND_TAG + 2, c.mark1);
        m.ram32(GM_PLAY_TIME, c.play0);
        m.ram32(GM_PLAY_TIME + 4, c.play1);
        m.regs.d[2] = c.d2_upper << 16;
        ASSERT_EQ(m.call(Zq_0B2C24, 0x0B2C24), 0);
        EXPECT_TRUE(m.ram16_is(GM_RANK_LEVEL, c.level_after));
        EXPECT_TRUE(m.ram16_is(GM_RANK_TIMER, c.timer_after));
        // The starting level picks the path, so the case going from 15 to 16 still checks the
        // minimum.
        if (c.level <= 15) {
            EXPECT_TRUE(m.ram8_is(GM_ROUNDS_SINCE_HIT_MIN, c.minimum));
        }
        // The parameters must come from the level after the update; a refresh before the step
        // would leave them one level behind.
        for (uint32_t k = 0; k < 5; k++) EXPECT_TRUE(m.ram8_is(GM_RANK_PARAMS + k, 0x10 * k + c.level_after));
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, c.level_after);
        EXPECT_TRUE(m.returned());
        // These ranges are permitted changes, not required ones: some cases leave the level or
        // timer as it was.
        EXPECT_TRUE(m.changed_only({{GM_RANK_LEVEL, 2},
                                    {GM_RANK_TIMER, 2},
                                    {GM_RANK_PARAMS, 5},
                                    {GM_ROUNDS_SINCE_HIT, 2},
                                    {GM_ROUNDS_SINCE_HIT_MIN, 1}}));
    }
}

} // namespace
