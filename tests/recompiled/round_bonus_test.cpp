// Round bonus items, player pointers, the round clear check, the freeze timer and the round frame
// counter: their tables on the bare machine.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Runs recompiled routines one at a time on a fresh simulated machine and compares RAM, registers,
// flags and the leftovers under the stack pointer with expected values. Most tests are tables: a
// row fills RAM and ROM, one call is made at the routine's own address, and the effects are
// checked. A call result of 0 goes with a finished routine, and -1 with a bail, where it declines
// the case. The checks of changed ranges list what a call may write, so a stray write fails a row
// even where no value is compared. Helpers build shared starting states that rows then alter.
constexpr uint32_t P1 = 0x404948, P2 = 0x4049C8;

// Bit 31 of task 6's first long decides: clear means the task is free and the frame word goes up
// by one, set leaves it alone. The long itself stays in D0, which is how the test sees what was
// read.
TEST(RoundFrames, CountsWhileTaskSixIsFree) {
    struct Case {
        const char* name;
        uint32_t flags, frames, after;
    };
    const Case cases[] = {{"task free", 0x00, 5, 6}, {"task in use", 0x80, 5, 5}, {"wraps", 0x00, 0xFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The flags byte is the top byte of the big-endian long, so 0x80 gives 0x80030007. The
        // lower three bytes are filler that must come back unchanged in D0.
        m.ram32(GM_TASK_TABLE + 6 * TASK_SIZE, (c.flags << 24) | 0x030007);
        m.ram16(GM_ROUND_FRAMES, c.frames);
        m.regs.sr = 0x271F;
        m.regs.a[0] = 0x1234;
        ASSERT_EQ(m.call(Zq_00F008, 0x00F008), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_ROUND_FRAMES, c.after));
        EXPECT_TRUE(m.reg(D0, (c.flags << 24) | 0x030007));
        EXPECT_TRUE(m.reg(A0, 0x1234));
        // The call starts with X, N, Z, V and C all set (0x1F) and must end with X alone (0x10).
        // The same value holds when the counter wraps to 0, so Z here does not tell the caller
        // about the count.
        EXPECT_EQ(m.regs.sr, 0x2710);
        // The service frame stays below the stack, the stacked PC at the call's return.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x00F010));
        // The task number is passed as a word on the stack, and it remains just under the entry
        // stack pointer after the return.
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 6));
        EXPECT_TRUE(m.changed_only({{GM_ROUND_FRAMES, 2}, {m.entry.a[7] - 32, 32}}));
    }
}

// State 2 puts a player in play. The routine rebuilds bits 0 and 1 from the two states, keeps the
// upper bits, and compares the result with the previous byte. A difference, or the timer reaching
// 600, resets the timer, toggles the swap byte and rewrites the ordered pair; otherwise the timer
// just goes up by one.
TEST(PlayerPointers, Cases) {
    struct Case {
        const char* name;
        uint32_t s0, s1, bits, prev, timer, swap;
        uint32_t ptr0, ptr1, bits_after, timer_after, swap_after;
        bool swapped;
    };
    // In the second row the old bits 0x03 are stale: the states give 0x02, which equals the
    // previous byte, so nothing swaps. In the last row the states give 0x01 against a previous
    // 0x03, so the swap comes at count 7 without waiting for 600. With one player in play both
    // pointers name that player.
    const Case cases[] = {
        {"both, unchanged", 2, 2, 0xF3, 0xF3, 5, 0, P1, P2, 0xF3, 6, 0, false},
        {"only player 2", 0, 2, 0x03, 0x02, 5, 0, P2, P2, 0x02, 6, 0, false},
        {"only player 1", 2, 0, 0x01, 0x01, 5, 1, P1, P1, 0x01, 6, 1, false},
        {"600th call swaps", 2, 2, 0x03, 0x03, 599, 0, P1, P2, 0x03, 0, 1, true},
        {"a player leaves: at once", 2, 0, 0x03, 0x03, 7, 1, P1, P1, 0x01, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_PLAYER_STATE, c.s0);
        m.ram8(GM_PLAYER_STATE + 1, c.s1);
        m.ram8(GM_ROUNDS_IN_PLAY_BITS, c.bits);
        m.ram8(GM_ROUNDS_IN_PLAY_PREV, c.prev);
        m.ram16(GM_ROUNDS_PAIR_TIMER, c.timer);
        m.ram8(GM_ROUNDS_PAIR_SWAP, c.swap);
        // Marker values show whether the pair was rewritten: rows without a swap must still find
        // them.
        m.ram32(GM_ROUNDS_PLAYER_PAIR, 0x11111111);
        m.ram32(GM_ROUNDS_PLAYER_PAIR + 4, 0x22222222);
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.a[3] = 0xA3A3A3A3;
        ASSERT_EQ(m.call(Zq_0A7760, 0x0A7760), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, A3}));
        EXPECT_TRUE(m.kept({D0, A3}));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_PLAYER_PTR, c.ptr0));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_PLAYER_PTR + 4, c.ptr1));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_IN_PLAY_BITS, c.bits_after));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_IN_PLAY_PREV, c.bits_after));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_PAIR_TIMER, c.timer_after));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_PAIR_SWAP, c.swap_after));
        // A swap byte of 1 after the call stores the pointers in order, 0 stores them reversed.
        // The 600th call goes from 0 to 1 and so gives P1, P2.
        const uint32_t first = c.swapped ? (c.swap_after ? c.ptr0 : c.ptr1) : 0x11111111;
        const uint32_t second = c.swapped ? (c.swap_after ? c.ptr1 : c.ptr0) : 0x22222222;
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_PLAYER_PAIR, first));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_PLAYER_PAIR + 4, second));
        // The 21 bytes are the bits byte, the two pointers, the ordered pair, and 4 bytes for the
        // previous bits, the timer word and the swap byte. The 8 stack bytes are the saved D0 and
        // A3.
        EXPECT_TRUE(m.changed_only({{GM_ROUNDS_IN_PLAY_BITS, 1 + 8 + 8 + 4}, {m.entry.a[7] - 8, 8}}));
    }
}

// A bonus-cell record in work RAM: the timed item's cell (3, 4), the bonus code's cell (10, 12).
constexpr uint32_t CELLS = 0x40F000;

// Sets up a stage in which the conditions for a spawn hold, so that a row can break a single one.
// The two item codes differ, 40 for the timed item and 41 for the bonus code, so the effect made
// tells which branch ran.
void timed_stage(Machine& m, uint32_t clock) {
    m.ram16(GM_STAGE_AREA, 5);
    m.ram32(GM_ROUNDS_BONUS_ITEM_CLOCK, clock);
    m.ram32(GM_ROUNDS_BONUS_CELLS, CELLS);
    m.ram_bytes(CELLS, {3, 4, 10, 12});
    m.ram16(GM_ROUNDS_BONUS_ITEM_CODE, 40);
    m.ram16(GM_ROUNDS_BONUS_CODE, 41);
    m.ram16(GM_ROUND_TIMER, 60);
    m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
}

// The clock must match exactly. The timed item comes at 120, or at 29 when the hurry timer is
// running; the bonus code comes at 420, or at 30 in a hurry. Area 21, the random draw and the
// round's cleared bit each stop the spawn shown in their row.
TEST(TimedSpawns, Cases) {
    struct Case {
        const char* name;
        uint32_t clock, hurry, area, random, bits, mode, timer, item_code;
        int spawned; // 0 none, 1 the timed item, 2 the bonus code
    };
    // The row with a round timer of 59 is one below the lowest value at which the bonus code still
    // appears, and 121 is one clock step off the timed item's frame.
    const Case cases[] = {
        {"item at 120", 120, 0, 5, 0, 0, 2, 60, 40, 1},
        {"no item code", 120, 0, 5, 0, 0, 2, 60, 0, 0},
        {"item at 29 in a hurry", 29, 3, 5, 0, 0, 2, 60, 40, 1},
        {"120 in a hurry: nothing", 120, 3, 5, 0, 0, 2, 60, 40, 0},
        {"code at 420", 420, 0, 5, 0, 0, 2, 60, 40, 2},
        {"code at 30 in a hurry", 30, 1, 5, 0, 0, 2, 60, 40, 2},
        {"code outside a game", 420, 0, 5, 0, 0, 1, 60, 40, 0},
        {"round timer below 60", 420, 0, 5, 0, 0, 2, 59, 40, 0},
        {"area above 20", 120, 0, 21, 0, 0, 2, 60, 40, 0},
        {"random draw: off", 120, 0, 5, 1, 0, 2, 60, 40, 0},
        {"round cleared", 120, 0, 5, 0, 1, 2, 60, 40, 0},
        {"another frame", 121, 0, 5, 0, 0, 2, 60, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        timed_stage(m, c.clock);
        m.ram8(GM_ROUNDS_HURRY_TIMER, c.hurry);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_ROUNDS_BONUS_RANDOM, c.random);
        m.ram8(GM_ROUND_END_BITS, c.bits);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_ROUND_TIMER, c.timer);
        m.ram16(GM_ROUNDS_BONUS_ITEM_CODE, c.item_code);
        ASSERT_EQ(m.call(Zq_0A98E8, 0x0A98E8), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t effect = gm_object(GM_EFFECT_FIRST);
        if (c.spawned == 0) {
            // With the whole range of permitted changes on the stack, this also proves that no
            // slot of the effect pool was touched.
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}}));
            continue;
        }
        // Cells are byte pairs of column and row: the timed item uses the first pair, the bonus
        // code the second, two bytes on.
        const uint32_t pair = CELLS + (c.spawned == 1 ? 0 : 2);
        EXPECT_TRUE(m.ram16_is(field_addr(effect, OBJ_EFFECT_CODE), c.spawned == 1 ? 40 : 41));
        // A cell is 8 pixels wide and high, so the timed item's (3, 4) becomes x 24, y 32 and the
        // bonus code's (10, 12) becomes x 80, y 96.
        EXPECT_TRUE(m.ram16_is(field_addr(effect, SPR_X_INT), 8 * m.peek8(pair)));
        EXPECT_TRUE(m.ram16_is(field_addr(effect, SPR_Y_INT), 8 * m.peek8(pair + 1)));
        EXPECT_TRUE(m.reg(A1, pair));
        // The return address left below the stack differs between the two branches, which shows
        // which of the two calls made the effect.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 10, c.spawned == 1 ? 0x0A993C : 0x0A9998));
    }
}

TEST(TimedSpawns, FullPoolIsNotRetried) {
    Machine m;
    timed_stage(m, 120);
    // Marks every effect slot as live, so the spawn finds no place.
    for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) m.ram8(gm_object(GM_EFFECT_FIRST + i), 0x80);
    ASSERT_EQ(m.call(Zq_0A98E8, 0x0A98E8), 0);
    EXPECT_TRUE(m.returned());
    // A full pool is an ordinary outcome, not a bail: the call returns 0 and carry is left set.
    EXPECT_TRUE(m.cc("C"));
}

// The routine bails when the enable byte is set and bit 1 of the round end bits is raised.
// Otherwise it steps two byte timers down, and a timer with its top bit set is left alone, so 0
// goes to 0xFF and then rests there.
TEST(BonusSignal, Cases) {
    struct Case {
        const char* name;
        uint32_t enable, bits, hurry, flash;
        int result;
        uint32_t hurry_after, flash_after;
    };
    // 0xFD has every bit but bit 1, so the second row shows that the other bits do not count as a
    // signal. The third row has the signal bit without the enable, and its hurry timer steps from
    // 0 to 0xFF while the flash timer already rests at 0xFF.
    const Case cases[] = {
        {"signal due: bail before anything", 1, 0x02, 5, 5, -1, 5, 5},
        {"enabled, nothing pending", 1, 0xFD, 5, 0, 0, 4, 0xFF},
        {"pending but not enabled", 0, 0x02, 0, 0xFF, 0, 0xFF, 0xFF},
        {"both counted", 0, 0, 0x7F, 1, 0, 0x7E, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_BONUS_SIGNAL_ENABLE, c.enable);
        m.ram8(GM_ROUND_END_BITS, c.bits);
        m.ram8(GM_ROUNDS_HURRY_TIMER, c.hurry);
        m.ram8(GM_BONUS_FLASH_TIMER, c.flash);
        ASSERT_EQ(m.call(Zq_0A9B02, 0x0A9B02), c.result);
        EXPECT_TRUE(m.port_writes().empty());
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_HURRY_TIMER, c.hurry_after));
        EXPECT_TRUE(m.ram8_is(GM_BONUS_FLASH_TIMER, c.flash_after));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, c.bits));
        if (c.result < 0) {
            // A bail must come before the first write: both timers keep their 5, so they cannot be
            // counted twice for one frame.
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        // The two timers are neighbouring bytes, so one range of 2 covers both.
        EXPECT_TRUE(m.changed_only({{GM_ROUNDS_HURRY_TIMER, 2}}));
        // Z comes from the test of the clear signal bit, which is reached only when the enable
        // byte is set; the other rows leave the flags unchecked.
        if (c.enable) {
            EXPECT_TRUE(m.cc("Z"));
        }
    }
}

// Fills the four fields of one actor record that the enemy walks look at. The facing byte is zero
// unless a test wants a marked enemy, which it gets with 0x80.
void enemy(Machine& m, uint32_t i, uint32_t flags, uint32_t behaviour, uint32_t hit, uint32_t facing = 0) {
    const uint32_t e = gm_actor(i);
    m.ram8(field_addr(e, SPR_FLAGS), flags);
    m.ram8(field_addr(e, SPR_FACING), facing);
    m.ram16(field_addr(e, ACT_BEHAVIOUR_NUMBER), behaviour);
    m.ram16(field_addr(e, ACT_HIT_KIND), hit);
}

// With none of the over, event and gone flags set, the routine walks the enemies: D6 counts live
// records and D5 those still to beat. Knocked-out enemies (hit kind 2 or 3) stay out of D5, and
// while the round is clearing D5 stays 0. Once the gone flag is set, the walk is skipped and a
// frame count runs to 400, where the round over flag is raised.
TEST(RoundClearCheck, Cases) {
    struct Enemy {
        uint32_t i, flags, behaviour, hit;
    };
    struct Case {
        const char* name;
        uint32_t over, event, gone, clearing, count;
        std::vector<Enemy> enemies;
        int result;
        uint32_t d5, d6, gone_after, count_after, over_after;
    };
    // In the row with enemies to beat, record 0 counts in both registers, record 3 is knocked out
    // and counts only in D6, and record 5 is not live: D5 is 1, D6 is 2. While clearing, the gone
    // flag waits for D6 to reach 0.
    const Case cases[] = {
        {"round over: nothing", 1, 0, 1, 0, 500, {}, 0, 0x55, 0x66, 1, 500, 1},
        {"round event: nothing", 0, 1, 1, 0, 10, {}, 0, 0x55, 0x66, 1, 10, 0},
        {"gone: counting", 0, 0, 1, 1, 398, {}, 0, 0x55, 0x66, 1, 399, 0},
        {"gone: 399 gives the round over", 0, 0, 1, 1, 399, {}, 0, 0x55, 0x66, 1, 400, 1},
        {"enemies still to beat",
         0,
         0,
         0,
         0,
         0,
         {{0, 0x80, 1, 0}, {3, 0x80, 0, 2}, {5, 0x00, 1, 0}},
         0,
         1,
         2,
         0,
         0,
         0},
        {"clearing: the last records go", 0, 0, 0, 1, 0, {{2, 0x00, 1, 0}}, 0, 0, 0, 1, 0, 0},
        {"clearing: records still live", 0, 0, 0, 1, 0, {{2, 0x80, 1, 0}}, 0, 0, 1, 0, 0, 0},
        {"hit kind 4 still counts", 0, 0, 0, 0, 0, {{0, 0x80, 0, 4}}, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_ROUND_OVER_FLAG, c.over);
        m.ram8(GM_ROUND_EVENT_FLAG, c.event);
        m.ram8(GM_ENEMIES_GONE_FLAG, c.gone);
        m.ram8(GM_ROUNDS_ROUND_CLEAR, c.clearing);
        m.ram16(GM_ROUNDS_CLEAR_COUNT, c.count);
        for (const Enemy& e : c.enemies) enemy(m, e.i, e.flags, e.behaviour, e.hit);
        // Marker values: if the routine returns before its walk, D5, D6 and D7 must come back as
        // they were.
        m.regs.d[5] = 0x55;
        m.regs.d[6] = 0x66;
        m.regs.d[7] = 0x77770003;
        ASSERT_EQ(m.call(Zq_01D3EE, 0x01D3EE), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D5, c.d5));
        EXPECT_TRUE(m.reg(D6, c.d6));
        // The walk runs only if all three flags are clear on entry.
        const bool counted = !c.over && !c.event && !c.gone;
        // The loop counter is the low word of D7, which ends at -1 when the walk has passed the
        // last record; the upper word 0x7777 is not part of the count and must survive.
        EXPECT_TRUE(m.reg(D7, counted ? 0x7777FFFF : 0x77770003));
        if (counted) {
            // The walking pointer ends on player 1's record, which lies straight after the last
            // enemy.
            EXPECT_TRUE(m.reg(A6, 0x404948));
        }
        EXPECT_TRUE(m.ram8_is(GM_ENEMIES_GONE_FLAG, c.gone_after));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_CLEAR_COUNT, c.count_after));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_OVER_FLAG, c.over_after));
        // The two bytes from the round over flag take in the gone flag, which changes in the row
        // where the last records go.
        EXPECT_TRUE(m.changed_only({{GM_ROUNDS_CLEAR_COUNT, 2}, {GM_ROUND_OVER_FLAG, 2}}));
    }
}

// The round clear's start: two knocked-out enemies still live, plorbs in every state, the first
// special record live, and the bonus tables: plorb code 200 + k and extra effect 250 + k for index
// k + 1 (the word after the twelfth extra effect is 299), digit code 300 + d, and area 3's stage
// list (1: 280, 4: 281, then its end before a pair for stage 2).
constexpr uint32_t STAGE_LIST = 0x0F1000, OPEN_LIST = 0x0F2000;
const uint32_t HELD = gm_actor(3); // caught in plorb 0
constexpr uint32_t SPECIAL = 0x403C48;

uint32_t plorb(uint32_t i) {
    return gm_object(i);
}

// No live enemy is left to beat, and neither the clearing nor the gone flag is set, so a call of
// the check on this state starts the round clear. Callers still choose area, stage, bonus index
// and players.
void clear_stage(Machine& m) {
    enemy(m, 0, 0x80, 0, 2);
    enemy(m, 9, 0x80, 0, 3);
    m.ram8(field_addr(HELD, SPR_MISC), 0xC5);
    struct Plorb {
        uint32_t i, flags, state, x, y, held;
    };
    // The rows cover states 0, 6, 2 and 1, plus a plorb that is not live. Only plorb 0 holds an
    // enemy, so its removal must also release that enemy.
    const Plorb plorbs[] = {{0, 0x80, 0, 40, 50, HELD},
                            {1, 0x88, 6, 60, 70, 0},
                            {2, 0x80, 2, 1, 2, 0},
                            {3, 0x00, 1, 3, 4, 0},
                            {5, 0x80, 1, 80, 90, 0}};
    for (const Plorb& p : plorbs) {
        // Bytes 1 to 3 get nonzero filler so that the later check for a zero long proves that four
        // bytes were cleared, not just the flags byte.
        Record(m, plorb(p.i))
            .b(0, p.flags)
            .b(1, 0x11)
            .b(2, 0x22)
            .b(3, 0x33)
            .w(SPR_X_INT, p.x)
            .w(SPR_Y_INT, p.y);
        m.ram8(plorb(p.i) + 43, p.state);
        m.ram32(plorb(p.i) + 34, p.held);
    }
    m.ram16(GM_PLORB_LIVE_COUNT, 10);
    // Record 0 is live, record 2 is not, and record 4 is live but beyond the four records that are
    // marked, so it catches a loop that runs too far.
    m.ram8(SPECIAL, 0x80);
    m.ram8(SPECIAL + 2 * OBJECT_SIZE, 0x00);
    m.ram8(SPECIAL + 4 * OBJECT_SIZE, 0x80);
    m.ram8(GM_ROUND_END_BITS, 0x40);
    // Marker words: the code word keeps 0x7777 when no list or digit code is chosen, while the
    // state word is overwritten on every path tested.
    m.ram16(GM_ROUNDS_CLEAR_BONUS_CODE, 0x7777);
    m.ram16(GM_ROUNDS_CLEAR_BONUS_STATE, 0x5555);
    for (uint32_t i = 0; i < 8; i++) m.ram8(GM_ROUNDS_SCORE_DIGITS + i, 0xEE);
    for (uint32_t k = 0; k < 16; k++) m.rom16(GM_ROUNDS_ROM_INDEX_PLORB_CODES + 2 * k, 200 + k);
    for (uint32_t k = 0; k < 12; k++) m.rom16(GM_ROUNDS_ROM_INDEX_EXTRA_CODES + 2 * k, 250 + k);
    m.rom16(GM_ROUNDS_ROM_INDEX_EXTRA_CODES + 2 * 12, 299);
    for (uint32_t d = 0; d < 20; d++) m.rom16(GM_ROUNDS_ROM_DIGIT_CODES + 2 * d, 300 + d);
    // The list pointers are indexed by area minus one, so area 3 uses entry 2.
    m.rom32(GM_ROUNDS_ROM_STAGE_BONUS_LISTS + 4 * 2, STAGE_LIST);
    // Pairs of stage and code, read until a stage matches or the word 0x8000 comes up. Stage 4
    // finds 281; stage 2 meets the end first, so the 282 behind it must never be chosen.
    m.rom_words(STAGE_LIST, {1, 280, 4, 281, 0x8000, 290, 2, 282});
    m.rom32(GM_ROUNDS_ROM_STAGE_BONUS_LISTS + 4 * 4, OPEN_LIST); // area 5: zero words, no end
}

struct Effect {
    uint32_t code, x, y;
};

// The bonus is looked for in a fixed order: a nonzero bonus index (state 0), then the area's list
// for this stage (state 1), then the last two score digits of the players (state 2). The code
// found turns the plorbs into effects; with no code they stay in the pool in state 5.
TEST(RoundClearStart, BonusPaths) {
    struct Player {
        uint32_t state, score;
    };
    struct Case {
        const char* name;
        uint32_t area, stage, index;
        Player p1, p2;
        uint32_t state_after;
        int code;                     // the chosen list or digit code, -1 none
        std::vector<Effect> extras;   // effects besides the converted plorbs, in pool order
        int plorb_code;               // the plorbs' effect, -1: left in the pool in state 5
        std::vector<uint32_t> digits; // score digit bytes 0-7 after (empty: untouched)
    };
    const uint32_t E = 0xEE;
    // Index 2 uses table entry 1: plorb code 201 and extra effect 251. Index 13 would read the 299
    // behind the twelve extras, so no extra is made. In the list row both scores end in a pair, 11
    // and 22, yet the list wins. A score of 1234577 gives last digit 7 and tens digit 7, hence 300
    // + 7 = 307; 912 and 12 end in the same two digits and give the shared code 311.
    const std::vector<Case> cases = {
        {"knocked-out enemies only: index 2", 3, 4, 2, {0, 0}, {0, 0}, 0, -1, {{251, 160, 0}}, 201, {}},
        {"index 12: the last extra effect", 3, 4, 12, {0, 0}, {0, 0}, 0, -1, {{261, 160, 0}}, 211, {}},
        {"index 13: no extra effect", 3, 4, 13, {0, 0}, {0, 0}, 0, -1, {}, 212, {}},
        {"area 1: its effect first", 1, 4, 1, {0, 0}, {0, 0}, 0, -1, {{313, 0, 0}, {250, 160, 0}}, 200, {}},
        {"the stage's list", 3, 4, 0, {2, 11}, {2, 22}, 1, 281, {}, 281, {}},
        {"the list ends before stage 2: player 1's 77",
         3,
         2,
         0,
         {2, 1234577},
         {0, 55},
         2,
         307,
         {},
         307,
         {7, E, E, E, 7, E, E, E}},
        {"player 2 is tried first", 3, 5, 0, {2, 33}, {2, 55}, 2, 305, {}, 305, {E, 5, E, E, E, 5, E, E}},
        {"player 1's pair after player 2's none",
         3,
         5,
         0,
         {2, 44},
         {2, 12},
         2,
         304,
         {},
         304,
         {4, 2, E, E, 4, 1, E, E}},
        {"both end in 12: the shared pair",
         3,
         5,
         0,
         {2, 912},
         {2, 12},
         2,
         311,
         {},
         311,
         {2, 2, E, E, 1, 1, E, E}},
        {"last digits shared, tens not: no code",
         3,
         5,
         0,
         {2, 12},
         {2, 32},
         2,
         -1,
         {},
         -1,
         {2, 2, E, E, 1, 3, E, E}},
        {"one player without a pair: no code",
         3,
         5,
         0,
         {2, 12},
         {1, 33},
         2,
         -1,
         {},
         -1,
         {2, E, E, E, 1, E, E, E}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        clear_stage(m);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_ROUNDS_CLEAR_BONUS_INDEX, c.index);
        m.ram8(GM_PLAYER_STATE, c.p1.state);
        m.ram8(GM_PLAYER_STATE + 1, c.p2.state);
        m.ram32(GM_PLAYER_SCORE, c.p1.score);
        m.ram32(GM_PLAYER_SCORE + 4, c.p2.score);
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.d[6] = 0x66;
        m.regs.d[7] = 0x77770003;
        ASSERT_EQ(m.call(Zq_01D3EE, 0x01D3EE), 0);
        // A player outside state 2 is passed over: a score of 55 in state 0 gives no code and its
        // digit bytes stay 0xEE.
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_ROUND_CLEAR, 1));
        EXPECT_TRUE(m.ram8_is(GM_ENEMIES_GONE_FLAG, 1));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_OVER_FLAG, 0));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, 0x41));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_CLEAR_BONUS_STATE, c.state_after));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_CLEAR_BONUS_CODE, c.code < 0 ? 0x7777 : c.code));
        EXPECT_TRUE(m.reg(D5, 0));
        // D6 holds the chosen code; without one it still holds the walk's count of live records,
        // the two knocked-out enemies.
        EXPECT_TRUE(m.reg(D6, c.code < 0 ? 2 : c.code));
        EXPECT_TRUE(m.reg(D7, 0x7777FFFF));
        EXPECT_TRUE(m.reg(A6, 0x404948));
        // A nonzero index is made zero-based in the low word of D0, so index 12 gives 0xD0D0000B.
        // With index 0 the register comes back whole.
        EXPECT_TRUE(m.reg(D0, c.index ? 0xD0D00000 | (c.index - 1) : 0xD0D0D0D0));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x01D47C));
        // The effects in pool order: those made before the plorbs, the plorbs' own, the rest.
        std::vector<Effect> want;
        // Area 1's own effect takes the first slot, before the plorbs are converted; the extra
        // effect comes after them.
        const size_t before = c.area == 1 ? 1 : 0;
        want.insert(want.end(), c.extras.begin(), c.extras.begin() + before);
        if (c.plorb_code >= 0) {
            const uint32_t code = static_cast<uint32_t>(c.plorb_code);
            // The new effects stand where plorbs 0, 1 and 5 were.
            want.insert(want.end(), {{code, 40, 50}, {code, 60, 70}, {code, 80, 90}});
        }
        want.insert(want.end(), c.extras.begin() + before, c.extras.end());
        for (size_t n = 0; n < want.size(); n++) {
            const uint32_t e = gm_object(GM_EFFECT_FIRST + static_cast<uint32_t>(n));
            EXPECT_TRUE(m.ram8_is(e, 0x88));
            EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), want[n].code));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), want[n].x));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), want[n].y));
        }
        // The slot after the last expected effect must be empty, so an effect too many fails here.
        EXPECT_TRUE(m.ram8_is(gm_object(GM_EFFECT_FIRST + static_cast<uint32_t>(want.size())), 0));
        // The ranges of two and four bytes span neighbouring fields: the gone flag with the byte
        // after it, and the bonus code word with its state word.
        std::vector<ram_range_t> allowed = {
            {GM_ENEMIES_GONE_FLAG, 2},
            {GM_ROUND_END_BITS, 1},
            {GM_ROUNDS_CLEAR_BONUS_CODE, 4},
            {GM_ROUNDS_SCORE_DIGITS, 8},
            {GM_EFFECT_COUNTER, 2},
            {SPECIAL + 1, 1},
            {SPECIAL + 49, 1},
            {SPECIAL + 54, 1},
            {gm_object(GM_EFFECT_FIRST), 64 * static_cast<uint32_t>(want.size())},
            {m.entry.a[7] - 128, 128}};
        if (c.plorb_code >= 0) {
            // Flying, floating and bursting plorbs leave; one about to burst and the dead one stay.
            for (uint32_t i : {0u, 1u, 5u}) {
                // Only the first long of a removed plorb is cleared; the rest of its record may
                // not change.
                EXPECT_TRUE(m.ram32_is(plorb(i), 0));
                allowed.push_back({plorb(i), 4});
            }
            EXPECT_TRUE(m.ram8_is(plorb(2), 0x80));
            EXPECT_TRUE(m.ram8_is(plorb(2) + 43, 2));
            // Three plorbs leave, so the live count goes from 10 to 7.
            EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, 7));
            // Releasing the held enemy clears bit 6 alone: 0xC5 becomes 0x85.
            EXPECT_TRUE(m.ram8_is(field_addr(HELD, SPR_MISC), 0x85));
            allowed.push_back({GM_PLORB_LIVE_COUNT, 2});
            allowed.push_back({field_addr(HELD, SPR_MISC), 1});
        } else {
            // Without a code, each live plorb goes to state 5, including the one in state 2 that a
            // conversion would leave alone. The live count and the held enemy stay as they were.
            for (uint32_t i : {0u, 1u, 2u, 5u}) {
                EXPECT_TRUE(m.ram8_is(plorb(i) + 43, 5));
                allowed.push_back({plorb(i) + 43, 1});
            }
            EXPECT_TRUE(m.ram8_is(plorb(3) + 43, 1));
        }
        // Bytes 0 and 1 hold the last digits of players 1 and 2, bytes 4 and 5 their tens digits.
        // Player 2 is examined first, so when that score has a pair, player 1's bytes are not
        // written.
        for (size_t i = 0; i < c.digits.size(); i++) {
            EXPECT_TRUE(m.ram8_is(GM_ROUNDS_SCORE_DIGITS + static_cast<uint32_t>(i), c.digits[i]));
        }
        if (c.digits.empty()) {
            EXPECT_TRUE(m.ram32_is(GM_ROUNDS_SCORE_DIGITS, 0xEEEEEEEE));
        }
        // The live specials among the first four are marked.
        EXPECT_TRUE(m.ram8_is(SPECIAL + 1, 0x80));
        EXPECT_TRUE(m.ram8_is(SPECIAL + 49, 1));
        EXPECT_TRUE(m.ram8_is(SPECIAL + 4 * OBJECT_SIZE + 49, 0));
        EXPECT_TRUE(m.changed_only(allowed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// Area 5's list consists of zero words, so it has neither a pair for stage 2 nor an end word. The
// search has to give up with a bail instead of running on through ROM.
TEST(RoundClearStart, StageListWithoutItsEndBails) {
    Machine m;
    clear_stage(m);
    m.ram16(GM_STAGE_AREA, 5);
    m.ram16(GM_STAGE_NUMBER, 2);
    EXPECT_EQ(m.call(Zq_01D3EE, 0x01D3EE), -1);
    EXPECT_TRUE(m.port_writes().empty());
}

// The timer steps down by one unless it is 0, and the new value is compared with the previous one.
// From 0 to nonzero the freeze begins and moving enemies stop; from nonzero to 0 it ends and the
// stage tune is asked for. Other combinations only count.
TEST(FreezeTimer, Cases) {
    struct Case {
        const char* name;
        uint32_t t, f, demo_off, mode, round_timer, tune, current;
        std::vector<uint32_t> enemies; // behaviour numbers of live enemies 0..
        int result;
        uint32_t t_after, f_after, d0, d1;
        std::vector<uint32_t> stopped; // enemies given hit kind 4 and behaviour 0
    };
    // A timer of 1 with a previous value of 0 is already 0 after the step, so no start is seen. A
    // timer of 0 with a previous 40 counts as an end although the timer did not run down here. At
    // round timer 0 no tune is asked for, and D0 keeps the previous value 2 in place of tune 7.
    const Case cases[] = {
        {"idle", 0, 0, 0, 2, 100, 7, 7, {}, 0, 0, 0, 0, 0, {}},
        {"running", 50, 51, 0, 2, 100, 7, 7, {1}, 0, 49, 49, 51, 49, {}},
        {"one frame stops nothing", 1, 0, 0, 2, 100, 7, 7, {1}, 0, 0, 0, 0, 0, {}},
        {"begins without the tune, nobody moving", 90, 0, 0xFF, 1, 100, 7, 7, {0}, 0, 89, 89, 0, 89, {}},
        {"begins without the tune: the moving enemy stops",
         90,
         0,
         0xFF,
         1,
         100,
         7,
         7,
         {0, 3},
         0,
         89,
         89,
         0,
         89,
         {1}},
        {"ends, the stage tune playing", 1, 2, 0, 2, 100, 7, 7, {}, 0, 0, 0, 7, 0, {}},
        {"ends, round timer 0", 1, 2, 0, 2, 0, 7, 3, {}, 0, 0, 0, 2, 0, {}},
        {"cleared from outside", 0, 40, 0xFF, 1, 100, 7, 3, {}, 0, 0, 0, 7, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_FREEZE_TIMER, c.t);
        m.ram16(GM_ROUNDS_FREEZE_PREV, c.f);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_ROUND_TIMER, c.round_timer);
        m.ram16(GM_STAGE_TUNE, c.tune);
        m.ram16(GM_MUSIC_CURRENT, c.current);
        for (uint32_t i = 0; i < c.enemies.size(); i++) enemy(m, i, 0x80, c.enemies[i], 0);
        // Marks the upper halves of D0 and D1: the routine works on words, so these halves must
        // survive.
        m.regs.d[0] = 0xAAAA0000;
        m.regs.d[1] = 0xBBBB0000;
        m.regs.a[6] = 0xA6A6A6A6;
        ASSERT_EQ(m.call(Zq_01D484, 0x01D484), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_FREEZE_TIMER, c.t_after));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_FREEZE_PREV, c.f_after));
        EXPECT_TRUE(m.reg(D0, 0xAAAA0000 | c.d0));
        EXPECT_TRUE(m.reg(D1, 0xBBBB0000 | c.d1));
        EXPECT_TRUE(m.reg(A6, 0xA6A6A6A6)); // the walk's saves put it back
        // The previous value and the timer are neighbouring words, covered by one range of 4
        // bytes.
        std::vector<ram_range_t> allowed = {{GM_ROUNDS_FREEZE_PREV, 4}, {m.entry.a[7] - 64, 64}};
        for (uint32_t i : c.stopped) {
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(i), ACT_HIT_KIND), GM_ROUNDS_HIT_FROZEN));
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(i), ACT_BEHAVIOUR_NUMBER), 0));
            allowed.push_back({gm_actor(i), ACTOR_SIZE});
        }
        if (!c.stopped.empty()) {
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(0), ACT_HIT_KIND), 0)); // behaviour 0: not moving
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// Every sound code a one-channel entry on channel code & 0x3F with level 0x44, but the one whose
// entry type makes the sound routines bail.
constexpr uint32_t SOUND_TABLE = 0x0E8000, SOUND_ENTRIES = 0x0E9000, BAD_SOUND = 99;

// Builds a sound table of 200 codes whose entries lie 4 bytes apart. The one code passed as bad
// gets type 9 in its first byte and makes the sound routines bail; the others get type 0.
void sound_table(Machine& m, uint32_t bad = BAD_SOUND) {
    m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
    for (uint32_t code = 0; code < 200; code++) {
        m.rom32(SOUND_TABLE + 4 * code, SOUND_ENTRIES + 4 * code);
        m.rom_bytes(SOUND_ENTRIES + 4 * code, {code == bad ? 9u : 0u, code & 0x3F, 0x44});
    }
    // The limit is the highest valid code, 199, not the number of codes.
    m.rom16(GM_ROM_SOUND_LIMIT, 199);
}

// A start (03 81 ch, 04 86 ch 44) or a stop (04 86 ch 00, 03 82 ch) in the ring from `at`, and the
// write position published after it.
std::vector<port_write_t> ring(uint32_t at, bool start, uint32_t ch) {
    const std::vector<uint32_t> bytes = start ? std::vector<uint32_t>{3, 0x81, ch, 4, 0x86, ch, 0x44}
                                              : std::vector<uint32_t>{4, 0x86, ch, 0, 3, 0x82, ch};
    std::vector<port_write_t> v;
    // The position counts bytes written, so a command sequence from 0 fills positions 0 to 6 and
    // the next one starts at 7.
    for (uint32_t b : bytes) v.push_back({SND_RING + at++, static_cast<uint8_t>(b)});
    // The published position is doubled and written high byte first: after seven bytes it is 14,
    // after a second sequence 28. It comes after the data, so a reader that follows it does not
    // meet unwritten bytes.
    v.push_back({SND_RING_INDEX, static_cast<uint8_t>((2 * at) >> 8)});
    v.push_back({SND_RING_INDEX + 1, static_cast<uint8_t>(2 * at)});
    return v;
}

// A new tune cannot follow at once on one that is playing: the old one is stopped, the current
// tune becomes 0xFFFF, a gap of 3 is set and the request waits with the pending byte raised. With
// nothing playing and no gap, the tune starts in the same call.
TEST(FreezeTimer, MusicRequest) {
    struct Case {
        const char* name;
        uint32_t t, f, mode, current, gap;
        uint32_t current_after, request_after, gap_after, pending_after, last_sound, d0;
        std::vector<port_write_t> writes;
    };
    auto both = [](std::vector<port_write_t> a, const std::vector<port_write_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The stage tune 7 is followed by sound 179, on channel 179 & 0x3F = 51. The two starts
    // publish their positions separately, so the first position write sits between the two
    // sequences.
    const auto tune_and_follower = both(ring(0, true, 7), ring(7, true, 179 & 0x3F));
    // A gap already running in a game sends nothing: the request is stored and the gap keeps its 2
    // for the sequencer to finish. In mode 1 the same gap does not hold the tune back. Tune 146
    // uses channel 146 & 0x3F = 18.
    const std::vector<Case> cases = {
        {"begins, a tune playing: it stops, 146 waits", 90, 0, 2, 7, 0, 0xFFFF, 146, 3, 1, 0, 0,
         ring(0, false, 7)},
        {"begins, nothing playing: 146 starts", 90, 0, 2, 0xFFFF, 0, 146, 146, 3, 0, 146, 7,
         ring(0, true, 146 & 0x3F)},
        {"begins during the gap: left to the sequencer", 90, 0, 2, 7, 2, 7, 146, 2, 1, 0, 0, {}},
        {"ends, another tune playing: it stops, the stage tune waits", 1, 2, 2, 3, 0, 0xFFFF, 7, 3, 1, 0, 7,
         ring(0, false, 3)},
        {"ends during the gap: the stage tune waits", 1, 2, 2, 146, 2, 146, 7, 2, 1, 0, 7, {}},
        {"ends, nothing playing: the stage tune and its follower", 1, 2, 2, 0xFFFF, 0, 7, 7, 3, 0, 179, 7,
         tune_and_follower},
        {"cleared from outside: the stage tune", 0, 40, 2, 0xFFFF, 0, 7, 7, 3, 0, 179, 7, tune_and_follower},
        {"cleared outside a game: at once despite the gap", 0, 40, 1, 0xFFFF, 2, 7, 7, 3, 0, 179, 7,
         tune_and_follower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sound_table(m);
        m.ram16(GM_FREEZE_TIMER, c.t);
        m.ram16(GM_ROUNDS_FREEZE_PREV, c.f);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_ROUND_TIMER, 100);
        m.ram16(GM_STAGE_TUNE, 7);
        m.ram16(GM_MUSIC_CURRENT, c.current);
        m.ram16(GM_MUSIC_REQUEST, 0xFFFF);
        m.ram8(MUSIC_GAP, c.gap);
        if (c.current != 0xFFFF)
            m.ram8(GM_SOUND_PENDING + (c.current & 0x3F), c.current & 0x3F); // its channel
        enemy(m, 0, 0x80, 3, 0);                                             // moving
        enemy(m, 1, 0x80, 0, 4);                                             // frozen
        m.ram16(field_addr(gm_actor(1), ACT_START_BEHAVIOUR), 6);
        m.regs.d[0] = 0xAAAA0000;
        m.regs.d[1] = 0xBBBB0000;
        m.regs.a[6] = 0xA6A6A6A6;
        ASSERT_EQ(m.call(Zq_01D484, 0x01D484), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_EQ(m.port_writes(), c.writes);
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, c.current_after));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.request_after));
        EXPECT_TRUE(m.ram8_is(MUSIC_GAP, c.gap_after));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.pending_after));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.last_sound));
        // A timer already at 0 must stay there and not wrap to 0xFFFF.
        const uint32_t left = c.t ? c.t - 1 : 0;
        EXPECT_TRUE(m.ram16_is(GM_FREEZE_TIMER, left));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_FREEZE_PREV, left));
        EXPECT_TRUE(m.reg(D0, 0xAAAA0000 | c.d0));
        EXPECT_TRUE(m.reg(D1, 0xBBBB0000 | left));
        EXPECT_TRUE(m.reg(A6, 0xA6A6A6A6));
        // The freeze's start stops the moving enemy; its end starts the frozen one again.
        const bool begins = c.f == 0;
        const uint32_t changed = begins ? 0 : 1;
        EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(changed), ACT_BEHAVIOUR_NUMBER), begins ? 0 : 6));
        // At the start, enemy 0 gets hit kind 4. At the end it is a moving enemy that was never
        // frozen, so its hit kind stays 0.
        EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(0), ACT_HIT_KIND), begins ? 4 : 0));
        std::vector<ram_range_t> allowed = {{GM_ROUNDS_FREEZE_PREV, 4},
                                            {GM_MUSIC_CURRENT, 2},
                                            {GM_MUSIC_REQUEST, 2},
                                            {MUSIC_GAP, 2},
                                            {GM_LAST_SOUND, 2},
                                            {GM_SOUND_CMD, 8},
                                            {gm_actor(changed), ACTOR_SIZE},
                                            {m.entry.a[7] - 64, 64}};
        // One byte per channel may change: that of the tune before, the tune after and the
        // follower. 0xFFFF means no tune, so it has no channel byte.
        for (uint32_t code : {c.current, c.current_after, 179u})
            if (code != 0xFFFF) allowed.push_back({GM_SOUND_PENDING + (code & 0x3F), 1});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// The request's bails come before its first ring write: the stop of a tune whose entry is unknown,
// and the follower of the stage tune, which would go out after the tune's own commands.
TEST(FreezeTimer, MusicRequestBailsBeforeTheRing) {
    struct Case {
        const char* name;
        uint32_t t, f, current, bad;
    };
    // In the second row tune 7 itself is playable and only sound 179 is bad, so both entries have
    // to be checked before the first byte of either goes out.
    const Case cases[] = {{"the stop of the playing tune", 90, 0, BAD_SOUND, BAD_SOUND},
                          {"the stage tune's follower", 1, 2, 0xFFFF, 179}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sound_table(m, c.bad);
        m.ram16(GM_FREEZE_TIMER, c.t);
        m.ram16(GM_ROUNDS_FREEZE_PREV, c.f);
        m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
        m.ram16(GM_ROUND_TIMER, 100);
        m.ram16(GM_STAGE_TUNE, 7);
        m.ram16(GM_MUSIC_CURRENT, c.current);
        EXPECT_EQ(m.call(Zq_01D484, 0x01D484), -1);
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// When a freeze ends, an enemy gets its start behaviour back only if it is live, has hit kind 4
// and has no mark in its facing byte. Three of the four enemies fail one of these conditions each.
TEST(FreezeTimer, ResumeSkipsEnemiesNotFrozenOrMarked) {
    Machine m;
    m.ram16(GM_FREEZE_TIMER, 0);
    m.ram16(GM_ROUNDS_FREEZE_PREV, 5);
    // A round timer of 0 keeps the stage tune out of this test, so no sound table is needed.
    m.ram16(GM_ROUND_TIMER, 0);
    enemy(m, 0, 0x80, 0, 2);       // knocked out, not frozen
    enemy(m, 1, 0x80, 0, 4, 0x80); // frozen but marked
    enemy(m, 2, 0x00, 0, 4);       // not live
    enemy(m, 3, 0x80, 0, 4);       // frozen: it takes its start behaviour again
    m.ram16(field_addr(gm_actor(3), ACT_START_BEHAVIOUR), 6);
    ASSERT_EQ(m.call(Zq_01D484, 0x01D484), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(3), ACT_BEHAVIOUR_NUMBER), 6));
    EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(3), ACT_HIT_KIND), 4)); // the resume leaves the hit kind
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 22, 0x01B8D0));
    EXPECT_TRUE(
        m.changed_only({{GM_ROUNDS_FREEZE_PREV, 2}, {gm_actor(3), ACTOR_SIZE}, {m.entry.a[7] - 64, 64}}));
}

// The table entry is (1800 - count) / 60, with the remainder left in D1. A count of 1000 leaves
// 800, which is entry 13 with remainder 20; 0 gives the last entry, 30. Counts of 1800 and above,
// up to 0xFFFF, are held to entry 0 with remainder 0.
TEST(TimedItemCode, ByThePreviousCount) {
    struct Case {
        uint32_t count, entry, d1;
    };
    const Case cases[] = {{0, 30, 0},     {1799, 0, 1}, {1800, 0, 0},
                          {0xFFFF, 0, 0}, {1740, 1, 0}, {1000, 13, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Machine m;
        // The 31 entries cover indexes 0 to 30, the whole range the division can give.
        for (uint32_t i = 0; i < 31; i++) m.rom16(GM_ROUNDS_ROM_TIMED_CODES + 2 * i, 100 + i);
        m.ram16(GM_ROUNDS_PREV_CLOCK, c.count);
        // One long marks two neighbouring words, the item code and the clear bonus index, and the
        // call must replace both.
        m.ram32(GM_ROUNDS_BONUS_ITEM_CODE, 0x12345678);
        m.ram8(GM_ROUND_END_BITS, 0xFF);
        ASSERT_EQ(m.call(Zq_0AB8F4, 0x0AB8F4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_ITEM_CODE, 100 + c.entry));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_CLEAR_BONUS_INDEX, 0));
        // Only bit 0, the cleared bit that blocks the timed spawns, is dropped for the new round.
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, 0xFE));
        EXPECT_TRUE(m.reg(D0, c.entry));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(A1, GM_ROUNDS_ROM_TIMED_CODES));
        EXPECT_TRUE(m.changed_only({{GM_ROUNDS_BONUS_ITEM_CODE, 4}, {GM_ROUND_END_BITS, 1}}));
    }
    // Either flag on its own selects the random draw, for which the routine bails.
    for (uint32_t flag : {GM_BONUS_SELECT_FLAG, uint32_t(GM_ROUNDS_BONUS_RANDOM)}) {
        SCOPED_TRACE("random draw");
        Machine m;
        m.ram8(flag, 1);
        EXPECT_EQ(m.call(Zq_0AB8F4, 0x0AB8F4), -1);
    }
}

// The area and stage select a record number, the record supplies the pointer to the bonus cells,
// and the timed item's code is then set by the same route as in the timed code test.
TEST(BonusCells, FromTheStageRecord) {
    Machine m;
    m.ram16(GM_STAGE_AREA, 3);
    m.ram16(GM_STAGE_NUMBER, 2);
    // (3 - 1) * 16 + 2 - 1 = 33: record number 5.
    m.rom16(GM_ROUNDS_ROM_STAGE_RECORD_NUMBER + 66, 5);
    // Records are 18 bytes long and the cells pointer sits at offset 12, so record 5 has it at 5 *
    // 18 + 12 = 102.
    m.rom32(GM_ROUNDS_ROM_STAGE_RECORDS + 5 * 18 + 12, 0x00123456);
    // The previous clock is 0 on a fresh machine, which selects entry 30, at byte offset 60.
    m.rom16(GM_ROUNDS_ROM_TIMED_CODES + 60, 77);
    ASSERT_EQ(m.call(Zq_0A999E, 0x0A999E), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_BONUS_CELLS, 0x00123456));
    EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_ITEM_CODE, 77));
    EXPECT_TRUE(m.reg(D2, 5 * 18 + 12));
    EXPECT_TRUE(m.reg(A0, GM_ROUNDS_ROM_STAGE_RECORDS + 5 * 18 + 12));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0A99DE));
    Machine b;
    b.ram8(GM_ROUNDS_BONUS_RANDOM, 1);
    EXPECT_EQ(b.call(Zq_0A999E, 0x0A999E), -1); // the timed code's random draw bails
}

// A condition entry: code, counter offset, size byte, flags byte, four thresholds.
void condition(Machine& m, uint32_t c, uint32_t code, uint32_t offset, uint32_t size, uint32_t flags,
               uint32_t threshold) {
    const uint32_t e = GM_ROUNDS_ROM_CONDITIONS + 16 * c;
    m.rom_words(e, {code, offset});
    m.rom_bytes(e + 4, {size, flags});
    // The same threshold goes into all four columns, so a caller need not care which column is in
    // use.
    m.rom_words(e + 8, {threshold, threshold, threshold, threshold});
}

// A condition is met when its counter has reached the threshold. It then stores the entry's code,
// clears the counter, raises bit 1 of the round end bits if the flags byte has its top bit set,
// and returns with carry set. An unmet condition leaves the counter and the bits alone and clears
// carry.
TEST(BonusCondition, Cases) {
    struct Case {
        const char* name;
        uint32_t size, flags, counter, threshold;
        bool met;
        uint32_t bits_after;
    };
    // Only the low two bits of the size count, so 5 means a byte counter just as 1 does. A byte
    // counter is the high byte of the word: 0x0503 gives 5 and meets the threshold of 5, 0x0403
    // gives 4 and does not.
    const Case cases[] = {
        {"word below", 2, 0x80, 0x0102, 0x0103, false, 0},
        {"word equal", 2, 0x00, 0x0103, 0x0103, true, 0},
        {"byte counter, signal flag", 1, 0x80, 0x0503, 5, true, 2},
        {"byte counter below", 5, 0x80, 0x0403, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        condition(m, 3, 222, 0x10, c.size, c.flags, c.threshold);
        // The second column is put out of reach, so a routine that read it instead of the first
        // would fail the rows that expect a met condition.
        m.rom16(GM_ROUNDS_ROM_CONDITIONS + 16 * 3 + 8 + 2, 0xFFFF); // another column
        m.ram16(GM_PLAY_STATS + 0x10, c.counter);
        m.regs.a[6] = GM_ROUNDS_ROM_CONDITIONS;
        // A4 points at the threshold column to use, here the first, 8 bytes into an entry.
        m.regs.a[4] = GM_ROUNDS_ROM_CONDITIONS + 8;
        // The low word of D5 is the byte offset of the entry, 3 * 16 = 0x30; the upper half is
        // filler.
        m.regs.d[5] = 0x55550030;
        ASSERT_EQ(m.call(Zq_0A9DA0, 0x0A9DA0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.cc(c.met ? "C" : "c"));
        EXPECT_TRUE(m.reg(A3, GM_PLAY_STATS));
        EXPECT_TRUE(m.reg(D1, 0x10));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_CODE, c.met ? 222 : 0));
        const bool byte = (c.size & 3) == 1;
        // A met word counter is cleared whole, but a byte counter loses only its own byte: 0x0503
        // becomes 0x0003.
        const uint32_t left = c.met ? (byte ? c.counter & 0xFF : 0) : c.counter;
        EXPECT_TRUE(m.ram16_is(GM_PLAY_STATS + 0x10, left));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, c.bits_after));
    }
}

// The code 251 is stored, with carry set, when the previous stage word is exactly two above the
// current one, as with 3 and 5. The two flag bytes must not be 0 and 1; both clear or both set
// lets the condition through. Area 21 rules it out.
TEST(TwoStages, Cases) {
    struct Case {
        const char* name;
        uint32_t area, a, b, stage, prev;
        bool met;
    };
    const Case cases[] = {
        {"two on", 4, 0, 0, 3, 5, true},
        {"one on", 4, 0, 0, 3, 4, false},
        {"byte b set, a clear", 4, 0, 1, 3, 5, false},
        {"both set", 4, 1, 1, 3, 5, true},
        {"area above 20", 21, 0, 0, 3, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_ROUNDS_TWO_STAGE_A, c.a);
        m.ram8(GM_PLAYER_FELL_FLAG, c.b);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_0A9DF8, 0x0A9DF8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.cc(c.met ? "C" : "c"));
        // The low word of D0 ends at 0 whether or not the condition is met, while the upper half
        // keeps its 0xFFFF.
        EXPECT_TRUE(m.reg(D0, 0xFFFF0000));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_CODE, c.met ? 251 : 0));
    }
}

// The second part of the round start: stage (5, 3); cells record with the round-start item at
// column 6, row 7; the start-item list of area 5 names item code 0x55 for stage 3.
void bonus_start(Machine& m) {
    m.ram16(GM_STAGE_AREA, 5);
    m.ram16(GM_STAGE_NUMBER, 3);
    m.ram16(GM_STAGE_NUMBER_PREV, 2);
    m.ram32(GM_ROUNDS_BONUS_CELLS, CELLS);
    m.ram_bytes(CELLS, {1, 1, 2, 2, 6, 7});
    // The list pointers are indexed by the area itself, so area 5 is at byte 20, unlike the stage
    // bonus lists, which start at area 1.
    m.rom32(GM_ROUNDS_ROM_START_ITEM_LISTS + 20, 0x0F0000);
    // The list has one word per stage from stage 1, so stage 3 is at byte 4. Its low digit 3 picks
    // item code entry 3, at byte 6 of the code table; the 0x1230 above it must be masked off.
    m.rom16(0x0F0000 + 4, 0x1233);
    m.rom16(GM_ROUNDS_ROM_START_ITEM_CODES + 6, 0x55);
    // Every condition out of reach but number 7.
    for (uint32_t c = 0; c < 61; c++) condition(m, c, 300 + c, 0x20, 2, 0, 0xFFFF);
    condition(m, 7, 307, 0x20, 2, 0x80, 3);
    // All the conditions share this counter, so a value of 3 meets number 7 and none of the
    // others.
    m.ram16(GM_PLAY_STATS + 0x20, 3);
}

// Follows the whole path: the round start count goes up, old flags are cleared, the conditions are
// tried in order until number 7 is met, and the start item is placed as an effect.
TEST(BonusRoundStart, ConditionMetAndTheStartItem) {
    Machine m;
    bonus_start(m);
    m.ram8(GM_ROUND_END_BITS, 0xFF);
    m.ram8(GM_ITEMS_OFF_FLAG, 1);
    m.ram32(GM_BONUS_OBJECT_B, 0x12345678);
    m.ram16(GM_ROUNDS_BONUS_ITEM_CODE, 40); // the first part's work stays
    m.ram16(GM_ROUNDS_ROUND_STARTS_ANY, 0xFFFE);
    ASSERT_EQ(m.call(Zq_0A99E0, 0x0A99E0), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_ROUNDS_ROUND_STARTS_ANY, 0xFFFF));
    EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_CODE, 307));
    EXPECT_TRUE(m.ram16_is(GM_PLAY_STATS + 0x20, 0));
    EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, 0x0E)); // kept bits 2-3, the signal bit raised
    EXPECT_TRUE(m.ram8_is(GM_ITEMS_OFF_FLAG, 0));
    EXPECT_TRUE(m.ram32_is(GM_BONUS_OBJECT_B, 0));
    EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_ITEM_CODE, 40));
    EXPECT_TRUE(m.reg(D6, 7));
    // The loop counter starts at 60 for the 61 conditions and stops at 60 - 7 = 53 when number 7
    // is met, so the later ones are not tried.
    EXPECT_TRUE(m.reg(D7, 53));
    EXPECT_TRUE(m.reg(D5, 0x55));
    EXPECT_TRUE(m.reg(A1, 0x0F0000));
    const uint32_t effect = gm_object(GM_EFFECT_FIRST);
    EXPECT_TRUE(m.ram16_is(field_addr(effect, OBJ_EFFECT_CODE), 0x55));
    // The start item takes the third cell pair, (6, 7), so x is 6 * 8 = 48 and y is 7 * 8 = 56.
    EXPECT_TRUE(m.ram16_is(field_addr(effect, SPR_X_INT), 48));
    EXPECT_TRUE(m.ram16_is(field_addr(effect, SPR_Y_INT), 56));
}

// Covers the branches around the conditions: two stages that bail, a jump of two stages that gives
// code 251, and the cases where a repeated stage or an area above 20 clears the lists and places
// no item.
TEST(BonusRoundStart, Paths) {
    struct Case {
        const char* name;
        uint32_t area, stage, prev, start_effect;
        int result;
        uint32_t bonus_code;
        bool item, lists_cleared;
    };
    const Case cases[] = {
        {"second stage of area 5: the game's", 5, 2, 2, 0, -1, 0, false, false},
        {"first stage of area 18: the game's", 18, 1, 0, 0, -1, 0, false, false},
        {"two stages on", 5, 3, 5, 0, 0, 251, true, false},
        {"repeated stage: lists cleared, no item", 5, 3, 3, 0, 0, 0, false, true},
        {"area above 20: lists cleared", 22, 3, 1, 0, 0, 0, false, true},
        {"no condition met: the item all the same", 5, 3, 2, 0, 0, 0, true, false},
        {"round-start effect", 5, 3, 3, 2, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        bonus_start(m);
        // The counter drops to 0 so that condition 7 fails as well, and a bonus code in a row can
        // come only from the two-stage check.
        m.ram16(GM_PLAY_STATS + 0x20, 0); // condition 7 not met
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        // Points the row's own area at the same item list, so a missing item is due to the branch
        // taken and not to an empty list.
        m.rom32(GM_ROUNDS_ROM_START_ITEM_LISTS + 4 * (c.area & 31), 0x0F0000);
        // The upper five bits are filler: only the low three select the effect, so 0xFA means
        // entry 2, at byte 4 of the table.
        m.ram8(GM_ROUNDS_START_EFFECT, 0xF8 | c.start_effect);
        m.rom16(GM_ROUNDS_ROM_START_EFFECTS + 4, 0x66);
        m.ram32(GM_HOMING_COUNTER_TABLE + 28, 0x11111111);
        ASSERT_EQ(m.call(Zq_0A99E0, 0x0A99E0), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_BONUS_CODE, c.bonus_code));
        EXPECT_TRUE(m.ram32_is(GM_HOMING_COUNTER_TABLE + 28, c.lists_cleared ? 0 : 0x11111111));
        // The request for a start effect is used up by the call, filler bits included, so it
        // cannot fire again in the next round.
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_START_EFFECT, 0));
        const uint32_t first = gm_object(GM_EFFECT_FIRST), second = gm_object(GM_EFFECT_FIRST + 1);
        // Effects fill the pool in the order they are made, so the start effect takes the first
        // slot when no item came before it.
        const uint32_t want_first = c.item ? 0x55 : (c.start_effect ? 0x66 : 0);
        EXPECT_TRUE(m.ram16_is(field_addr(first, OBJ_EFFECT_CODE), want_first));
        EXPECT_TRUE(m.ram16_is(field_addr(second, OBJ_EFFECT_CODE), c.item && c.start_effect ? 0x66 : 0));
        if (!c.item && !c.lists_cleared) {
            EXPECT_TRUE(m.reg(D6, 61));
        }
    }
}

// Bit 0 of the argument picks the side. From 0x30, an even number clears bit 4 and sets bit 6,
// giving 0x60; an odd one clears bit 5 and sets bit 7, giving 0x90. D0 and D1 are saved on the
// stack and restored.
TEST(SideMarker, BothSides) {
    // 0xFFFE shows that only the lowest bit counts, not the size of the number.
    for (uint32_t n : {0u, 1u, 0xFFFEu}) {
        SCOPED_TRACE(n);
        Machine m;
        m.ram8(GM_ROUND_END_BITS, 0x30);
        m.regs.d[0] = 0xD0;
        m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(Zq_0AA290, 0x0AA290, {W(n)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1}));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, (n & 1) ? 0x90 : 0x60));
    }
}

// The bonus code selects an item record, the record's type selects a step address from a table,
// and that step runs. A code of 0 returns before the type is used, and a step address the routine
// does not know makes it bail.
TEST(BonusCodeStep, Cases) {
    constexpr uint32_t TYPE_NONE = 9, TYPE_RAISED = 10, TYPE_MAP = 11, TYPE_ODD = 12;
    struct Case {
        const char* name;
        uint32_t code, type;
        int result;
    };
    const Case cases[] = {{"no bonus code", 0, TYPE_RAISED, 0},
                          {"step that does nothing", 5, TYPE_NONE, 0},
                          {"raised playfield", 5, TYPE_RAISED, 0},
                          {"tile-map step", 5, TYPE_MAP, 0},
                          {"unknown step", 5, TYPE_ODD, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_ROUNDS_BONUS_CODE, c.code);
        // Item records are 8 bytes long with the type word at offset 6. Only code 5 gets a type
        // here.
        m.rom16(GM_ROM_ITEM_TABLE + 8 * 5 + 6, c.type);
        // The table is indexed by type minus 8, so the four longs from byte 4 serve types 9 to 12.
        // The first address does nothing, the next two are the raised playfield and the tile map,
        // and the last is unknown.
        m.rom_longs(GM_ROUNDS_ROM_CODE_STEPS + 4, {0x0AF9AC, 0x0AFB3C, 0x0AFB0E, 0x0AF000});
        // Marks the first and the last long of the 8 KB playfield area, so a clear that starts
        // late or stops early is caught.
        m.ram32(0x616000, 0x11111111);
        m.ram32(0x617FFC, 0x22222222);
        m.ram32(GM_SCROLL_X + 12, 0x33333333);
        m.ram32(GM_SCROLL_Y + 12, 0x44444444);
        m.ram16(GM_ZOOM_PARAM, 0x5555);
        m.rom16(0x0843EA + 2, 0x0ABC); // a map of one cell
        m.regs.d[0] = 0xAAAA0000;
        ASSERT_EQ(m.call(Zq_0AF998, 0x0AF998), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xAAAA0000 | c.code));
        if (c.code == 0 || c.type == TYPE_NONE) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        const bool map = c.type == TYPE_MAP;
        // D1 keeps the table index, 2 for the raised playfield and 3 for the tile map. The
        // do-nothing step is checked only for an untouched RAM.
        EXPECT_TRUE(m.reg(D1, c.type - 8));
        EXPECT_TRUE(m.ram32_is(0x616000, 0));
        EXPECT_TRUE(m.ram32_is(0x617FFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 12, 0));
        // The raised playfield gets 0xFF00 in the upper word of its vertical scroll, which is -256
        // as a signed word; the tile-map step sets the scroll to 0. Only the tile-map step resets
        // the zoom word.
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y + 12, map ? 0 : 0xFF000000));
        EXPECT_TRUE(m.ram16_is(GM_ZOOM_PARAM, map ? 0 : 0x5555));
        if (!map) {
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0AFB42));
            continue;
        }
        // The map drawn over the cleared playfield: the attribute word 120 with the copy's bias.
        EXPECT_TRUE(m.ram32_is(0x617100, 0x04780ABC));
        // These are the arguments of the map copy in the order they were pushed: the map address,
        // the attribute word and the destination, with the return address below them.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0843EA));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 6, 120));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 10, 0x617100));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 14, 0x0AFB36));
    }
}

} // namespace
