// Random special spawns: the stage mask and accumulator of each candidate and the rules that may
// choose it; a choice is left to the interpreter, no choice moves the accumulators and counters on.
#include "plorb_support.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

using namespace recfix;
using namespace plorbfix;

namespace {

const ram_range_t STACK{STACK_TOP - 0x100, 0x100};
constexpr uint32_t ROUND_DATA = 0x40F000, ROUND_RECORD = 0x40F100;

} // namespace

TEST(SpecialSpawn, Cases) {
    struct Case {
        const char* name;
        uint32_t stop, mode, forced, seed, acc, special, count, weight;
        int32_t rc;
        uint32_t want_acc; // candidate 0's accumulator when it returns
    };
    // Random numbers are the seed times 5, 25, ...: seed 1000 gives a slot spread that no second
    // random picks and a low-count random above one in five; seed 100 one the slot and low-count
    // rules pick; seed 0 the rare flag.
    const Case cases[] = {
        {"round over: no random drawn", 1, 2, 0, 1000, 0x2100, 0, 0, 0, 0, 0x2100},
        {"enemies gone", 2, 2, 0, 1000, 0x2100, 0, 0, 0, 0, 0x2100},
        {"below 0x2100 only grows", 0, 2, 1, 0, 0x20FF, 0, 0, 1, 0, 0x20FF + 0x10},
        {"ready, nothing chooses: cleared first", 0, 2, 0, 1000, 0x2100, 0, 0, 1, 0, 0x10},
        {"forced request", 0, 2, 1, 1000, 0x2100, 9, 16, 0, -1, 0},
        {"forced request outside a game is not looked at", 0, 0, 1, 1000, 0x2100, 9, 16, 0, 0, 0x10},
        {"rare random", 0, 2, 0, 0, 0x2100, 9, 16, 0, -1, 0},
        {"slot weight picks", 0, 0, 0, 100, 0x2100, 0, 16, 1, -1, 0},
        {"slot rule off with 8 special plorbs", 0, 0, 0, 100, 0x2100, 8, 16, 1, 0, 0x10},
        {"low count picks", 0, 0, 0, 100, 0x2100, 8, 15, 0, -1, 0},
        {"low count off at 16", 0, 0, 0, 100, 0x2100, 8, 16, 0, 0, 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_ROUND_OVER_FLAG, c.stop == 1);
        m.ram8(GM_ENEMIES_GONE_FLAG, c.stop == 2);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_STAGE_SPECIAL_ARMED, c.forced), m.ram8(GM_STAGE_SPECIAL_ARMED + 1, c.forced);
        m.ram32(GM_RANDOM_STATE, c.seed);
        m.ram16(GM_STAGE_MAP_HEADER, 0x0123);
        m.rom_words(SPAWN_ROM_MASK, {0x00FF, 0x0023, 0, 1, 0, 1, 0, 1}); // only candidate 0 matches
        m.ram_longs(SPAWN_ACCUMULATOR, {c.acc, 0x5000, 0, 0});
        m.ram_longs(SPAWN_FRAME_COUNTER, {1000, 1000, 1000, 1000, 1000});
        m.ram32(GM_PLORB_PUSH_LIMIT, 0x10);
        m.ram8(PLORB_SPECIAL_LIVE, c.special);
        m.ram16(GM_PLORB_LIVE_COUNT, c.count);
        m.ram32(GM_ROUND_DATA_PTR, ROUND_DATA);
        m.ram32(ROUND_DATA + 12, ROUND_RECORD);
        m.ram8(ROUND_RECORD + 6 + 2, c.weight); // slot 2, the first tried
        m.ram16(SPAWN_SLOT_START, 7);
        ASSERT_EQ(m.call(Zq_044AF2, 0x044AF2), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(SPAWN_ACCUMULATOR, c.want_acc));
        if (c.stop) {
            EXPECT_TRUE(m.changed_only({STACK}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(SPAWN_ACCUMULATOR + 4, 0x5010)); // not matching: grows past 0x2100
        for (uint32_t e = 0; e < 4; e++) EXPECT_TRUE(m.ram32_is(SPAWN_FRAME_COUNTER + 4 * e, 1001));
        EXPECT_TRUE(m.ram32_is(SPAWN_FRAME_COUNTER + 16, 1000));
        EXPECT_TRUE(m.changed_only(
            {{SPAWN_ACCUMULATOR, 16}, {SPAWN_FRAME_COUNTER, 16}, {GM_RANDOM_STATE, 4}, STACK}));
    }
}
