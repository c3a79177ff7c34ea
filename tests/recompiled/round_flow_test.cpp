// The round flow: starting stage, players put in play, round parameters, special shots and the
// special spawn code, the task-ending calls, play time, the round start, the round timers, the
// stage title, the line-RAM fills, the scene animation and the grid flush.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Each case selects a four-byte row of area and stage with the low three bits of the select word:
// 0xFFF3 gives index 3, so the row at offset 12. A nonzero override word bypasses the table and
// sets area 16, stage 1, leaving both the stored index and D0 as they were.
TEST(StartingStage, OverrideAndTable) {
    struct Case {
        const char* name;
        uint32_t override_word, select;
        uint32_t area, stage, index, d0;
    };
    const Case cases[] = {
        {"index 3", 0, 0xFFF3, 7, 4, 3, 3},
        {"only the low 3 bits", 0, 0x000F, 9, 2, 7, 7},
        {"override: 16-1, index kept", 1, 0x0003, 16, 1, 0x55, 0xD0D0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(GM_ROUNDS_ROM_START_OVERRIDE, c.override_word);
        m.rom_words(GM_ROUNDS_ROM_START_TABLE + 12, {7, 4});
        m.rom_words(GM_ROUNDS_ROM_START_TABLE + 28, {9, 2});
        m.ram16(GM_ROUNDS_START_SELECT, c.select);
        m.ram16(GM_ROUNDS_START_INDEX, 0x55);
        // The patterned upper half shows that the routine writes D0 as a word: 0x1234D0D0 must
        // become 0x12340003 for index 3, and must stay whole on the override path, which loads no
        // index.
        m.regs.d[0] = 0x1234D0D0;
        ASSERT_EQ(m.call(Zq_00B9EE, 0x00B9EE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_STAGE_AREA, c.area));
        EXPECT_TRUE(m.ram16_is(GM_STAGE_NUMBER, c.stage));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_START_INDEX, c.index));
        EXPECT_TRUE(m.reg(D0, 0x12340000 | c.d0));
        EXPECT_TRUE(m.changed_only({{GM_STAGE_AREA, 4}, {GM_ROUNDS_START_INDEX, 2}}));
    }
}

// The three settings values straddle the mask 0x1C. 0xFFE3 has every other low-word bit set yet
// still means two players, while 0x0004 and 0x0010 each set one bit inside the mask and leave
// player 2 out.
TEST(PlayersInPlay, SettingsBits) {
    for (uint32_t settings : {0xFFE3u, 0x0004u, 0x0010u}) {
        SCOPED_TRACE(settings);
        Machine m;
        m.ram16(GM_GAME_SETTINGS, settings);
        // The word at offset 110 of each 128-byte player record receives the player's index.
        // Seeding both with 9 separates a written 0 or 1 from a record that was left alone, which
        // is what player 2 must show in the one-player cases.
        m.ram16(GM_PLAYER_TABLE + 110, 9);
        m.ram16(GM_PLAYER_TABLE + 128 + 110, 9);
        ASSERT_EQ(m.call(Zq_00CD64, 0x00CD64), 0);
        EXPECT_TRUE(m.returned());
        const bool two = (settings & 0x1C) == 0;
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_STATE, 2));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TABLE + 110, 0));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_STATE + 1, two ? 2 : 0));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TABLE + 128 + 110, two ? 1 : 9));
    }
}

// The two parameter sets lie back to back, seven words each: the first word is the stage tune and
// the other six go to GM_ROUND_PARAMS. Setting 0 must therefore yield 0x21 and 1 to 6, and setting
// 1 must yield 0x22 and 11 to 16.
TEST(RoundParams, BothSets) {
    for (uint32_t setting : {0u, 1u}) {
        SCOPED_TRACE(setting);
        Machine m;
        m.rom_words(GM_ROUNDS_ROM_PARAMS_0, {0x21, 1, 2, 3, 4, 5, 6, 0x22, 11, 12, 13, 14, 15, 16});
        m.ram8(GM_ROUND_SETTING, setting);
        ASSERT_EQ(m.call(Zq_00B2E8, 0x00B2E8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_STAGE_TUNE, setting ? 0x22 : 0x21));
        EXPECT_TRUE(m.ram16_is(GM_ROUND_PARAMS, setting ? 11 : 1));
        EXPECT_TRUE(m.ram16_is(GM_ROUND_PARAMS + 10, setting ? 16 : 6));
        // D0 is left as a byte offset counted back from the second set: -14, or 0xFFFFFFF2,
        // reaches the first set and 0 stays on the second.
        EXPECT_TRUE(m.reg(D0, setting ? 0 : 0xFFFFFFF2));
        EXPECT_TRUE(m.changed_only({{GM_STAGE_TUNE, 2}, {GM_ROUND_PARAMS, 12}}));
    }
}

// A new stage with the keep flag clear gives 16 shots to a player in state 2 who has stock, and
// takes one from that stock. With stock 0 the player gets 0 shots and the stock does not wrap. A
// repeated stage or a set keep flag clears both shot bytes without touching the stock, even for a
// player who is not in play.
TEST(SpecialShots, Cases) {
    struct Case {
        const char* name;
        uint32_t stage, prev, keep, s0, s1, stock0, stock1;
        uint32_t shots0, shots1, stock0_after, stock1_after;
    };
    const Case cases[] = {
        {"new stage, both in play", 3, 2, 0, 2, 2, 2, 0, 16, 0, 1, 0},
        {"player 2 not in play keeps its byte", 3, 2, 0, 2, 0, 1, 5, 16, 0x77, 0, 5},
        {"same stage clears them", 3, 3, 0, 2, 0, 1, 5, 0, 0, 1, 5},
        {"keep flag clears them", 3, 2, 1, 2, 2, 1, 5, 0, 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        m.ram8(GM_SHOT_KEEP_FLAG, c.keep);
        m.ram8(GM_PLAYER_STATE, c.s0);
        m.ram8(GM_PLAYER_STATE + 1, c.s1);
        m.ram_bytes(GM_ROUNDS_SHOT_STOCK, {c.stock0, c.stock1});
        // The 0x77 filler tells a skipped player from a cleared one: on a new stage player 2's
        // byte must still read 0x77 when that player is out of play, while the clearing path must
        // turn it into 0.
        m.ram_bytes(GM_PLAYER_SPECIAL_SHOTS, {0x77, 0x77});
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_00B5C8, 0x00B5C8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_SPECIAL_SHOTS, c.shots0));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_SPECIAL_SHOTS + 1, c.shots1));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_SHOT_STOCK, c.stock0_after));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_SHOT_STOCK + 1, c.stock1_after));
        // The previous stage number ends up in D0's low word on both the granting and the clearing
        // path, so the stage comparison loads it before either branch. D6, D7 and A6 must also
        // agree in all four cases, because both paths finish a loop over two players.
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | c.prev));
        EXPECT_TRUE(m.reg(D6, 2));
        EXPECT_TRUE(m.reg(D7, 0xFFFF));
        EXPECT_TRUE(m.reg(A6, 0x404A48));
        EXPECT_TRUE(m.changed_only({{GM_PLAYER_SPECIAL_SHOTS, 2}, {GM_ROUNDS_SHOT_STOCK, 2}}));
    }
}

// The table has three-word rows of area, stage and code, and an area of 0 ends it. Both area and
// stage must match: area 4 with stage 3 runs past the row for area 4, stage 2 and stops at the end
// marker. A miss stores code 0, and the armed flag is cleared whether or not a row matched.
TEST(StageSpecialCode, Cases) {
    constexpr uint32_t T = GM_ROUNDS_ROM_SPECIAL_TABLE;
    struct Case {
        const char* name;
        bool empty;
        uint32_t area, stage, code, d2, a0;
    };
    const Case cases[] = {
        {"second row", false, 4, 2, 0x33, 4, T + 6},
        {"area matches, stage does not", false, 4, 3, 0, 0, T + 12},
        {"missing stage", false, 9, 9, 0, 0, T + 12},
        {"empty table", true, 3, 1, 0, 0, T},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Two rows take 12 bytes, so the closing 0 is at T + 12, where A0 must stop on a miss. In
        // the empty case nothing is written here and the search must already stop at T.
        if (!c.empty) m.rom_words(T, {3, 1, 0x0011, 4, 2, 0x0033, 0});
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram8(GM_ROUNDS_SPECIAL_CODE, 0x99);
        m.ram8(GM_STAGE_SPECIAL_ARMED, 0x99);
        m.regs.d[2] = 0xEEEE1111;
        ASSERT_EQ(m.call(Zq_00B616, 0x00B616), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_SPECIAL_CODE, c.code));
        EXPECT_TRUE(m.ram8_is(GM_STAGE_SPECIAL_ARMED, 0));
        EXPECT_TRUE(m.reg(D0, c.area));
        EXPECT_TRUE(m.reg(D1, c.stage));
        // A match leaves 4 in D2's low word and a miss leaves 0. The upper half must survive,
        // since the routine works on D2 as a word.
        EXPECT_TRUE(m.reg(D2, 0xEEEE0000 | c.d2));
        EXPECT_TRUE(m.reg(A0, c.a0));
    }
}

TEST(StageSpecialCode, TableWithoutEndBails) {
    Machine m;
    // Every six-byte row up to the end of the ROM starts with area 1, so the search for area 2
    // finds neither a match nor an end marker. The routine must give up with -1 instead of reading
    // beyond the ROM.
    for (uint32_t a = GM_ROUNDS_ROM_SPECIAL_TABLE; a + 6 <= GM_ROM_END; a += 6) m.rom16(a, 1);
    m.ram16(GM_STAGE_AREA, 2);
    EXPECT_EQ(m.call(Zq_00B616, 0x00B616), -1);
}

// Only a player in state 2 accumulates play time, so player 2 in state 1 keeps 7. Starting player
// 1 at 0xFFFF shows that the counter is a full 32-bit one: the next count must carry to 0x10000,
// not wrap to 0.
TEST(PlayTime, CountsPlayersInPlay) {
    Machine m;
    m.ram_bytes(GM_PLAYER_STATE, {2, 1});
    m.ram32(GM_PLAY_TIME, 0xFFFF);
    m.ram32(GM_PLAY_TIME + 4, 7);
    ASSERT_EQ(m.call(Zq_00F01C, 0x00F01C), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_PLAY_TIME, 0x10000));
    EXPECT_TRUE(m.ram32_is(GM_PLAY_TIME + 4, 7));
}

// Marks a task slot as used and records which task created it. Owner 0 serves as the root in these
// tests, and the owner links form the tree that the tree-ending call walks.
void task(Machine& m, uint32_t id, uint32_t owner) {
    m.ram8(GM_TASK_TABLE + field_addr(TASK_SIZE * id, TASK_FLAGS), TASK_FLAG_USED);
    m.ram8(GM_TASK_TABLE + field_addr(TASK_SIZE * id, TASK_OWNER), owner);
}
bool used(Machine& m, uint32_t id) {
    return (m.peek8(GM_TASK_TABLE + field_addr(TASK_SIZE * id, TASK_FLAGS)) & TASK_FLAG_USED) != 0;
}

TEST(RoundTasks, EndTasksFiveAndSix) {
    Machine m;
    task(m, 5, 0);
    task(m, 6, 0);
    task(m, 7, 5); // created by 5: this call does not end it
    // The status register starts with all five condition flags set. The expected 0x2710 shows that
    // ending the tasks clears N, Z, V and C but keeps X, as well as the supervisor bit and the
    // interrupt mask in the upper byte.
    m.regs.sr = 0x271F;
    m.regs.d[0] = 0xD0;
    m.regs.a[0] = 0xA0;
    m.regs.a[6] = 0xA6;
    ASSERT_EQ(m.call(Zq_00EF84, 0x00EF84), 0);
    EXPECT_TRUE(m.returned()); // pc back at the entry, not at the service epilogue
    EXPECT_FALSE(used(m, 5));
    EXPECT_FALSE(used(m, 6));
    EXPECT_TRUE(used(m, 7));
    EXPECT_TRUE(m.kept({D0, A0, A6}));
    EXPECT_EQ(m.regs.sr, 0x2710);
    // The stack below the entry pointer is compared too. The word slot holds 6, the number of the
    // task ended last, and further down lies the return address of that second call.
    EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 6));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x00EF96));
}

// A refusal by the task service must surface as -1 from the calling routine, so that the caller
// does not carry on as if task 5 had ended.
TEST(RoundTasks, EndTaskRefusedBails) {
    Machine m;
    task(m, 5, 0);
    m.ram16(field_addr(GM_HEAP_BASE, HEAP_OWNER), 5); // task 5 still owns a heap block
    EXPECT_EQ(m.call(Zq_00EF84, 0x00EF84), -1);
}

// Task 5 created 7 and 7 created 9, so ending the tree at 5 must also free 9, two levels down.
// Task 6 belongs to owner 0 and must survive.
TEST(RoundTasks, EndTaskTreeGoesOnInTheGameCode) {
    Machine m;
    task(m, 5, 0);
    task(m, 7, 5);
    task(m, 9, 7);
    task(m, 6, 0);
    m.regs.sr = 0x231F;
    m.regs.d[0] = 0xD0;
    m.regs.a[0] = 0xA0;
    m.regs.a[6] = 0xA6;
    ASSERT_EQ(m.call(Zq_00B8FA, 0x00B8FA), 0);
    // The call succeeds without returning to its caller: pc stands inside the routine at 0x00B902
    // and the pushed task number 5 is still on the stack. Execution has to continue from there
    // with that stack, so neither value may be tidied up.
    EXPECT_EQ(m.regs.pc, 0x00B902u);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
    EXPECT_TRUE(m.ram16_is(m.regs.a[7], 5));
    EXPECT_EQ(m.regs.sr, 0x2710);
    EXPECT_TRUE(m.kept({D0, A0, A6}));
    EXPECT_FALSE(used(m, 5));
    EXPECT_FALSE(used(m, 7));
    EXPECT_FALSE(used(m, 9));
    EXPECT_TRUE(used(m, 6));
}

// The body writes its state as it goes, so the clears, the stage title and the bonus round start
// must be visible even when enemy placement later returns -1. The work that follows placement,
// such as loading the panel timers, must appear only in the successful case.
TEST(RoundStart, BodyRunsToTheWordItLeaves) {
    struct Case {
        const char* name;
        bool endless_list;
        int32_t rc;
    };
    const Case cases[] = {{"an empty enemy list: nobody placed", false, 0},
                          {"an enemy list without an end: the placement bails", true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_GAME_MODE, 2);
        // The round start counter begins at its largest word value and must still read 0xFFFF
        // afterwards, so it saturates instead of wrapping to 0.
        m.ram16(GM_ROUNDS_ROUND_START_COUNT, 0xFFFF);
        m.ram8(GM_ROUNDS_ROUND_CLEAR, 1);
        m.ram16(GM_PLORB_LIVE_COUNT, 3);
        m.ram32(GM_PLORB_RING + 12, 0x12345678);
        m.ram32(GM_ROUNDS_BONUS_ITEM_CLOCK, 500);
        m.ram32(GM_PLAYER_BLINK, 0x01010101);
        m.ram8(GM_ENEMY_STALL_FLAG, 1);
        m.ram16(GM_STAGE_AREA, 5);
        m.ram16(GM_STAGE_NUMBER, 3);
        // The area name table is left unset, so the title takes name image 0. Finding this value
        // in the title cell later proves that the title routine ran as part of the round start.
        m.rom32(GM_ROUNDS_ROM_NAME_IMAGES, 0x00ABCDE0);
        m.ram8(GM_ENEMY_VARIANT_COUNT, 4);
        m.ram8(GM_ENEMY_VARIANT + 3, 9);
        // The stage record names its enemy list.
        m.ram32(GM_ROUND_DATA_PTR, 0x40E000);
        m.ram32(0x40E000 + 4, 0x0F0000);
        if (c.endless_list) {
            // Entries are four bytes apart and none of them is the 0xFFFF end word. Filling
            // ZQ_WALK_LIMIT entries makes the placement reach its walk limit, which is what turns
            // the endless list into a bail.
            for (uint32_t k = 0; k < ZQ_WALK_LIMIT; k++) m.rom16(0x0F0000 + 4 * k, 0x0010);
        } else {
            m.rom16(0x0F0000, 0xFFFF);
        }
        m.regs.d[6] = 0x66666666;
        ASSERT_EQ(m.call(Zq_00B34A_body, 0x00B34A), c.rc);
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_ROUND_START_COUNT, 0xFFFF));
        EXPECT_TRUE(m.ram8_is(GM_ROUNDS_ROUND_CLEAR, 0));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, 0));
        EXPECT_TRUE(m.ram32_is(GM_PLORB_RING + 12, 0));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_BONUS_ITEM_CLOCK, 0));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_BLINK, 0));
        EXPECT_TRUE(m.ram8_is(GM_ENEMY_STALL_FLAG, 0));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_CELLS, 0x00ABCDE0)); // the stage title ran
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_ROUND_STARTS_ANY, 1));     // and the bonus round start
        EXPECT_TRUE(m.ram8_is(GM_ENEMY_VARIANT_COUNT, 0));          // and the variant clear
        EXPECT_TRUE(m.ram8_is(GM_ENEMY_VARIANT + 3, 0));
        EXPECT_TRUE(m.reg(A0, 0x40E000));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x00B3D8)); // the enemy placement's return
        if (c.rc < 0) {
            // Placement comes before the panel timers are loaded, so a bail there leaves the timer
            // at 0 and not at 1800.
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER, 0));
            continue;
        }
        EXPECT_TRUE(m.reg(D6, 0));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER, 1800));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER + 2, 1800));
        // The word the hook could not hand back lies below the routine's own return address.
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 1));
        EXPECT_EQ(m.regs.pc, 0x00B34Au);
    }
    Machine m;
    // Unlike the body, the routine's own entry must refuse before it writes anything. That lets
    // the interpreter start from untouched state; a partial run here would apply the round start
    // twice.
    EXPECT_EQ(m.call(Zq_00B34A, 0x00B34A), -1); // the routine itself is left to the interpreter
    EXPECT_TRUE(m.changed_only({}));
}

// The blocking flags are tested before any timer. Area 21, or a round timer of 0, selects the two
// player timers; otherwise the round timer counts. The hold flag stops either kind, and a player
// in state 1 stops the round timer. A timer that would go from 1 to 0 makes the routine return -1.
TEST(RoundTimers, Cases) {
    struct Case {
        const char* name;
        uint32_t block, hold, area, s0, s1, round_timer, t0, t1;
        int result;
        uint32_t round_after, t0_after, t1_after;
        bool player_path;
    };
    const Case cases[] = {
        {"round timer counts", 0, 0, 5, 2, 0, 100, 9, 9, 0, 99, 9, 9, false},
        {"round timer reaches 0", 0, 0, 5, 2, 0, 1, 9, 9, -1, 0, 0, 0, false},
        {"hold: no count", 0, 1, 5, 2, 0, 1, 9, 9, 0, 1, 9, 9, false},
        {"a player in state 1: no count", 0, 0, 5, 2, 1, 50, 9, 9, 0, 50, 9, 9, false},
        {"blocked by a flag", 1, 0, 5, 2, 0, 1, 1, 1, 0, 1, 1, 1, false},
        {"area 21: player timers", 0, 0, 21, 2, 2, 50, 9, 3, 0, 50, 8, 2, true},
        {"area 21: a player timer reaches 0", 0, 0, 21, 0, 2, 50, 9, 1, -1, 0, 0, 0, true},
        {"round timer 0: player timers, one out of play", 0, 0, 5, 2, 0, 0, 9, 3, 0, 0, 8, 3, true},
        {"player timers held", 0, 1, 21, 2, 2, 0, 1, 1, 0, 0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t flag :
             {GM_BONUS_OBJECT_FLAG, GM_ITEMS_OFF_FLAG, GM_ENEMIES_GONE_FLAG, GM_ROUND_OVER_FLAG}) {
            // A blocked row runs with GM_ROUND_OVER_FLAG alone; the EveryBlockingFlag test covers
            // each of the four flags separately.
            if (flag != GM_ROUND_OVER_FLAG && c.block) continue; // one flag row is enough per case
            Machine m;
            if (c.block) m.ram8(flag, 1);
            m.ram8(GM_ENEMY_HOLD_FLAG, c.hold);
            m.ram16(GM_STAGE_AREA, c.area);
            m.ram_bytes(GM_PLAYER_STATE, {c.s0, c.s1});
            m.ram16(GM_ROUND_TIMER, c.round_timer);
            m.ram16(GM_PLAYER_TIMER, c.t0);
            m.ram16(GM_PLAYER_TIMER + 4, c.t1);
            m.regs.d[6] = 0x66;
            m.regs.d[7] = 0x77777777;
            ASSERT_EQ(m.call(Zq_00E9EE, 0x00E9EE), c.result);
            // The after columns are filler when the result is -1, so those rows stop here and only
            // the bail itself is checked.
            if (c.result < 0) continue;
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(GM_ROUND_TIMER, c.round_after));
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER, c.t0_after));
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER + 4, c.t1_after));
            // D6 and D7 reveal which path ran, because only the loop over the player timers uses
            // them. The held case for area 21 must show 2 and 0xFFFF although no timer moved: the
            // loop runs, and the hold is applied inside or after it.
            EXPECT_TRUE(m.reg(D6, c.player_path ? 2 : 0x66));
            EXPECT_TRUE(m.reg(D7, c.player_path ? 0xFFFF : 0x77777777));
            EXPECT_TRUE(m.changed_only({{GM_ROUND_TIMER, 10}}));
        }
    }
}

TEST(RoundTimers, EveryBlockingFlag) {
    for (uint32_t flag :
         {GM_BONUS_OBJECT_FLAG, GM_ITEMS_OFF_FLAG, GM_ENEMIES_GONE_FLAG, GM_ROUND_OVER_FLAG}) {
        SCOPED_TRACE(flag);
        Machine m;
        m.ram8(flag, 1);
        m.ram16(GM_STAGE_AREA, 5);
        // With the timer one count from 0, a flag that failed to block would be caught either by a
        // result of -1 or by a changed timer.
        m.ram16(GM_ROUND_TIMER, 1);
        ASSERT_EQ(m.call(Zq_00E9EE, 0x00E9EE), 0);
        EXPECT_TRUE(m.changed_only({}));
    }
}

// Title fixtures: area 2 names image 7 and adds 4 to the stage number.
void title_rom(Machine& m, uint32_t line_switch, uint32_t items_switch) {
    // Area records are four bytes, so offset 8 belongs to area 2. Its first word, 3, is the name
    // image index, which leads to the pointer at offset 12, and its second word, 4, is added to
    // the stage number before the digits are drawn.
    m.rom_words(GM_ROUNDS_ROM_AREA_NAMES + 8, {3, 4});
    m.rom32(GM_ROUNDS_ROM_NAME_IMAGES + 12, 0x00070000);
    for (uint32_t d = 0; d < 10; d++) m.rom32(GM_ROUNDS_ROM_DIGIT_IMAGES + 4 * d, 0x00D00000 + d);
    m.rom16(GM_ROUNDS_ROM_LINE_SWITCH, line_switch);
    m.rom16(GM_ROUNDS_ROM_ITEMS_SWITCH, items_switch);
    m.ram16(GM_STAGE_AREA, 2);
}

// The shown number is the stage plus 4. Stage 5 gives 9, a single digit that goes in the tens cell
// with a blank in the units cell. Stage 6 gives 10, the smallest two-digit number, and stage 29
// gives 33.
TEST(StageTitle, StageNumberDigits) {
    struct Case {
        uint32_t stage, tens_image, units_image, d0;
    };
    const Case cases[] = {{5, 0x00D00009, GM_BLANK_DIGIT_IMAGE, 0xAAAA0009},
                          {6, 0x00D00001, 0x00D00000, 0x00010000},
                          {29, 0x00D00003, 0x00D00003, 0x00030003}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Machine m;
        title_rom(m, 0, 0);
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.regs.d[0] = 0xAAAA5555;
        m.regs.d[1] = 0xBBBB5555;
        ASSERT_EQ(m.call(Zq_00EDB8, 0x00EDB8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_CELLS, 0x00070000));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_TENS, c.tens_image));
        EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_UNITS, c.units_image));
        // For two digits D0 is a swapped DIVU result, with the quotient in the upper word and the
        // remainder in the lower: 10 gives 0x00010000. A single digit needs no division, so for 9
        // the upper half 0xAAAA stays.
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(D1, 0xBBBB0003));
        EXPECT_TRUE(m.reg(A0, 0x405040));
        EXPECT_TRUE(m.changed_only(
            {{GM_ROUNDS_TITLE_CELLS, 4}, {GM_ROUNDS_TITLE_TENS, 4}, {GM_ROUNDS_TITLE_UNITS, 4}}));
    }
}

// With both switches on, the title also draws a 32-character text line and the item images. The
// record's title number 2 selects the line at offset 64, which is 2 times 32 bytes.
TEST(StageTitle, TextLineAndItems) {
    Machine m;
    title_rom(m, 1, 1);
    m.ram16(GM_STAGE_NUMBER, 1);
    constexpr uint32_t RECORD = 0x40F100;
    m.ram32(GM_ROUND_DATA_PTR, RECORD);
    m.ram16(field_addr(RECORD, GM_ROUNDS_RECORD_TITLE), 2);
    const uint32_t line = GM_ROUNDS_ROM_TITLE_TEXTS + 64;
    // Character 1 is a space and the rest run from 0x41 up to 0x60. Images are set only for those
    // codes, so the space has to be handled as the blank image and not looked up as an ordinary
    // character.
    for (uint32_t j = 0; j < 32; j++) m.rom8(line + j, j == 1 ? 0x20 : 0x41 + j);
    for (uint32_t code = 0x41; code < 0x41 + 32; code++)
        m.rom32(GM_ROUNDS_ROM_CHAR_IMAGES + 4 * code, 0x00C00000 + code);
    m.ram_bytes(GM_ITEM_VALUE_HISTORY, {1, 2, 5});
    for (uint32_t v = 0; v < 6; v++) m.rom32(GM_ROUNDS_ROM_ITEM_IMAGES + 4 * v, 0x00E00000 + v);
    ASSERT_EQ(m.call(Zq_00EDB8, 0x00EDB8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_LINE, 0x00C00041));
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_LINE + 10, GM_BLANK_DIGIT_IMAGE)); // a space
    // Cells are 10 bytes apart, so the last of the 32 characters is at offset 310.
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_LINE + 310, 0x00C00041 + 31));
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_ITEMS, 0x00E00001));
    EXPECT_TRUE(m.ram32_is(GM_ROUNDS_TITLE_ITEMS + 20, 0x00E00005));
    EXPECT_TRUE(m.reg(D0, 0xFFFF));
    EXPECT_TRUE(m.reg(D1, 5));
    EXPECT_TRUE(m.reg(A0, 0x405236));
    EXPECT_TRUE(m.reg(A1, 0x408163));
    std::vector<ram_range_t> cells = {
        {GM_ROUNDS_TITLE_CELLS, 4}, {GM_ROUNDS_TITLE_TENS, 4}, {GM_ROUNDS_TITLE_UNITS, 4}};
    // The 35 cells are the 32 characters and the three item images, which continue at the same
    // spacing. Only the first four bytes of each cell may change; the other six must stay intact.
    for (uint32_t j = 0; j < 35; j++) cells.push_back({GM_ROUNDS_TITLE_LINE + 10 * j, 4});
    EXPECT_TRUE(m.changed_only(cells));
}

// Each list holds pairs of count and fill word, and a count of 0 ends it. The first list writes
// 0x1111 twice; the second writes 0x2222 once and then 0x3333 three times without a gap between
// the runs.
TEST(LineRamFills, SectionsFromLists) {
    for (uint32_t flip : {0u, 0xFFFFu}) {
        SCOPED_TRACE(flip);
        Machine m;
        m.ram16(GM_SCREEN_FLIP, flip);
        m.rom_words(0x0064D2, {0x0040, 0x0000});
        m.rom_words(0x00E8C4, {2, 0x1111, 0});
        m.rom_words(0x00E8CA, {1, 0x2222, 3, 0x3333, 0});
        m.regs.d[0] = 0xD0;
        m.regs.a[0] = 0xA0;
        m.regs.a[1] = 0xA1;
        ASSERT_EQ(m.call(Zq_00E89E, 0x00E89E), 0);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1}));
        // The address service: section s, row r -> 0x620000 + 0x400 * (s & 0xFF)... as the service
        // computes it; what matters here is that each list fills from the address it returned.
        uint32_t a701 = 0, a702 = 0;
        // The start of each section is found by scanning for its first fill word, so the test does
        // not depend on how the address service maps sections under either screen flip setting.
        for (uint32_t a = GM_LINE_RAM; a < GM_LINE_RAM + 0x10000; a += 2) {
            if (m.peek16(a) == 0x1111 && !a701) a701 = a;
            if (m.peek16(a) == 0x2222 && !a702) a702 = a;
        }
        ASSERT_NE(a701, 0u);
        ASSERT_NE(a702, 0u);
        EXPECT_TRUE(m.ram16_is(a701 + 2, 0x1111));
        EXPECT_TRUE(m.ram16_is(a701 + 4, 0));
        EXPECT_TRUE(m.ram16_is(a702 + 2, 0x3333));
        EXPECT_TRUE(m.ram16_is(a702 + 6, 0x3333));
        // The second section uses four words, at offsets 0 to 6. The word at offset 8 must remain
        // 0, which catches a run that is one word too long.
        EXPECT_TRUE(m.ram16_is(a702 + 8, 0));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 0x0702));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 10, 0x00E8BE));
    }
}

constexpr uint32_t LAYER0 = GM_SCENE_LAYER_TABLE;

// A layer with a list pointer of 0 is skipped and its tick stays 3, while an active layer below
// its duration only counts from 3 to 4. A nonzero scene pointer must name the wave routine, and
// the raster phase must be 1; anything else here is a bail.
TEST(SceneAnimation, Cases) {
    struct Case {
        const char* name;
        uint32_t list, tick, duration, scene, phase;
        int result;
        uint32_t tick_after;
    };
    const Case cases[] = {
        {"no layer, no scene", 0, 3, 5, 0, 0, 0, 3},
        {"layer counting", 0x0A0000, 3, 5, 0, 0, 0, 4},
        {"unknown scene routine", 0, 0, 0, 0x04A000, 1, -1, 0},
        {"wave outside phase 1", 0, 0, 0, GM_ROUNDS_WAVE_SCENE, 2, -1, 0},
        {"wave", 0, 0, 0, GM_ROUNDS_WAVE_SCENE, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram32(LAYER0, c.list);
        m.ram16(LAYER0 + 4, c.tick);
        m.ram16(LAYER0 + 6, c.duration);
        m.ram32(GM_SCENE_LAYER_PTR, c.scene);
        m.ram16(GM_RASTER_PHASE, c.phase);
        m.ram32(GM_ROUNDS_WAVE_SCROLL, 0x07FFF000);
        m.ram32(GM_ROUNDS_WAVE_LINE, 0x620100);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
        ASSERT_EQ(m.call(Zq_00EBA0, 0x00EBA0), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.ram16_is(LAYER0 + 4, c.tick_after));
        if (c.scene == GM_ROUNDS_WAVE_SCENE) {
            // The scroll value advances by 0x2000, from 0x07FFF000 to 0x08001000. The line words
            // use the upper word from before that step: 0x07FF masked to ten bits is 0x3FF, and
            // shifted left by six it is 0xFFC0.
            EXPECT_TRUE(m.ram32_is(GM_ROUNDS_WAVE_SCROLL, 0x08001000));
            EXPECT_TRUE(m.ram16_is(0x620100, (0x7FF & 0x3FF) << 6));
            // The wave fills 56 words, so the last is at offset 110 and offset 112 must be
            // untouched.
            EXPECT_TRUE(m.ram16_is(0x620100 + 110, (0x7FF & 0x3FF) << 6));
            EXPECT_TRUE(m.ram16_is(0x620100 + 112, 0));
            EXPECT_TRUE(
                m.changed_only({{GM_ROUNDS_WAVE_SCROLL, 4}, {0x620100, 112}, {m.entry.a[7] - 128, 128}}));
        } else {
            EXPECT_TRUE(m.changed_only({{LAYER0 + 4, 2}, {m.entry.a[7] - 128, 128}}));
        }
    }
}

// A frame list of two frames (the second's tile map one cell further on) and its end.
void layer_frames(Machine& m) {
    m.rom_words(0x0A0000, {5, 6});
    m.rom32(0x0A0004, 0x0A0100);
    m.rom_words(0x0A0008, {0, 7});
    m.rom32(0x0A000C, 0x0A0110);
    m.rom_words(0x0A0010, {0, 0});
    // Both frames read the same tile data at 0x0A1000 and differ only in the destination, four
    // bytes apart. The cell that was written therefore tells which frame was drawn.
    for (uint32_t k = 0; k < 2; k++) {
        const uint32_t list = 0x0A0100 + 0x10 * k;
        m.rom16(list, 0);
        m.rom32(list + 2, 0x0A1000);
        m.rom16(list + 6, 0x0010);
        m.rom32(list + 8, 0x612000 + 4 * k);
    }
    m.rom_bytes(0x0A1000, {0, 0});
    m.rom16(0x0A1002, 0x0099);
}

// A tick of 4 against a duration of 5 reaches the limit, so the tick returns to 0, the index
// advances and the new frame's duration is loaded. Index 0xFFFF wraps to 0 for the first frame;
// from 1 the next entry is the end marker, so the animation starts again at 0.
TEST(SceneAnimation, FrameStepDrawsTheNextFrame) {
    struct Case {
        const char* name;
        uint32_t index, index_after, duration_after, cell;
    };
    const Case cases[] = {
        {"first frame after the set-up", 0xFFFF, 0, 6, 0x612000},
        {"next frame", 0, 1, 7, 0x612004},
        {"after the last frame: the first again", 1, 0, 6, 0x612000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        layer_frames(m);
        Record(m, LAYER0).l(0, 0x0A0000).w(4, 4).w(6, 5).w(8, c.index);
        // A second layer on the same list that only counts.
        Record(m, LAYER0 + 20).l(0, 0x0A0000).w(4, 1).w(6, 5).w(8, 0);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
        ASSERT_EQ(m.call(Zq_00EBA0, 0x00EBA0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.ram16_is(LAYER0 + 4, 0));
        EXPECT_TRUE(m.ram16_is(LAYER0 + 6, c.duration_after));
        EXPECT_TRUE(m.ram16_is(LAYER0 + 8, c.index_after));
        EXPECT_TRUE(m.ram16_is(LAYER0 + 20 + 4, 2));
        EXPECT_TRUE(m.ram16_is(c.cell, 0x0410));
        EXPECT_TRUE(m.ram16_is(c.cell + 2, 0x0099));
        EXPECT_TRUE(
            m.changed_only({{LAYER0 + 4, 6}, {LAYER0 + 20 + 4, 2}, {c.cell, 4}, {m.entry.a[7] - 128, 128}}));
    }
}

// The flush switches off two sounding elements across the ring's end; the music stop that follows
// sees the flush's work: the position it published and the elements it cleared.
TEST(GridFlush, Cases) {
    constexpr uint32_t TABLE = 0x0E8000, TUNE = 0x21, ENTRY = 0x0E9000, CHANNEL = 5, STARTED = 0x85;
    constexpr uint32_t NONE = 0xFFFF, CHANNEL_TYPE = 0, GRID_TYPE = 2, FOREIGN_TYPE = 5;
    // The outcomes differ in memory: GATED keeps the music request, the other three clear it to
    // 0xFFFF. LEFT_PENDING also sets the change flag, and STOPPED clears the current tune and sets
    // the gap to 3.
    enum Music { GATED, LEFT_PENDING, NOTHING_PLAYS, STOPPED };
    struct Case {
        const char* name;
        uint32_t demo_off, mode, gap, current, entry, type;
        int result;
        Music music;
    };
    // A tune of a type the stop does not know is only a bail when the stop runs.
    const Case cases[] = {
        {"demo sounds off outside a game: the flush alone", 0xFF, 1, 0, TUNE, ENTRY, FOREIGN_TYPE, 0, GATED},
        {"outside a game the tune stops at once, gap or not", 0, 0, 2, TUNE, ENTRY, CHANNEL_TYPE, 0, STOPPED},
        {"in a game with the gap running: the change is left pending", 0xFF, 2, 2, TUNE, ENTRY, FOREIGN_TYPE,
         0, LEFT_PENDING},
        {"in a game, settled, no tune playing", 0xFF, 2, 0, NONE, ENTRY, FOREIGN_TYPE, 0, NOTHING_PLAYS},
        // The grid tune's element is one the flush has already switched off: the stop sends
        // nothing but still publishes the position.
        {"a grid tune: its element already off", 0, 1, 0, TUNE, ENTRY, GRID_TYPE, 0, STOPPED},
        {"in a game, settled: the stop would bail", 0, 2, 0, TUNE, ENTRY, FOREIGN_TYPE, -1, STOPPED},
        {"outside a game, gap running: the stop would bail", 0, 0, 2, TUNE, ENTRY, FOREIGN_TYPE, -1, STOPPED},
        // The flush writes the command length (5, a type the stop does not know) over this entry's
        // type byte, so the stop's bail is only known after the flush: it counts from the start.
        {"an entry the flush rewrites", 0, 0, 0, TUNE, GM_SOUND_CMD, CHANNEL_TYPE, -1, STOPPED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(MUSIC_GAP, c.gap);
        m.ram16(GM_MUSIC_CURRENT, c.current);
        m.ram16(GM_MUSIC_REQUEST, 0x33);
        m.ram32(GM_SOUND_TABLE_PTR, TABLE);
        m.rom32(TABLE + 4 * TUNE, c.entry);
        // A channel entry on channel 5, or a grid entry for row 1, column 3.
        if (c.entry == ENTRY) m.rom_bytes(ENTRY, {c.type, c.type == GRID_TYPE ? 1 : CHANNEL, 0x40, 3});
        m.ram8(GM_SOUND_PENDING + CHANNEL, STARTED);
        // The ring index is stored as twice the position, high byte first. Position 0x3FE becomes
        // 0x07FC and leaves two bytes before the 1024-byte ring wraps, so the very first command
        // is split across its end.
        m.board->dpram_local[SND_RING_INDEX - GM_SHARED_RAM] = (2 * 0x3FE) >> 8;
        m.board->dpram_local[SND_RING_INDEX - GM_SHARED_RAM + 1] = (2 * 0x3FE) & 0xFF;
        const int32_t e1 = snd_grid_element(1, 3), e2 = snd_grid_element(4, 8), e3 = snd_grid_element(2, 2);
        m.ram16(snd_grid_word(e1), 5);
        m.ram8(snd_grid_value(e1), 0x41);
        m.ram16(snd_grid_word(e2), 1);
        m.ram8(snd_grid_value(e2), 0x42);
        m.ram16(snd_grid_word(e3), 9); // no value: stays
        for (int i = 0; i < 5; i++) m.regs.d[i] = 0xD0 + i;
        for (int i = 0; i < 4; i++) m.regs.a[i] = 0xA0 + i;
        ASSERT_EQ(m.call(Zq_00EF9A, 0x00EF9A), c.result);
        if (c.result < 0) {
            // A bail must be decided before the flush sends or clears anything. The sound ring
            // cannot be taken back, so a late bail would make the interpreter send the same
            // commands again.
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        const bool stopped = c.music == STOPPED, channel_stop = stopped && c.type == CHANNEL_TYPE;
        EXPECT_EQ(m.regs.a[7], m.entry.a[7]);
        EXPECT_EQ(m.regs.pc, 0x00EF9Au);
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2, A3}));
        // The flush and the music stop are called at the same stack depth, so the later call's
        // return address replaces the earlier one. Only the gated case still shows the flush's.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.music == GATED ? 0x00EFA0 : 0x00EFBA));
        if (stopped) {
            // The stop's code word and return address; its own saves lie over the flush's.
            EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 6, TUNE));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 10, 0x045C56));
        } else {
            // The flush's MOVEM of D0-D4/A0-A3 below its return address, and the ring writer's.
            for (uint32_t i = 0; i < 9; i++)
                EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 40 + 4 * i, i < 5 ? m.entry.d[i] : m.entry.a[i - 5]));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 44, 0x0F460A));
        }
        // The command buffer holds the last command sent.
        const uint32_t cmd[] = {5, 0x8F, 4, 8, 0x42}, stop_cmd[] = {3, 0x82, STARTED, 0, 0x42};
        for (uint32_t i = 0; i < 5; i++)
            EXPECT_TRUE(m.ram8_is(GM_SOUND_CMD + i, channel_stop ? stop_cmd[i] : cmd[i]));
        EXPECT_TRUE(m.ram16_is(snd_grid_word(e1), 0));
        EXPECT_TRUE(m.ram8_is(snd_grid_value(e2), 0));
        EXPECT_TRUE(m.ram16_is(snd_grid_word(e3), 9));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.music == GATED ? 0x33 : NONE));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, stopped ? NONE : c.current));
        EXPECT_TRUE(m.ram8_is(MUSIC_GAP, stopped ? 3 : c.gap));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.music == LEFT_PENDING ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + CHANNEL, channel_stop ? 0 : STARTED));
        // The channel stop's ring writer call reaches two bytes below the flush's.
        const uint32_t depth = channel_stop ? 46 : 44;
        std::vector<ram_range_t> changed = {
            {SND_GRID_VALUES + 1, 0x60}, {GM_SOUND_CMD, 5}, {m.entry.a[7] - depth, depth}};
        if (c.music != GATED) changed.push_back({GM_MUSIC_REQUEST, 2});
        if (c.music == LEFT_PENDING) changed.push_back({MUSIC_CHANGE_PENDING, 1});
        if (stopped) changed.insert(changed.end(), {{GM_MUSIC_CURRENT, 2}, {MUSIC_GAP, 1}});
        if (channel_stop) changed.push_back({GM_SOUND_PENDING + CHANNEL, 1});
        EXPECT_TRUE(m.changed_only(changed));
        // Ring bytes across the ring's end, in element order, then the position published; then
        // the stop's batch from there, published again.
        std::vector<port_write_t> want;
        uint32_t pos = 0x3FE;
        // Models one ring writer run: bytes go out in order with the position wrapping at 0x3FF,
        // then the doubled position is published once, high byte first. The flush's ten bytes move
        // it from 0x3FE to 8, published as 0x0010.
        const auto batch = [&](std::initializer_list<uint32_t> bytes) {
            for (uint32_t b : bytes) {
                want.push_back({SND_RING + pos, static_cast<uint8_t>(b)});
                pos = (pos + 1) & 0x3FF;
            }
            want.push_back({SND_RING_INDEX, static_cast<uint8_t>((2 * pos) >> 8)});
            want.push_back({SND_RING_INDEX + 1, static_cast<uint8_t>(2 * pos)});
        };
        batch({5, 0x8F, 1, 3, 0x41, 5, 0x8F, 4, 8, 0x42});
        if (channel_stop) batch({4, 0x86, STARTED, 0, 3, 0x82, STARTED});
        // An empty batch writes no data but publishes the position again, which is what the stop
        // does for a grid tune whose element the flush has already switched off.
        if (stopped && !channel_stop) batch({});
        EXPECT_EQ(m.port_writes(), want);
    }
}

// The direct call leaves the stack pointer at its entry value, whereas the call through the table
// row must also pop the four-byte return address. With demo sounds off and the game mode unset,
// the music stop is not reached.
TEST(GridFlush, ThroughTheTableRow) {
    Machine m;
    m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
    ASSERT_EQ(m.call_wrapped(0x00EF9A), 0);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
}

} // namespace
