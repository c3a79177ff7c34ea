// The enemy manager: the list of players in play, the deal of players to live enemies with its
// alternation and lost-life re-deals, the reset, the special-object manager with its player
// events, and the end of a special phase.
#include "recompiled/enemies/gm_enemy_init.h"
#include "recompiled/enemies/gm_enemy_manager.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The four player records, 128 bytes apart. Tests name players by index 0-3, while the enemies'
// target fields hold these addresses.
constexpr uint32_t P[4] = {0x404E00, 0x404E80, 0x404F00, 0x404F80};
constexpr uint32_t LIST = GM_EMGR_PLAYER_LIST;

uint32_t enemy(uint32_t k) {
    return GM_ENEMY_TABLE + 128 * k;
}

// The ROM table that turns a player index from the list into a record address. A deal needs it, so
// each test that can reach one calls this first.
void players(Machine& m) {
    m.rom_longs(GM_ROM_TARGET_PLAYERS, {P[0], P[1], P[2], P[3]});
}

// Bit 7 of the first byte is what makes a record live; the rest of the record can stay empty for a
// deal.
void live(Machine& m, std::initializer_list<uint32_t> records) {
    for (uint32_t k : records) m.ram8(enemy(k), 0x80);
}

// The target longs of the given records, in the form changed_only takes, so that a target written
// to a record that is not live fails the test.
std::vector<ram_range_t> targets(std::initializer_list<uint32_t> records) {
    std::vector<ram_range_t> v;
    for (uint32_t k : records) v.push_back({field_addr(enemy(k), ACT_TARGET), 4});
    return v;
}

// The deal walks the enemy table from A0 and the player list from A1. Each live record takes the
// player under A1, which then moves on, while records that are not live use up no turn. A list
// byte with bit 7 set sends A1 back to the start of the list.
TEST(EnemyDeal, LiveRecordsTakeTheListInTurn) {
    struct Case {
        const char* name;
        std::vector<uint32_t> list;
        uint32_t start; // list entry A1 points at
        std::vector<uint32_t> live;
        std::vector<uint32_t> want; // player index per live record
        uint32_t a1_after, d1;
    };
    // The return to the start happens when the end byte is read, not when the last player is
    // dealt. With four players from entry 2, records 7 and 8 get players 2 and 3 and A1 is left at
    // entry 4, on the end byte. D1 holds the index dealt last.
    const Case cases[] = {
        {"two players from the first entry", {0, 1, 0xFF, 0xFF}, 0, {0, 2, 3}, {0, 1, 0}, 1, 0},
        {"two players from the second entry", {0, 1, 0xFF, 0xFF}, 1, {4, 15}, {1, 0}, 1, 0},
        {"one player", {1, 0xFF, 0xFF, 0xFF}, 0, {0, 1, 2}, {1, 1, 1}, 1, 1},
        {"four players", {0, 1, 2, 3}, 2, {7, 8}, {2, 3}, 4, 3},
        {"no live record", {0, 1, 0xFF, 0xFF}, 1, {}, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m);
        // Four players fill the list: the byte after it ends the walk as the count byte would not,
        // so give it bit 7 here.
        m.ram_bytes(LIST, {c.list[0], c.list[1], c.list[2], c.list[3], 0xFF});
        for (uint32_t k : c.live) m.ram8(enemy(k), 0x80);
        m.regs.a[0] = GM_ENEMY_TABLE;
        m.regs.a[1] = LIST + c.start;
        // The upper halves are filled to show how wide the writes are. D0 serves as a word loop
        // counter and ends as 0x1234FFFF, its upper word untouched, while D1 must come back as a
        // clean long.
        m.regs.d[0] = 0x12340005;
        m.regs.d[1] = 0xABCDEF01;
        ASSERT_EQ(m.call(Zq_0C94C4, 0x0C94C4), 0);
        EXPECT_TRUE(m.returned());
        std::vector<ram_range_t> changed;
        for (size_t i = 0; i < c.live.size(); i++) {
            EXPECT_TRUE(m.ram32_is(field_addr(enemy(c.live[i]), ACT_TARGET), P[c.want[i]]));
            changed.push_back({field_addr(enemy(c.live[i]), ACT_TARGET), 4});
        }
        // No stack range is listed, so this routine has to work without pushing anything.
        EXPECT_TRUE(m.changed_only(changed));
        // 2048 bytes are 16 records of 128: the walk covers the whole table, however many enemies
        // are live.
        EXPECT_TRUE(m.reg(A0, GM_ENEMY_TABLE + 2048));
        EXPECT_TRUE(m.reg(A1, LIST + (c.live.empty() ? c.start : c.a1_after)));
        // With nobody live no index is loaded, yet D1 still ends at 0 and not at its entry value,
        // so it is cleared before the walk.
        EXPECT_TRUE(m.reg(D1, c.live.empty() ? 0 : c.d1));
        EXPECT_TRUE(m.reg(D0, 0x1234FFFF));
    }
}

// Per-player state, lives and the copy of lives as the previous frame saw them.
struct Frame {
    uint32_t state[4], lives[4], copy[4];
};

// Writes all three byte arrays together, so each case states the current frame and the remembered
// one in full.
void frame(Machine& m, const Frame& f) {
    for (uint32_t i = 0; i < 4; i++) {
        m.ram8(GM_PLAYER_STATE + i, f.state[i]);
        m.ram8(GM_PLAYER_LIVES + i, f.lives[i]);
        m.ram8(GM_EMGR_LIVES_COPY + i, f.copy[i]);
    }
}

// Fills the ten registers that the manager routines save, each with its own value.
// expect_kept_and_returned relies on these values differing.
void set_regs(Machine& m) {
    for (int i = 0; i < 6; i++) m.regs.d[i] = 0xD0000000u + static_cast<uint32_t>(i);
    for (int i = 0; i < 4; i++) m.regs.a[i] = 0xA0000000u + static_cast<uint32_t>(i);
}

void expect_kept_and_returned(Machine& m) {
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3}));
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3}));
}

// The player count found this frame is compared with the stored one. Starting from 0 forces a
// difference in every row, and the routine then stores the new count, deals the players and gives
// each live enemy fresh periods.
TEST(EnemyPlayerList, ACountChangeDealsWithFreshPeriods) {
    struct Case {
        const char* name;
        uint32_t state[4];
        std::vector<uint8_t> list;
        uint32_t count;
        uint32_t want[3]; // player index of records 0, 5, 9
    };
    // State 2 alone counts as in play: the second row has states 0, 1 and 3 and comes out as
    // nobody. The list then falls back to players 0 and 1 with a count of 2, so a deal still has
    // someone to give out. Unused entries are 0xFF.
    const Case cases[] = {
        {"both players", {2, 2, 0, 0}, {0, 1, 0xFF, 0xFF}, 2, {0, 1, 0}},
        {"nobody in play: players 0 and 1 still alternate", {0, 1, 3, 0}, {0, 1, 0xFF, 0xFF}, 2, {0, 1, 0}},
        {"only player 1", {0, 2, 0, 0}, {1, 0xFF, 0xFF, 0xFF}, 1, {1, 1, 1}},
        {"players 0 and 3", {2, 0, 0, 2}, {0, 3, 0xFF, 0xFF}, 2, {0, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m);
        for (uint32_t i = 0; i < 21; i++) {
            m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * i, 0x300 + 0x10 * i);
            m.rom16(GM_ROM_PERIOD_TABLE_B + 2 * i, 0x600 + 0x10 * i);
        }
        m.ram16(GM_RANK_LEVEL, 3);
        m.rom16(GM_ROM_PERIOD_CUTS + 6, 0x20);
        // Lives and their copies differ on purpose. The copies are not among the allowed changes
        // below, so a count change must leave the comparison of lives for a later frame.
        frame(m, {{c.state[0], c.state[1], c.state[2], c.state[3]}, {3, 3, 3, 3}, {1, 1, 1, 1}});
        m.ram8(GM_EMGR_PLAYER_COUNT, 0);
        m.ram16(GM_EMGR_SWITCH_TIMER, 0); // not counted on a count change
        live(m, {0, 5, 9});
        set_regs(m);
        ASSERT_EQ(m.call(Zq_0C9392, 0x0C9392), 0);
        expect_kept_and_returned(m);
        for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(m.ram8_is(LIST + i, c.list[i]));
        EXPECT_TRUE(m.ram8_is(GM_EMGR_PLAYER_COUNT, c.count));
        // The gaps between the live records separate the two ways of counting: record 5 is the
        // second live one, so it takes period entry 1 and not entry 5.
        const uint32_t recs[3] = {0, 5, 9};
        std::vector<ram_range_t> changed = {{LIST, 5}, {m.entry.a[7] - 68, 68}};
        for (uint32_t k = 0; k < 3; k++) {
            // Period entries by live-record count, not by record number, each cut by the rank.
            EXPECT_TRUE(m.ram32_is(field_addr(enemy(recs[k]), ACT_TARGET), P[c.want[k]]));
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(recs[k]), ACT_PERIOD_A), 0x300 + 0x10 * k - 0x20));
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(recs[k]), ACT_PERIOD_B), 0x600 + 0x10 * k - 0x08));
            // Eight bytes from ACT_PERIOD_B cover period b, period a and the target. For record 5
            // they become 0x608, 0x2F0 and the second player in the list.
            changed.push_back({field_addr(enemy(recs[k]), ACT_PERIOD_B), 8});
        }
        // The ten saved registers take 40 bytes, and the return address of an inner call lies just
        // below them. Its value tells which call in the routine was made last.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 44, 0x0C9426));
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// With an unchanged count the switch timer goes first. At 0 it reloads to 300, flips the alternate
// flag and deals, otherwise it counts down by one. The lives of the players in play are then
// compared with the copies, and a loss by player 0 or 1 deals again with the other player first.
TEST(EnemyPlayerList, AlternationAndLostLives) {
    struct Case {
        const char* name;
        uint32_t timer, alternate;
        Frame f;
        int first; // player dealt to record 0 (records 0 and 3 live); -1: no deal
        uint32_t timer_after, alternate_after;
        uint32_t copy_after[4];
    };
    // The search ends at the first loss that causes a deal: when players 0 and 1 both drop from 3
    // to 2, the copies become 2 and 3, so player 1's loss is still to be found on a later call. A
    // gain, or a loss by player 2, is copied without a deal. 0xFF counts as -1, hence below 0.
    const Case cases[] = {
        {"timer runs out: alternate on, second entry first",
         0,
         0,
         {{2, 2, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}},
         1,
         300,
         1,
         {3, 3, 0, 0}},
        {"timer runs out: alternate off, first entry first",
         0,
         1,
         {{2, 2, 0, 0}, {3, 3, 0, 0}, {3, 3, 0, 0}},
         0,
         300,
         0,
         {3, 3, 0, 0}},
        {"timer counting, nobody lost a life",
         5,
         0,
         {{2, 2, 0, 0}, {3, 4, 0, 0}, {3, 3, 0, 0}},
         -1,
         4,
         0,
         {3, 4, 0, 0}},
        {"player 0 lost a life", 5, 0, {{2, 2, 0, 0}, {2, 2, 0, 0}, {3, 3, 0, 0}}, 1, 4, 0, {2, 3, 0, 0}},
        {"player 1 lost a life", 5, 0, {{2, 2, 0, 0}, {3, 2, 0, 0}, {3, 3, 0, 0}}, 0, 4, 0, {3, 2, 0, 0}},
        {"player 2 lost a life: copied, no deal",
         5,
         0,
         {{2, 2, 2, 0}, {3, 3, 1, 0}, {3, 3, 2, 0}},
         -1,
         4,
         0,
         {3, 3, 1, 0}},
        {"lives compared as signed bytes",
         5,
         0,
         {{2, 0, 0, 0}, {0xFF, 0, 0, 0}, {0, 0, 0, 0}},
         1,
         4,
         0,
         {0xFF, 0, 0, 0}},
        {"players not in play are neither compared nor copied",
         5,
         0,
         {{0, 2, 0, 0}, {1, 3, 0, 0}, {3, 3, 0, 0}},
         -1,
         4,
         0,
         {3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m);
        frame(m, c.f);
        // Deal order with two players from the first entry: 0, 1; from the second: 1, 0.
        uint32_t n = 0;
        // The comparison binds first, so each state equal to 2 adds one.
        for (uint32_t s : c.f.state) n += s == 2;
        // The stored count is set to what the routine will work out for itself, which keeps these
        // cases off the count-change path.
        m.ram8(GM_EMGR_PLAYER_COUNT, n == 0 ? 2 : n);
        m.ram16(GM_EMGR_SWITCH_TIMER, c.timer);
        m.ram8(GM_EMGR_ALTERNATE, c.alternate);
        live(m, {0, 3});
        set_regs(m);
        ASSERT_EQ(m.call(Zq_0C9392, 0x0C9392), 0);
        expect_kept_and_returned(m);
        EXPECT_TRUE(m.ram16_is(GM_EMGR_SWITCH_TIMER, c.timer_after));
        EXPECT_TRUE(m.ram8_is(GM_EMGR_ALTERNATE, c.alternate_after));
        for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(m.ram8_is(GM_EMGR_LIVES_COPY + i, c.copy_after[i]));
        // Four bytes of the list are allowed here, against five in the count-change test, because
        // the count behind it must not be rewritten.
        std::vector<ram_range_t> changed = {{LIST, 4},
                                            {GM_EMGR_SWITCH_TIMER, 2},
                                            {GM_EMGR_ALTERNATE, 1},
                                            {GM_EMGR_LIVES_COPY, 4},
                                            {m.entry.a[7] - 44, 44}};
        if (c.first >= 0) {
            // With one player in the list both records get that player, whoever was meant to go
            // first. The signed-lives row is the one that takes this path.
            const bool solo = n == 1;
            EXPECT_TRUE(m.ram32_is(field_addr(enemy(0), ACT_TARGET), P[solo ? 0 : c.first]));
            EXPECT_TRUE(m.ram32_is(field_addr(enemy(3), ACT_TARGET), P[solo ? 0 : 1 - c.first]));
            // The timer and a lost life reach the deal through two different calls, and the return
            // address left on the stack shows which of them was taken.
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 44, c.timer == 0 ? 0x0C9462 : 0x0C94BE));
            for (const ram_range_t& t : targets({0, 3})) changed.push_back(t);
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

TEST(EnemyManagerReset, WritesTheRoundStartState) {
    Machine m;
    // The whole area is filled with 0x5A first. A byte the reset clears and a byte it leaves alone
    // can then be told apart, which a zeroed area would not allow.
    for (uint32_t a = 0x40EE80; a < 0x40EF00; a++) m.ram8(a, 0x5A);
    ASSERT_EQ(m.call(Zq_0C92D2, 0x0C92D2), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(LIST, 0xFFFFFFFF));
    EXPECT_TRUE(m.ram8_is(GM_EMGR_PLAYER_COUNT, 0));
    EXPECT_TRUE(m.ram8_is(GM_EMGR_SPECIAL_PHASE, 0));
    // Five longs are cleared, one more than the four special objects: the spawn writes record k's
    // routine to long k + 1.
    for (uint32_t i = 0; i < 5; i++) EXPECT_TRUE(m.ram32_is(GM_EMGR_SPECIAL_SLOTS + 4 * i, 0));
    for (uint32_t a : {0x40EEC0u, 0x40EEC1u, 0x40EEC3u, 0x40EEC4u, 0x40EEC5u, 0x40EED4u, 0x40EED5u, 0x40EE86u,
                       0x40EEF5u, 0x40EED8u})
        EXPECT_TRUE(m.ram8_is(a, 0));
    // The music timer starts at 240, the value the spawn and the end of a special phase also put
    // back.
    EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_TIMER, 240));
    EXPECT_TRUE(m.ram32_is(GM_TARGET_PLAYER_FLAGS, 0));
    // The switch timer keeps counting across rounds, the bonus selection flag is not the reset's.
    EXPECT_TRUE(m.ram16_is(GM_EMGR_SWITCH_TIMER, 0x5A5A));
    EXPECT_TRUE(m.ram8_is(GM_BONUS_SELECT_FLAG, 0x5A));
    EXPECT_TRUE(m.changed_only({{0x40EE86, 1},
                                {LIST, 0x40EEC2 - LIST},
                                {0x40EEC3, 5},
                                {GM_TARGET_PLAYER_FLAGS, 4},
                                {0x40EED4, 2},
                                {0x40EED8, 1},
                                {0x40EEF5, 1}}));
}

// Special objects: record k of the four, its pending event and the player it follows.
uint32_t special(uint32_t k) {
    // Special records are 64 bytes long, half the size of enemy and player records.
    return GM_SPECIAL_POOL + 64 * k;
}

// The manager jumps through these two ROM tables by phase and by event number. The first two
// entries of each are routines the native code knows; the third is an address it does not, which
// gives the tests a way to provoke a bail.
void event_tables(Machine& m) {
    m.rom_longs(GM_EMGR_ROM_PHASE_ROUTINES, {GM_EMGR_PHASE_IDLE, GM_EMGR_PHASE_EVENTS, 0x0C9700});
    m.rom_longs(GM_EMGR_ROM_EVENT_ROUTINES, {GM_EMGR_EVENT_NONE, GM_EMGR_EVENT_ASSIGN, 0x0C9702});
}

// The manager first looks for a live object among the four. Without one it sets the phase to 0 and
// clears the players' flags, and no phase routine is called. With one it dispatches on the phase
// and leaves both as they are when idle.
TEST(SpecialManager, PhasesAndBails) {
    struct Case {
        const char* name;
        bool any_live;
        uint32_t phase;
        int32_t rc;
    };
    const Case cases[] = {{"no object: phase and events reset", false, 1, 0},
                          {"idle phase", true, 0, 0},
                          {"unknown phase routine bails", true, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        event_tables(m);
        players(m);
        m.ram8(GM_EMGR_SPECIAL_PHASE, c.phase);
        m.ram32(GM_TARGET_PLAYER_FLAGS, 0x01010101);
        // The last of the four is used, so a scan that stops early would wrongly take the reset
        // path.
        if (c.any_live) m.ram8(special(3), 0x80);
        m.ram8(special(4), 0x80); // the fifth record is not one of the four
        set_regs(m);
        ASSERT_EQ(m.call(Zq_0C960C, 0x0C960C), c.rc);
        // A bail hands the routine over to the interpreter, so the final state is not this code's
        // to produce and nothing more is checked.
        if (c.rc < 0) continue;
        expect_kept_and_returned(m);
        EXPECT_TRUE(m.ram8_is(GM_EMGR_SPECIAL_PHASE, c.any_live ? c.phase : 0));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_PLAYER_FLAGS, c.any_live ? 0x01010101 : 0));
        std::vector<ram_range_t> changed = {{m.entry.a[7] - 44, 44}};
        if (!c.any_live) {
            changed.push_back({GM_EMGR_SPECIAL_PHASE, 1});
            changed.push_back({GM_TARGET_PLAYER_FLAGS, 4});
        } else {
            // In the idle case the long under the ten saved registers is the return address of the
            // phase call, which shows that the dispatch took place although it changed nothing.
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 44, 0x0C9642));
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// For each player in the list whose flag is set, the pass goes over the live objects. Event 1 is
// an assignment and is cleared once handled. An object without an event that already follows this
// player is marked as having reached it, and its misc bit 7 is set.
TEST(SpecialEvents, AssignmentHandsOverOrMarksReached) {
    struct Case {
        const char* name;
        uint32_t flags;            // target_player_flags, player 0 in the top byte
        // The arrays run by record. Follow holds a player's address, or 0xDEAD for a record that
        // stays empty and is left out of both set-up and checks.
        uint32_t ev[4], follow[4]; // per record (all four live unless follow is 0xDEAD)
        uint32_t follow_after[4];
        uint32_t reached[4];
        uint32_t d1, d2;
        int32_t rc;
    };
    constexpr uint32_t X = 0xDEAD; // record not live
    const Case cases[] = {
        {"no player flagged", 0, {1, 1, 0, 0}, {P[0], P[1], X, X}, {P[0], P[1], X, X}, {0, 0, 0, 0}, 0, 0, 0},
        {"player 0: record 0 follows player 1 and swaps with record 1",
         0x01000000,
         {1, 0, 0, 0},
         {P[1], P[0], X, X},
         {0, P[1], X, X},
         {0, 0, 0, 0},
         0,
         1,
         0},
        {"player 0: no event, its objects reached it",
         0x01000000,
         {0, 0, 0, 0},
         {P[0], P[1], P[0], X},
         {P[0], P[1], P[0], X},
         {1, 0, 1, 0},
         0xFFFF,
         0,
         0},
        {"player 1: an assignment of its own object clears the event only",
         0x00010000,
         {0, 1, 0, 0},
         {P[0], P[1], X, X},
         {P[0], P[1], X, X},
         {0, 0, 0, 0},
         1,
         1,
         0},
        {"unknown event routine bails", 0x01000000, {2, 0, 0, 0}, {P[0], X, X, X}, {}, {}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        event_tables(m);
        players(m);
        m.ram_bytes(LIST, {0, 1, 0xFF, 0xFF});
        // The flags are four bytes in big-endian order: 0x01000000 flags player 0 and 0x00010000
        // flags player 1.
        m.ram32(GM_TARGET_PLAYER_FLAGS, c.flags);
        std::vector<ram_range_t> changed = {{GM_TARGET_PLAYER_FLAGS, 4}};
        for (uint32_t k = 0; k < 4; k++) {
            if (c.follow[k] == X) continue;
            Record(m, special(k)).b(0, 0x80).b(EMGR_SOBJ_EVENT, c.ev[k]).l(EMGR_SOBJ_FOLLOW, c.follow[k]);
            changed.push_back({field_addr(special(k), SPR_MISC), 1});
            // The event byte and the reached byte are neighbours, so two bytes cover both.
            changed.push_back({field_addr(special(k), EMGR_SOBJ_EVENT), 2});
            changed.push_back({field_addr(special(k), EMGR_SOBJ_FOLLOW), 4});
        }
        set_regs(m);
        ASSERT_EQ(m.call(Zq_0C9654, 0x0C9654), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        changed.push_back({m.entry.a[7] - 24, 24});
        EXPECT_TRUE(m.changed_only(changed));
        for (uint32_t k = 0; k < 4; k++) {
            if (c.follow[k] == X) continue;
            EXPECT_TRUE(m.ram32_is(field_addr(special(k), EMGR_SOBJ_FOLLOW), c.follow_after[k]));
            EXPECT_TRUE(m.ram8_is(field_addr(special(k), EMGR_SOBJ_REACHED), c.reached[k]));
            EXPECT_TRUE(m.ram8_is(field_addr(special(k), SPR_MISC), c.reached[k] ? 0x80 : 0));
            // Events are taken up for flagged players. The row without a flag starts with events
            // pending, so the check that they were cleared is left out for it.
            if (c.flags) {
                EXPECT_TRUE(m.ram8_is(field_addr(special(k), EMGR_SOBJ_EVENT), 0));
            }
        }
        // The flags are used up by the pass, so one flag is handled in a single frame.
        EXPECT_TRUE(m.ram32_is(GM_TARGET_PLAYER_FLAGS, 0));
        EXPECT_TRUE(m.reg(D0, 0xFF));
        // The walk stops on the 0xFF after the two players: D0 holds that byte and A0 its address.
        // A1 still holds player 1's record, even in the row with no flags, so the address is
        // loaded before the flag is looked at.
        EXPECT_TRUE(m.reg(A0, LIST + 2));
        EXPECT_TRUE(m.reg(A1, P[1]));
        EXPECT_TRUE(m.reg(D1, c.d1));
        if (c.flags) {
            // The upper half keeps the 0xD000 from set_regs, which shows that D2 is not written as
            // a whole long.
            EXPECT_TRUE(m.reg(D2, 0xD0000000u + c.d2));
        }
    }
}

TEST(EnemyManager, EventStepListWithoutItsEndBails) {
    // Player indices with no end byte after them (running on over the players' flags): the walk
    // stops at its bound instead of running on through RAM.
    Machine m;
    event_tables(m);
    players(m);
    // Writes one index more than the bound, alternating 0 and 1, so the walk reaches its limit
    // before it can meet a byte with bit 7 set.
    for (uint32_t i = 0; i <= ZQ_WALK_LIMIT; i++) m.ram8(LIST + i, i & 1);
    set_regs(m);
    EXPECT_EQ(m.call(Zq_0C9654, 0x0C9654), -1);
    EXPECT_TRUE(m.port_writes().empty());
}

// The routine runs the player list first and then the end of the phase. A live special object
// makes it bail. Otherwise a running phase, bit 0 of the state, ends once the timer is at 0 or a
// bonus state is on: the bit is cleared, the timer goes back to 240, the request is cleared and
// the music is chosen by stage.
TEST(EnemyManager, SpecialPhaseEnding) {
    struct Case {
        const char* name;
        uint32_t special_live; // record of the four that is live, or 4 for none
        uint32_t bonus, state, timer, stage, flag_word, request, demo_off, area, end_sound;
        int32_t rc;
        uint32_t state_after, timer_after, request_after, music_current, jingle_delay, last_sound;
    };
    constexpr uint32_t Q = 0xFF; // demo sounds off outside a game: no music, no sound
    // The bonus row ends with 50 frames still on the timer, while timer 1 only drops to 0 and ends
    // a frame later. State 3 becomes 2 and state 1 becomes 0, so bit 1 survives. The flag row
    // holds 0x0001: a test of its first byte alone would see 0 and bring back the saved music.
    const Case cases[] = {
        {"a live special object leaves the frame to the interpreter", 2, 0, 1, 0, 7, 0, 0, Q, 3, 5, -1, 0, 0,
         0, 0, 0, 0},
        {"no phase running", 4, 0, 2, 0, 7, 0, 1, Q, 3, 5, 0, 2, 0, 1, 0x11, 0, 0},
        {"timer 1 ends next frame", 4, 0, 3, 1, 7, 0, 1, Q, 3, 5, 0, 3, 0, 1, 0x11, 0, 0},
        {"bonus state ends the phase at once", 4, 1, 3, 50, 7, 0, 1, Q, 3, 5, 0, 2, 240, 0, 0x11, 0, 0},
        {"same stage: saved music back", 4, 0, 3, 0, 7, 0, 1, Q, 3, 5, 0, 2, 240, 0, 0x77, 0, 0},
        {"same stage, flag read as a word", 4, 0, 1, 0, 7, 0x0001, 1, Q, 3, 5, 0, 0, 240, 0, 0x11, 0, 0},
        {"another stage: the jingle", 4, 0, 1, 0, 8, 0, 0, Q, 3, 5, 0, 0, 240, 0, 0x11, 4, 0},
        {"another stage with a request: no jingle", 4, 0, 1, 0, 8, 0, 1, Q, 3, 5, 0, 0, 240, 0, 0x11, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m);
        m.ram8(GM_EMGR_PLAYER_COUNT, 2); // nobody in play: list 0, 1 as last frame
        // A timer well above 0 and a count that matches the list keep the first half quiet, so no
        // deal mixes with the phase checks.
        m.ram16(GM_EMGR_SWITCH_TIMER, 100);
        if (c.special_live < 4) m.ram8(special(c.special_live), 0x80);
        m.ram8(GM_BONUS_STATE_FLAG, c.bonus);
        m.ram8(GM_TARGET_STATE, c.state);
        m.ram16(GM_EMGR_MUSIC_TIMER, c.timer);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        // The previous stage is 7 in each row, so stage 7 means the same stage and 8 another one.
        m.ram16(GM_STAGE_NUMBER_PREV, 7);
        m.ram16(GM_EMGR_MUSIC_FLAG, c.flag_word);
        m.ram8(GM_TARGET_REQUEST, c.request);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram16(GM_STAGE_AREA, c.area);
        m.rom16(GM_EMGR_ROM_END_SOUNDS + 2 * c.area, c.end_sound);
        // Current, saved, jingle and tune codes all differ, so the code found afterwards tells
        // where it came from: 0x77 is the saved music, 0x1234 the jingle from the round
        // parameters.
        m.ram16(GM_MUSIC_CURRENT, 0x11);
        m.ram16(GM_EMGR_MUSIC_SAVED_CODE, 0x77);
        m.ram16(GM_ROUND_PARAMS, 0x1234);
        m.ram16(GM_STAGE_TUNE, 0x55);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0000000u + static_cast<uint32_t>(i);
        for (int i = 0; i < 7; i++) m.regs.a[i] = 0xA0000000u + static_cast<uint32_t>(i);
        ASSERT_EQ(m.call(Zq_0C9380, 0x0C9380), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_STATE, c.state_after));
        EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_TIMER, c.timer_after));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_REQUEST, c.request_after));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, c.music_current));
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, c.jingle_delay));
        // The code and its delay go together: either both are written or both stay 0.
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_CODE, c.jingle_delay ? 0x1234 : 0));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.last_sound));
        // The return address of an inner call lies at the top of the used stack, with the saved D0
        // directly below it.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0C9390));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0xD0000000u));
        EXPECT_TRUE(m.port_writes().empty());
        // Three bytes from GM_TARGET_STATE cover the state and the timer word behind it, and four
        // from GM_JINGLE_CODE cover the code and its delay.
        EXPECT_TRUE(m.changed_only({{LIST, 4},
                                    {GM_EMGR_SWITCH_TIMER, 2},
                                    {GM_TARGET_STATE, 3},
                                    {GM_TARGET_REQUEST, 1},
                                    {GM_MUSIC_CURRENT, 2},
                                    {GM_JINGLE_CODE, 4},
                                    {m.entry.a[7] - 52, 52}}));
    }
}

// The special phase starts once each player in play is covered by a live object. An uncovered
// player makes the routine bail, and with all four records live it skips the check, as the last
// row shows: its four objects have owner 0, yet it succeeds.
TEST(SpecialStart, EveryPlayerInPlayNeedsACoveringObject) {
    struct Case {
        const char* name;
        uint32_t state[4];
        std::vector<uint32_t> owners; // owner index of live records 0, 1, ...
        int32_t rc;
    };
    const Case cases[] = {{"both players covered", {2, 2, 0, 0}, {0, 1}, 0},
                          {"one object covers both", {2, 2, 0, 0}, {2}, 0},
                          {"player 1 uncovered bails", {2, 2, 0, 0}, {0}, -1},
                          {"a player not in play needs none", {2, 3, 0, 0}, {0}, 0},
                          {"four live objects are never checked", {2, 2, 2, 2}, {0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The owner at offset 54 indexes these masks, with one bit for each player: owner 0 covers
        // player 0, owner 1 covers player 1, and owner 2 has mask 3 and covers both. That is why a
        // single object is enough in the second row.
        m.rom_words(0x0C98E4, {0x01, 0x02, 0x03});
        for (uint32_t p = 0; p < 4; p++) m.ram8(GM_PLAYER_STATE + p, c.state[p]);
        for (uint32_t k = 0; k < c.owners.size(); k++) Record(m, special(k)).b(0, 0x80).b(54, c.owners[k]);
        set_regs(m);
        // set_regs stops at A3, but this routine saves A4 as well, so it gets a value of its own
        // here.
        m.regs.a[4] = 0xA4;
        ASSERT_EQ(m.call(Zq_0C9832, 0x0C9832), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3, A4}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3, A4}));
        EXPECT_TRUE(m.ram8_is(GM_EMGR_SPECIAL_PHASE, 1));
        EXPECT_TRUE(m.ram8_is(GM_BONUS_SELECT_FLAG, 1));
        // The 44 stack bytes are the eleven saved registers, with no room for an inner call.
        EXPECT_TRUE(
            m.changed_only({{GM_EMGR_SPECIAL_PHASE, 1}, {GM_BONUS_SELECT_FLAG, 1}, {m.entry.a[7] - 44, 44}}));
    }
}

// The pause counts down while the byte at offset 53 is set. When it is found at 0 the pausing
// ends, the counter is refilled from the old reload, and the reload shrinks by 2. The long at
// offset 40, the distance per step, grows by 0x2000 as long as that subtraction does not go below
// zero.
TEST(SpecialPause, CountdownReloadAndSpeedUp) {
    struct Case {
        const char* name;
        uint32_t pausing, pause, reload;
        uint32_t pausing_after, pause_after, reload_after, speed_after;
    };
    // The last two rows sit on the limit. From 2 the subtraction gives exactly 0 and still speeds
    // up; from 1 it would go below, so the reload is held at 0 and the speed stays. In both the
    // counter gets the reload from before the change.
    const Case cases[] = {{"not pausing", 0, 0, 96, 0, 0, 96, 0x8000},
                          {"counting", 1, 5, 96, 1, 4, 96, 0x8000},
                          {"at 0 it runs out: shorter and faster", 1, 0, 96, 0, 96, 94, 0xA000},
                          {"reload 1 becomes 0 without a speed-up", 1, 0, 1, 0, 1, 0, 0x8000},
                          {"reload 2 becomes 0 with a speed-up", 1, 0, 2, 0, 2, 0, 0xA000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const uint32_t o = special(0);
        Record(m, o).b(0, 0x80).l(40, 0x8000).w(44, c.pause).w(46, c.reload).b(53, c.pausing);
        m.regs.a[6] = o;
        ASSERT_EQ(m.call(Zq_0BFDBE, 0x0BFDBE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(o + 53, c.pausing_after));
        EXPECT_TRUE(m.ram16_is(o + 44, c.pause_after));
        EXPECT_TRUE(m.ram16_is(o + 46, c.reload_after));
        EXPECT_TRUE(m.ram32_is(o + 40, c.speed_after));
        EXPECT_TRUE(m.changed_only({{o + 40, 8}, {o + 53, 1}}));
    }
    // A reload of 96 allows 48 speed-ups of 0x2000 before it reaches 0.
    Machine m;
    const uint32_t o = special(0);
    Record(m, o).b(0, 0x80).l(40, 0).w(44, 0).w(46, 96);
    m.regs.a[6] = o;
    // Pausing and counter are put back before each call, so every round is a run-out. After 48
    // rounds the reload is 0, and the remaining 12 must add no speed.
    for (int i = 0; i < 60; i++) {
        m.ram8(o + 53, 1);
        m.ram16(o + 44, 0);
        ASSERT_EQ(m.call(Zq_0BFDBE, 0x0BFDBE), 0);
    }
    EXPECT_TRUE(m.ram32_is(o + 40, 48 * 0x2000));
    EXPECT_TRUE(m.ram16_is(o + 46, 0));
}

// Once the distance travelled on an axis reaches 0x440000, which is 68 whole pixels, the object
// goes over to the other axis, sets the distance to zero and starts a pause.
TEST(SpecialMotion, TurnCheckAtTheDistance) {
    struct Case {
        uint32_t travelled;
        bool turns;
        uint32_t d0;
    };
    // The size of the distance counts, not its sign: 0xFFBC0001 is -0x43FFFF and stays just short,
    // 0xFFBC0000 is -0x440000 and turns. D0 returns the positive size in both outcomes.
    const Case cases[] = {{0x43FFFF, false, 0x43FFFF},
                          {0x440000, true, 0x440000},
                          {0xFFBC0001, false, 0x43FFFF}, // -0x43FFFF
                          {0xFFBC0000, true, 0x440000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.travelled));
        Machine m;
        const uint32_t o = special(0);
        Record(m, o).b(0, 0x80).b(34, 1).l(36, c.travelled);
        m.regs.a[6] = o;
        ASSERT_EQ(m.call(Zq_0BFD56, 0x0BFD56), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.ram8_is(o + 34, c.turns ? 0 : 1));
        EXPECT_TRUE(m.ram32_is(o + 36, c.turns ? 0 : c.travelled));
        EXPECT_TRUE(m.ram8_is(o + 53, c.turns ? 1 : 0));
        EXPECT_TRUE(m.changed_only({{o + 34, 1}, {o + 36, 4}, {o + 53, 1}}));
    }
}

// One step moves the object along an axis by the speed at offset 40, toward the player in A0, and
// adds the same amount to the distance at offset 36. On x it also sets the facing: flag bit 1 is
// clear when moving right and set when moving left.
TEST(SpecialMotion, AxisStepsTowardThePlayer) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, offset;
        uint32_t own, player, flags_after, own_after;
    };
    // Equal positions count as left, so an object level with its player still moves by half a
    // pixel. The signed row places the object at -16: compared as unsigned, 0xFFF00000 would lie
    // to the right of the player.
    const Case cases[] = {
        {"x: player to the right", Zq_0BFD7A, 0x0BFD7A, SPR_X.off, 0x00100000, 0x00200000, 0x8C, 0x00108000},
        {"x: player to the left", Zq_0BFD7A, 0x0BFD7A, SPR_X.off, 0x00200000, 0x00100000, 0x8E, 0x001F8000},
        {"x: same place counts as left", Zq_0BFD7A, 0x0BFD7A, SPR_X.off, 0x00200000, 0x00200000, 0x8E,
         0x001F8000},
        {"x: compared signed", Zq_0BFD7A, 0x0BFD7A, SPR_X.off, 0xFFF00000, 0x00100000, 0x8C, 0xFFF08000},
        {"y: player below", Zq_0BFDA0, 0x0BFDA0, SPR_Y.off, 0x00100000, 0x00200000, 0x8E, 0x00108000},
        {"y: player above, flags untouched", Zq_0BFDA0, 0x0BFDA0, SPR_Y.off, 0x00200000, 0x00100000, 0x8E,
         0x001F8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const uint32_t o = special(0), player = P[0];
        Record(m, o).b(0, 0x8E).l(c.offset, c.own).l(36, 0x10000).l(40, 0x8000);
        m.ram32(player + c.offset, c.player);
        m.regs.a[6] = o;
        m.regs.a[0] = player;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(o + c.offset, c.own_after));
        EXPECT_TRUE(m.ram8_is(o, c.flags_after));
        // The distance grows from 0x10000 to 0x18000 whichever way the object moved, since the
        // step is added as a positive amount.
        EXPECT_TRUE(m.ram32_is(o + 36, 0x18000));
        EXPECT_TRUE(m.reg(D0, 0x8000));
        EXPECT_TRUE(m.reg(D1, c.player));
        EXPECT_TRUE(m.changed_only({{o, 1}, {o + c.offset, 4}, {o + 36, 4}}));
    }
}

// The byte at offset 35 is the index of the next script long, the one at 50 the frames left and
// the one at 51 the ended mark. While frames are left the routine counts down and clears the mark;
// at 0 it reads the next long.
TEST(SpecialAnimation, ScriptPairsAndTheEnd) {
    constexpr uint32_t SCRIPT = 0x0BFF06;
    struct Case {
        const char* name;
        uint32_t next, left, ended;
        uint32_t next_after, left_after, ended_after, sprite_after;
        bool took;
        uint32_t d0;
    };
    // The pair 0x02220007 shows sprite 0x0222 for 7 frames, and D0 returns it with the halves
    // swapped, 0x00070222. The end long resets the index to 0 and sets the mark but leaves the
    // sprite, so the last picture stays. With frames left D0 is not touched.
    const Case cases[] = {
        {"frame time left", 1, 3, 1, 1, 2, 0, 0x1111, false, 0xD0},
        {"time up: the next pair", 1, 0, 0, 2, 0x07, 0, 0x0222, true, 0x00070222},
        {"the end long", 2, 0, 0, 0, 0, 1, 0x1111, true, 0x00008000},
        {"a script ending at once leaves the sprite", 0, 0, 0, 0, 0, 1, 0x1111, true, 0x00008000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const bool at_once = c.next == 0;
        // For the row that ends at once the end long comes first, so a script without any frame is
        // covered too.
        m.rom_longs(SCRIPT, {at_once ? 0x00008000u : 0x01110005u, 0x02220007, 0x00008000});
        const uint32_t o = special(0);
        Record(m, o).b(0, 0x80).w(SPR_SPRITE, 0x1111).b(35, c.next).b(50, c.left).b(51, c.ended);
        m.regs.a[6] = o;
        m.regs.a[0] = SCRIPT;
        m.regs.d[0] = 0xD0;
        ASSERT_EQ(m.call(Zq_0BFEBA, 0x0BFEBA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(o + 35, c.next_after));
        EXPECT_TRUE(m.ram8_is(o + 50, c.left_after));
        EXPECT_TRUE(m.ram8_is(o + 51, c.ended_after));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), c.sprite_after));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(A0, SCRIPT));
        EXPECT_TRUE(m.changed_only({{field_addr(o, SPR_SPRITE), 2}, {o + 35, 1}, {o + 50, 2}}));
    }
}

// In a game with the music still settling, the music request only marks a change pending.
TEST(EnemyManager, SpecialPhaseEndingRequestsMusic) {
    struct Case {
        const char* name;
        uint32_t stage, flag_word, area;
        uint32_t music_request, music_current, jingle_delay;
    };
    // The flagged ending asks for music 156 except in area 16, where the request word still holds
    // the stop, 0xFFFF. On another stage the stage tune 0x55 is requested and the jingle is set up
    // with its delay of 4.
    const Case cases[] = {
        {"same stage, alternative ending: music 156", 7, 1, 3, 156, 0x11, 0},
        {"same stage, alternative ending in area 16: only the stop", 7, 1, 16, 0xFFFF, 0x11, 0},
        {"another stage: the stage tune and the jingle", 8, 0, 3, 0x55, 0x11, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m);
        m.ram8(GM_EMGR_PLAYER_COUNT, 2);
        m.ram16(GM_EMGR_SWITCH_TIMER, 100);
        m.ram8(GM_TARGET_STATE, 1);
        m.ram16(GM_EMGR_MUSIC_TIMER, 0);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, 7);
        m.ram16(GM_EMGR_MUSIC_FLAG, c.flag_word);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
        m.ram16(0x40A0CC, 5); // music still holding after an end
        m.ram16(GM_MUSIC_CURRENT, 0x11);
        m.ram16(GM_ROUND_PARAMS, 0x1234);
        m.ram16(GM_STAGE_TUNE, 0x55);
        ASSERT_EQ(m.call(Zq_0C9380, 0x0C9380), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.music_request));
        // This byte is the pending mark. Together with the current music still at 0x11 it shows
        // that the request was noted and not yet carried out.
        EXPECT_TRUE(m.ram8_is(0x40A1DD, 1));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, c.music_current));
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, c.jingle_delay));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_STATE, 0));
        EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_TIMER, 240));
        EXPECT_TRUE(m.port_writes().empty());
        EXPECT_TRUE(m.changed_only({{LIST, 4},
                                    {GM_EMGR_SWITCH_TIMER, 2},
                                    {GM_TARGET_STATE, 3},
                                    {GM_MUSIC_REQUEST, 2},
                                    {0x40A1DD, 1},
                                    {GM_JINGLE_CODE, 4},
                                    {m.entry.a[7] - 52, 52}}));
    }
}

// Each frame picks a script and colour from the style and the state, then either moves to the next
// state or steps the animation. The intros and the end script move on when the ended byte is set,
// the chase when the player is reached.
TEST(SpecialStates, ColourScriptAndAdvance) {
    struct Case {
        const char* name;
        uint32_t style, state, ended, reached;
        uint32_t colour_after, state_after, ended_after;
        uint32_t a0; // script chosen, or the entry A0 for a state outside 0-3
        bool animated, freed;
    };
    constexpr uint32_t A0_IN = 0x0BFF90; // a script of the test's own for states outside 0-3
    // A change of state skips the animation step, so sprite 20 stays for that frame. The end of
    // state 3 is different: the record is freed, the state returns to 0 and the step still runs.
    // Above 3 the new state is capped by a signed compare: 5 + 1 becomes 3, but 127 + 1 is -128,
    // which is not above 3, and stays.
    const Case cases[] = {
        {"intro, first style", 0, 0, 0, 0, 118, 0, 0, 0x0BFF06, true, false},
        {"intro, second style", 1, 0, 0, 0, 214, 0, 0, 0x0BFF4E, true, false},
        {"intro ended: on to state 1 without a step", 0, 0, 1, 0, 118, 1, 0, 0x0BFF06, false, false},
        {"second intro, second style", 1, 1, 0, 0, 214, 1, 0, 0x0BFF5E, true, false},
        {"chase, the ended byte does not advance it", 0, 2, 1, 0, 182, 2, 0, 0x0BFF2E, true, false},
        {"chase, player reached: on to state 3", 1, 2, 0, 1, 182, 3, 0, 0x0BFF72, false, false},
        {"end script running", 0, 3, 0, 0, 118, 3, 0, 0x0BFF3A, true, false},
        {"end script over: freed and still stepped", 1, 3, 1, 0, 214, 0, 0, 0x0BFF7E, true, true},
        {"state 5 keeps A0 and its colour", 0, 5, 0, 0, 0x33, 5, 0, A0_IN, true, false},
        {"state 5 ended: capped at 3", 0, 5, 1, 0, 0x33, 3, 0, A0_IN, false, false},
        {"state 127 ended wraps to -128", 0, 127, 1, 0, 0x33, 0x80, 0, A0_IN, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const uint32_t o = special(0);
        m.ram8(GM_EMGR_SPECIAL_STYLE, c.style);
        // Every script's first pair: sprite 0x0123 for 9 frames.
        for (uint32_t s :
             {0x0BFF06u, 0x0BFF1Au, 0x0BFF2Eu, 0x0BFF3Au, 0x0BFF4Eu, 0x0BFF5Eu, 0x0BFF72u, 0x0BFF7Eu, A0_IN})
            m.rom32(s, 0x01230009);
        Record(m, o)
            .b(0, 0x8C)
            .b(1, 0x80)
            .w(SPR_SPRITE, 20)
            .b(SPR_COLOUR, 0x33)
            .b(49, c.reached)
            .b(50, 0)
            .b(51, c.ended)
            .b(52, c.state);
        m.regs.a[6] = o;
        // States outside 0-3 choose no script, so the animation runs on whatever A0 held at entry.
        // This address has to point at a valid pair for that reason.
        m.regs.a[0] = A0_IN;
        ASSERT_EQ(m.call(Zq_0BFDEC, 0x0BFDEC), 0);
        EXPECT_TRUE(m.returned());
        // The scripts share one first pair, so the sprite cannot tell them apart. A0 is what
        // proves that the right one was chosen.
        EXPECT_TRUE(m.reg(A0, c.a0));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_COLOUR), c.colour_after));
        EXPECT_TRUE(m.ram8_is(o + 52, c.state_after));
        EXPECT_TRUE(m.ram8_is(o + 51, c.ended_after));
        // Freeing clears the first long, flags and misc included; otherwise both must be as they
        // were set.
        EXPECT_TRUE(m.ram32_is(o, c.freed ? 0 : 0x8C800000u));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), c.animated ? 0x0123 : 20));
        EXPECT_TRUE(m.ram8_is(o + 50, c.animated ? 9 : 0));
        if (c.animated) {
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0BFEB8));
        }
        EXPECT_TRUE(m.changed_only({{o, 4},
                                    {field_addr(o, SPR_SPRITE), 2},
                                    {field_addr(o, SPR_COLOUR), 1},
                                    {o + 35, 1},
                                    {o + 50, 3},
                                    {m.entry.a[7] - 4, 4}}));
    }
}

// A whole frame of one special object, built from the routines tested above. In the chase the
// pause is counted first, then the object steps along its axis if it is not pausing, and the
// choice of state and script comes last. In the intro the motion is left out and misc bit 7 is
// set.
TEST(SpecialFrame, ChaseStepsThenStateChoice) {
    struct Case {
        const char* name;
        uint32_t state, axis, pausing, pause;
        uint32_t step_routine; // the long of the axis table for axis 0
        int32_t rc;
        uint32_t x_after, y_after, misc_after, pausing_after;
    };
    constexpr uint32_t X = 0x00500000, Y = 0x00600000;
    // The fifth row shows the order within a frame: the pause ends, the speed rises from 0x8000 to
    // 0xA000, and the step of the same frame already uses the higher speed. The last row puts an
    // address in the axis table that the native code does not know.
    const Case cases[] = {
        {"intro: no motion, misc bit 7 set", 0, 0, 0, 0, 0x0BFD7A, 0, X, Y, 0x80, 0},
        {"chase along x toward the player", 2, 0, 0, 0, 0x0BFD7A, 0, X + 0x8000, Y, 0x00, 0},
        {"chase along y toward the player", 2, 1, 0, 0, 0x0BFD7A, 0, X, Y + 0x8000, 0x00, 0},
        {"still pausing: no step", 2, 0, 1, 5, 0x0BFD7A, 0, X, Y, 0x00, 1},
        {"the pause runs out: the step follows at once", 2, 0, 1, 0, 0x0BFD7A, 0, X + 0xA000, Y, 0x00, 0},
        {"an unknown step routine bails", 2, 0, 0, 0, 0x0BFD90, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_longs(0x0BFD4E, {c.step_routine, 0x0BFDA0});
        m.rom_longs(0x0BFF1A, {0x01230009});
        m.rom_longs(0x0BFF2E, {0x01240009});
        const uint32_t o = special(0), player = P[1];
        // State 0 in a row is stored as state 1, the second intro, whose script is at 0x0BFF1A. A
        // chase is stored as state 2 with the script at 0x0BFF2E.
        Record(m, o)
            .b(0, 0x8C)
            .b(34, c.axis)
            .l(SPR_X, X)
            .l(SPR_Y, Y)
            .l(40, 0x8000)
            .w(44, c.pause)
            .w(46, 96)
            .b(52, c.state == 0 ? 1 : c.state)
            .b(53, c.pausing)
            .l(60, player);
        // The player is to the right of the object and below it, so a step on either axis has to
        // add to the coordinate.
        m.ram32(field_addr(player, SPR_X), 0x00900000);
        m.ram32(field_addr(player, SPR_Y), 0x00900000);
        m.regs.a[6] = o;
        m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(Zq_0BFD14, 0x0BFD14), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), c.x_after));
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_Y), c.y_after));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_MISC), c.misc_after));
        EXPECT_TRUE(m.ram8_is(o + 53, c.pausing_after));
        // The state choice ran: the script's first sprite, and A0 left at that script.
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), c.state == 2 ? 0x0124 : 0x0123));
        EXPECT_TRUE(m.reg(A0, c.state == 2 ? 0x0BFF2E : 0x0BFF1A));
        // D1 receives the player's coordinate during a step and otherwise keeps its entry value,
        // so it also shows whether a step routine ran.
        const bool stepped = c.x_after != X || c.y_after != Y;
        EXPECT_TRUE(m.reg(D1, stepped ? 0x00900000 : 0xD1));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0BFD4C));
        // The 13 bytes from offset 35 run through the script index, the distance, the speed, the
        // pause and its reload, up to offset 47.
        EXPECT_TRUE(m.changed_only({{o, 6},
                                    {field_addr(o, SPR_X), 8},
                                    {field_addr(o, SPR_COLOUR), 1},
                                    {o + 35, 13},
                                    {o + 50, 4},
                                    {m.entry.a[7] - 8, 8}}));
    }
}

// The spawn: descriptor place, the intro record, the palette fades queued as deferred copies, and
// the music of a phase's first object.
struct Spawn {
    uint32_t live_mask; // bit k: record k of the four already live
    uint32_t style, phase_running, same_stage, music_flag;
    uint32_t demo_off, coin_inhibit;
};

// Inputs of the spawn: A1 is the player to follow, A2 the descriptor and D5 the owner. The other
// registers get marks for the kept check. Round 2 picks the third palette, 0x0B2000, and area 1
// the second phase sound, 0x42.
void spawn_machine(Machine& m, const Spawn& s) {
    for (uint32_t k = 0; k < 4; k++)
        if (s.live_mask & (1u << k)) m.ram8(special(k), 0x80);
    m.ram8(GM_EMGR_SPECIAL_STYLE, s.style);
    m.ram16(GM_ROUND_NUMBER, 2);
    m.rom_longs(GM_EMGR_ROM_ROUND_PALETTES, {0x0B0000, 0x0B1000, 0x0B2000});
    m.ram8(GM_TARGET_STATE, s.phase_running);
    m.ram16(GM_STAGE_NUMBER, 4);
    m.ram16(GM_STAGE_NUMBER_PREV, s.same_stage ? 4 : 3);
    m.ram8(GM_EMGR_MUSIC_FLAG, s.music_flag);
    m.ram16(GM_STAGE_AREA, 1);
    m.rom_words(GM_EMGR_ROM_PHASE_SOUNDS, {0x41, 0x42});
    m.ram16(GM_MUSIC_CURRENT, 0x2A);
    m.ram16(GM_EMGR_MUSIC_SAVED_CODE, 0x77);
    m.ram8(GM_DEMO_SOUND_OFF, s.demo_off);
    m.ram8(GM_COIN_INHIBIT, s.coin_inhibit);
    // The descriptor bytes are the column, the row and the facing. Column 20 and row 12 are in
    // units of 8 pixels, giving 160 and 96, and the 1 asks for the mirrored flag.
    m.ram_bytes(0x41E000, {20, 12, 1});
    m.regs.a[1] = P[1];
    m.regs.a[2] = 0x41E000;
    // The upper half is filled so that the owner byte at offset 54 is seen to come from the low
    // end of D5.
    m.regs.d[5] = 0xD5000003;
    for (int i = 0; i < 4; i++) m.regs.d[i] = 0xD0000000u + static_cast<uint32_t>(i);
    m.regs.a[0] = 0xA0;
    m.regs.a[3] = 0xA3;
    m.regs.a[6] = 0xA6;
}

TEST(SpecialSpawn, OneObjectIntoTheLowestFreeRecord) {
    struct Case {
        const char* name;
        Spawn s;
        uint32_t record; // record taken, 4 for none
    };
    constexpr uint32_t Q = 0xFF;
    // Mask 0x5 has bits 0 and 2 set, which leaves a gap at record 1. The search must fill that gap
    // and not append after the last live record.
    const Case cases[] = {{"all free: record 0", {0x0, 0, 1, 0, 0, Q, 0}, 0},
                          {"records 0 and 2 live: record 1", {0x5, 0, 1, 0, 0, Q, 0}, 1},
                          {"all four live: nothing", {0xF, 0, 1, 0, 0, Q, 0}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        spawn_machine(m, c.s);
        ASSERT_EQ(m.call(Zq_0C98EC, 0x0C98EC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D5, A0, A1, A2, A3, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2, A3, A6}));
        EXPECT_TRUE(m.port_writes().empty());
        // With no free record the spawn leaves just its nine saved registers on the stack: neither
        // the phase state nor the timer nor a palette copy may be touched.
        if (c.record == 4) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 36, 36}}));
            continue;
        }
        const uint32_t o = special(c.record);
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FLAGS), 0x8E)); // descriptor 20, 12, 1: mirrored
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_MISC), 0x80));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_X_INT), 160));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_Y_INT), 96));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), 20));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_COLOUR), 118));
        EXPECT_TRUE(m.ram16_is(o + 24, 0x3939));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_DEPTH), 0xFE00));
        // The object starts at half a pixel per step with pause and reload both at 96, which by
        // the count in SpecialPause allows 48 speed-ups.
        EXPECT_TRUE(m.ram32_is(o + 40, 0x8000));
        EXPECT_TRUE(m.ram16_is(o + 44, 96));
        EXPECT_TRUE(m.ram16_is(o + 46, 96));
        EXPECT_TRUE(m.ram8_is(o + 54, 3));
        EXPECT_TRUE(m.ram32_is(o + 60, P[1]));
        // The routine stored for the object is 0x0BFD14, the frame routine that SpecialFrame
        // calls. It goes one long further on than the record's own number.
        EXPECT_TRUE(m.ram32_is(GM_EMGR_SPECIAL_SLOTS + 4 * (c.record + 1), 0x0BFD14));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_STATE, 1));
        EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_TIMER, 240));
        // The single fade of the first style: 32 colours from the default palette.
        EXPECT_TRUE(m.ram8_is(GM_DEFERRED_COPY_TABLE, 0xFF));
        EXPECT_TRUE(m.ram16_is(GM_DEFERRED_COPY_TABLE + 6, 32));
        EXPECT_TRUE(m.ram32_is(GM_DEFERRED_COPY_TABLE + 8, 0x0BF994));
        EXPECT_TRUE(m.ram32_is(GM_DEFERRED_COPY_TABLE + 12, 0x446D80));
        // The next entry's first byte is still 0, so exactly one copy was queued.
        EXPECT_TRUE(m.ram8_is(GM_DEFERRED_COPY_TABLE + 16, 0));
        EXPECT_TRUE(m.changed_only({{o, 64},
                                    {GM_EMGR_SPECIAL_SLOTS + 4 * (c.record + 1), 4},
                                    {GM_TARGET_STATE, 1},
                                    {GM_EMGR_MUSIC_TIMER, 2},
                                    {GM_DEFERRED_COPY_TABLE, 16},
                                    {m.entry.a[7] - 256, 256}}));
    }
}

TEST(SpecialSpawn, PaletteOfTheSecondStyle) {
    Machine m;
    spawn_machine(m, {0, 1, 1, 0, 0, 0xFF, 0});
    ASSERT_EQ(m.call(Zq_0C98EC, 0x0C98EC), 0);
    // The second style queues two copies of the round's palette to two places, where the first
    // style queues one copy of a fixed palette. Entries are 16 bytes apart.
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t slot = GM_DEFERRED_COPY_TABLE + 16 * i;
        EXPECT_TRUE(m.ram8_is(slot, 0xFF));
        EXPECT_TRUE(m.ram32_is(slot + 8, 0x0B2000)); // the round's palette
        EXPECT_TRUE(m.ram32_is(slot + 12, i == 0 ? 0x446D80 : 0x447580));
    }
}

// The first object of a phase remembers the music now playing. On the same stage without the flag
// it also stores that code for the return at the phase's end, marks the current music as 0xFFFF
// and asks for the area's sound.
TEST(SpecialSpawn, MusicOfAPhasesFirstObject) {
    struct Case {
        const char* name;
        Spawn s;
        int32_t rc;
        uint32_t saved, saved_code, current, last_sound;
    };
    constexpr uint32_t Q = 0xFF;
    // The third and fourth rows differ only in the coin inhibit byte: the sound is let through or
    // held back, but the music is put aside either way. In the first row the phase is already
    // running, so both saved codes keep their old values.
    const Case cases[] = {
        {"phase running: nothing saved", {0, 0, 1, 1, 0, Q, 0}, 0, 0, 0x77, 0x2A, 0},
        {"another stage: the music saved only", {0, 0, 0, 0, 0, Q, 0}, 0, 0x2A, 0x77, 0x2A, 0},
        {"same stage: the phase sound, music kept for later",
         {0, 0, 0, 1, 0, Q, 1},
         0,
         0x2A,
         0x2A,
         0xFFFF,
         0x42},
        {"same stage, sound gate closed", {0, 0, 0, 1, 0, Q, 0}, 0, 0x2A, 0x2A, 0xFFFF, 0},
        {"same stage with the flag: no sound", {0, 0, 0, 1, 1, Q, 1}, 0, 0x2A, 0x77, 0x2A, 0},
        {"the sound request bails", {0, 0, 0, 1, 0, Q, 1}, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        spawn_machine(m, c.s);
        if (c.rc < 0) { // an entry of an unknown type makes the sound request bail
            m.rom16(GM_ROM_SOUND_LIMIT, 200);
            m.ram32(GM_SOUND_TABLE_PTR, GM_ROM_SOUND_TABLE);
            m.rom32(GM_ROM_SOUND_TABLE + 4 * 0x42, 0x0E9000);
            m.rom8(0x0E9000, 5);
        }
        ASSERT_EQ(m.call(Zq_0C98EC, 0x0C98EC), c.rc);
        // This comes before the early exit on purpose: a bail in the middle of the sound request
        // must not have sent anything to the ports.
        EXPECT_TRUE(m.port_writes().empty());
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_SAVED, c.saved));
        EXPECT_TRUE(m.ram16_is(GM_EMGR_MUSIC_SAVED_CODE, c.saved_code));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, c.current));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.last_sound));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0)); // demo sounds off outside a game: no music
        EXPECT_TRUE(m.ram8_is(GM_TARGET_STATE, 1));
    }
}

TEST(SpecialSpawn, MusicRequestsInAGame) {
    struct Case {
        const char* name;
        uint32_t same_stage, music_flag;
        uint32_t request;
    };
    // The phase music follows every first object; the stop before it only leaves its trace in the
    // request word when it is the last one made.
    const Case cases[] = {{"another stage: the phase music", 0, 0, 150},
                          {"same stage with the flag", 1, 1, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Phase not running makes this a first object, and the game mode set below lets the
        // requests through although the demo sounds are off.
        spawn_machine(m, {0, 0, 0, c.same_stage, c.music_flag, 0xFF, 0});
        m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
        m.ram16(0x40A0CC, 5); // music still holding: the request only marks a change pending
        ASSERT_EQ(m.call(Zq_0C98EC, 0x0C98EC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.request));
        EXPECT_TRUE(m.ram8_is(0x40A1DD, 1));
        // The nine saved registers take 36 bytes, so the long at 40 is the return address of the
        // last call made directly from the spawn.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 40, 0x0C99F0));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

} // namespace
