// One scene's two-sprite sequence by region, the set-up of its sprites, its one-line settings, the
// line-RAM clear that hands back mid-routine, and the walker spawns with their 17-record search.
#include "recompiled/scenes_title/gm_scene_walkers.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace recfix;

namespace {

constexpr int ALL_BUT_A7[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};

// Each register filled here gets its own value, such as 0xD0D03333 for D3, so two registers
// restored in the wrong order would be noticed. A5 is left as the fixture set it.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

::testing::AssertionResult kept_all(const Machine& m) {
    for (int n : ALL_BUT_A7) {
        ::testing::AssertionResult k = m.kept({n});
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

// Steps: 0 lasts 0 frames, 1 lasts 3, 2 ends the sequence. Each region's tables carry its own
// codes: 0x100 + step (record 48) and 0x200 + step (49) for the first set, 0x300/0x400 for region 1.
void sequence_tables(Machine& m) {
    m.rom_words(SCN_DURATIONS, {0, 3, 0xFFFF});
    for (uint32_t s = 0; s < 2; s++) {
        // A step takes 4 bytes in the sprite tables, one word for each record, and 8 bytes in the
        // position tables: x and y of record 48, then x and y of record 49.
        m.rom_words(SCN_SPRITES + 4 * s, {0x100 + s, 0x200 + s});
        m.rom_words(SCN_SPRITES_REGION1 + 4 * s, {0x300 + s, 0x400 + s});
        m.rom_words(SCN_POSITIONS + 8 * s, {10 + s, 20 + s, 30 + s, 40 + s});
        m.rom_words(SCN_POSITIONS_REGION1 + 8 * s, {50 + s, 60 + s, 70 + s, 80 + s});
    }
}

// The timer is raised first and then compared with the duration of the step. Step 1 lasts 3
// frames: from 2 the timer reaches 3 and the step is due, from 1 it reaches 2 and nothing is shown
// yet. When due, the sprites of the current step are written, the step number goes up and the
// timer restarts at 0.
TEST(SceneSequence, StepsWhenTheirTimeIsUp) {
    struct Case {
        const char* name;
        uint32_t region, step, timer;
        bool advances;
        uint32_t a_sprite, b_sprite, ax, ay, bx, by;
    };
    const Case cases[] = {
        {"a 0-frame step advances on its first frame", 0, 0, 0, true, 0x100, 0x200, 10, 20, 30, 40},
        {"region 2 takes the first set", 2, 1, 2, true, 0x101, 0x201, 11, 21, 31, 41},
        {"region 1 takes the second set", 1, 1, 2, true, 0x301, 0x401, 51, 61, 71, 81},
        {"not yet", 1, 1, 1, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        sequence_tables(m);
        m.rom16(GM_ROM_REGION_WORD, c.region);
        m.ram8(SCN_SEQUENCE_STEP, c.step);
        m.ram16(SCN_SEQUENCE_TIMER, c.timer);
        // A value in the fraction of x shows that the positions are stored as integer words.
        Record(m, GM_DISPLAY_RECORD_48).w(SPR_X_FRAC, 0x5555);
        ASSERT_EQ(m.call(Zq_0D1D7A, 0x0D1D7A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0}));
        EXPECT_TRUE(kept_all(m));
        EXPECT_TRUE(m.ram16_is(SCN_SEQUENCE_TIMER, c.advances ? 0 : c.timer + 1));
        EXPECT_TRUE(m.ram8_is(SCN_SEQUENCE_STEP, c.advances ? c.step + 1 : c.step));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_48, SPR_SPRITE), c.a_sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_49, SPR_SPRITE), c.b_sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_48, SPR_X_INT), c.ax));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_48, SPR_Y_INT), c.ay));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_49, SPR_X_INT), c.bx));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_49, SPR_Y_INT), c.by));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_DISPLAY_RECORD_48, SPR_X) + 2, 0x5555)); // fractions untouched
        // Three bytes hold the timer word and the step byte. The 20 bytes of stack are the five
        // saved registers.
        EXPECT_TRUE(m.changed_only({{SCN_SEQUENCE_TIMER, 3},
                                    {field_addr(GM_DISPLAY_RECORD_48, SPR_SPRITE), 8},
                                    {field_addr(GM_DISPLAY_RECORD_49, SPR_SPRITE), 8},
                                    {m.entry.a[7] - 20, 20}}));
    }
}

// Step 2 has the duration 0xFFFF, which is negative as a signed word. The end flag is set and the
// step stays at 2, but the timer is still raised, so 0xFFFF wraps to 0.
TEST(SceneSequence, ANegativeDurationEndsItAndTheTimerRunsOn) {
    Machine m;
    sequence_tables(m);
    m.rom16(GM_ROM_REGION_WORD, 4); // not read: nothing is due
    m.ram8(SCN_SEQUENCE_STEP, 2);
    m.ram16(SCN_SEQUENCE_TIMER, 0xFFFF);
    ASSERT_EQ(m.call(Zq_0D1D7A, 0x0D1D7A), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(SCN_SEQUENCE_END, 1));
    EXPECT_TRUE(m.ram16_is(SCN_SEQUENCE_TIMER, 0));
    EXPECT_TRUE(m.ram8_is(SCN_SEQUENCE_STEP, 2));
}

// The region is looked at only once a step is due. Step 0 lasts 0 frames and is due at once, so
// region 4 gives -1, with even the timer unchanged. Step 1 is still waiting on its first frame, so
// the same region does no harm there.
TEST(SceneSequence, AnUnknownRegionBailsOnlyWhenAStepIsDue) {
    Machine due;
    sequence_tables(due);
    due.rom16(GM_ROM_REGION_WORD, 4);
    EXPECT_EQ(due.call(Zq_0D1D7A, 0x0D1D7A), -1);
    EXPECT_TRUE(due.changed_only({}));

    Machine waiting;
    sequence_tables(waiting);
    waiting.rom16(GM_ROM_REGION_WORD, 4);
    waiting.ram8(SCN_SEQUENCE_STEP, 1);
    EXPECT_EQ(waiting.call(Zq_0D1D7A, 0x0D1D7A), 0);
}

TEST(SceneSettings, SpritesStageRecordAndPlayers) {
    {
        SCOPED_TRACE("the two sprites");
        Machine m;
        distinct_registers(m);
        // Old values in the fields show which ones the set-up replaces. The flags are written
        // whole, 0x03 becoming 0x8C with no old bit left, while the byte at SPR_MISC keeps its 7.
        for (uint32_t rec : {GM_DISPLAY_RECORD_48, GM_DISPLAY_RECORD_49})
            Record(m, rec)
                .b(SPR_FLAGS, 0x03)
                .w(SPR_SPRITE, 9)
                .b(SPR_COLOUR, 9)
                .l(SPR_X, 9)
                .l(SPR_Y, 9)
                .b(SPR_MISC, 7);
        ASSERT_EQ(m.call(Zq_0D1E90, 0x0D1E90), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A0}));
        EXPECT_TRUE(kept_all(m));
        for (uint32_t rec : {GM_DISPLAY_RECORD_48, GM_DISPLAY_RECORD_49}) {
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x8C));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 7));
            // 0xF900 is -1792 as a signed word.
            EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 0xF900));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), 0));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), 0));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0));
        }
    }
    {
        SCOPED_TRACE("stage");
        Machine m;
        ASSERT_EQ(m.call(Zq_0D1D42, 0x0D1D42), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_STAGE_AREA, 17));
        EXPECT_TRUE(m.ram16_is(GM_STAGE_NUMBER, 1));
        // The area and the number are neighbouring words, so 4 bytes cover both.
        EXPECT_TRUE(m.changed_only({{GM_STAGE_AREA, 4}}));
    }
    {
        SCOPED_TRACE("record 4 hidden");
        Machine m;
        m.ram8(0x400EC8, 0x8E);
        ASSERT_EQ(m.call(Zq_0D1D50, 0x0D1D50), 0);
        // Hiding clears bit 2 alone: 0x8E - 0x04 = 0x8A. Bit 7 stays set, so the record is still
        // taken.
        EXPECT_TRUE(m.ram8_is(0x400EC8, 0x8A));
        EXPECT_TRUE(m.changed_only({{0x400EC8, 1}}));
    }
    {
        SCOPED_TRACE("players");
        Machine m;
        // The states start the wrong way round, so both have to be written: player 1 becomes 2 and
        // player 2 becomes 0.
        m.ram_bytes(GM_PLAYER_STATE, {0, 2});
        m.ram16(0x4049B6, 5);
        m.ram32(GM_PLAYER_ITEM_BITS, 0xFFFFFFFF);
        // The fifth byte is a guard. The clear covers one long, and the list of allowed changes
        // below stops at 4 bytes, so this byte has to keep its 0xFF.
        m.ram8(GM_PLAYER_ITEM_BITS + 4, 0xFF);
        ASSERT_EQ(m.call(Zq_0D1D58, 0x0D1D58), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_STATE, 2));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_STATE + 1, 0));
        EXPECT_TRUE(m.ram16_is(0x4049B6, 0));
        EXPECT_TRUE(m.ram16_is(0x404A36, 1));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_ITEM_BITS, 0));
        EXPECT_TRUE(
            m.changed_only({{GM_PLAYER_STATE, 2}, {0x4049B6, 2}, {0x404A36, 2}, {GM_PLAYER_ITEM_BITS, 4}}));
    }
}

TEST(SceneLineRamClear, ResumesInTheRoutineWithItsReturnAddressOnTheStack) {
    // The section clear runs natively; the interpreter then goes on at the instruction after that
    // call, with the routine's own return address still on top of the stack.
    constexpr uint32_t SECTION = 0x62A420; // section 0x602 at position 0x10, picture not flipped
    Machine m;
    // The position counts words: 0x10 words are 0x20 bytes, which puts the section at 0x62A420.
    m.rom16(0x0064D4, 0x0010);
    m.ram16(SECTION, 0x1234);
    // Word 223 is the last of the 224 to be cleared, and word 224 is the first beyond them, which
    // must keep its value.
    m.ram16(SECTION + 2 * 223, 0x1234);
    m.ram16(SECTION + 2 * 224, 0x1234);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_0D1C34, 0x0D1C34), 0);
    // Six bytes past the entry. As A7 equals its entry value, the interpreter can run the rest of
    // the routine and return from it as usual.
    EXPECT_EQ(m.regs.pc, 0x0D1C3Au);
    EXPECT_TRUE(m.reg(A7, m.entry.a[7]));
    EXPECT_EQ(m.peek32(m.regs.a[7]), SENTINEL_RETURN);
    EXPECT_TRUE(kept_all(m));
    EXPECT_TRUE(m.ram16_is(SECTION, 0));
    EXPECT_TRUE(m.ram16_is(SECTION + 2 * 223, 0));
    EXPECT_TRUE(m.ram16_is(SECTION + 2 * 224, 0x1234));
    EXPECT_TRUE(m.changed_only({{SECTION, 2 * 224}, {m.entry.a[7] - 64, 64}}));
    EXPECT_TRUE(m.port_writes().empty());
}

// ---- Walker spawns ---------------------------------------------------------------------------------

TEST(SceneSpawns, NoFreeRecordEndsTheCall) {
    Machine m;
    distinct_registers(m);
    // Bit 7 of the flags marks a record as taken. The search covers 17 records, numbers 0 to 16,
    // so this leaves none free.
    for (uint32_t i = 0; i < 17; i++) m.ram8(gm_actor(i), 0x80);
    ASSERT_EQ(m.call(Zq_0D1ECC, 0x0D1ECC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D0, D1, A0, A1}));
    EXPECT_TRUE(kept_all(m));
    EXPECT_TRUE(m.ram8_is(SCN_SPAWN_DONE, 0));
    // The spawn words are written before the search, so they change even though no walker appears.
    // The done flag is left alone.
    EXPECT_TRUE(m.ram16_is(SCN_SPAWN_WORD_B, 420));
    EXPECT_TRUE(m.changed_only({{SCN_SPAWN_WORD_A, 4}, {m.entry.a[7] - 64, 64}}));
}

// The walker's behaviour table and start animations, and its kind slot filled.
void walker_roms(Machine& m) {
    for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++) {
        m.rom32(SCN_WALKER_BEHAVIOURS + 4 * n, 0x0A3000 + 0x10 * n);
        m.rom16(0x01BE98 + 2 * n, n);
        m.rom16(0x01BEA2 + 2 * n, 0xFFFF);
        m.rom32(SCN_WALKER_ANIMS + 4 * n, 0x0A4000 + 0x10 * n);
    }
    m.ram8(GM_ENEMY_VARIANT, 3);
}

TEST(SceneSpawns, TheSearchReachesTheFirstPlayerRecord) {
    // Sixteen live enemies: the search takes the first player's record for the first of three
    // walkers; the second search finds nothing and ends the call with the flag as it was.
    Machine m;
    walker_roms(m);
    // Leaves number 16 as the one free record of the 17. It lies at GM_PLAYER_TABLE, directly
    // after the sixteen enemies.
    for (uint32_t i = 0; i < 16; i++) m.ram8(gm_actor(i), 0x80);
    // Two pairs of x and y. The first walker takes 0x40 and 0x50; the pair 0x60 and 0x70 is not
    // used, since the second search ends the call.
    m.rom_words(SCN_SPAWN_POSITIONS, {0x40, 0x50, 0x60, 0x70});
    m.ram8(SCN_SPAWN_DONE, 1);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_0D1ECC, 0x0D1ECC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(kept_all(m));
    const uint32_t p = GM_PLAYER_TABLE;
    EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_FLAGS), 0x8E));
    EXPECT_TRUE(m.ram32_is(field_addr(p, ACT_ANIM_TABLE), SCN_WALKER_ANIMS));
    EXPECT_TRUE(m.ram16_is(field_addr(p, ACT_BEHAVIOUR_NUMBER), 1)); // the walker's initialiser ran
    EXPECT_TRUE(m.ram16_is(p + 84, 1));
    EXPECT_TRUE(m.ram8_is(p + 94, 3));
    EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_X_INT), 0x40));
    EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_Y_INT), 0x50));
    // The word at +90 holds the same y as the position, 0x50.
    EXPECT_TRUE(m.ram16_is(p + 90, 0x50));
    EXPECT_TRUE(m.ram8_is(SCN_SPAWN_DONE, 1));
    EXPECT_TRUE(m.changed_only({{p, ACTOR_SIZE}, {0x40EE7A, 2}, {0x40EEC8, 2}, {m.entry.a[7] - 160, 160}}));
}

TEST(SceneSpawns, TheEnemySetUpOfARecord) {
    struct Case {
        const char* name;
        uint32_t variant, count;
        int32_t rc;
    };
    // An empty kind slot has two outcomes, decided by the variant count: with 8 the record is
    // freed and the call still succeeds, with 0 the initialiser bails and its -1 is passed on.
    const Case cases[] = {{"a walker", 3, 0, 0},
                          {"the kind slot empty: the record is freed", 0, 8, 0},
                          {"the walker's initialiser bails", 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker_roms(m);
        m.ram8(GM_ENEMY_VARIANT, c.variant);
        m.ram8(GM_ENEMY_VARIANT_COUNT, c.count);
        const uint32_t e = gm_actor(4);
        // Old contents in the record, so that the fields expected to be 0 later must really have
        // been cleared.
        Record(m, e).l(0, 0x01020340).w(78, 9).w(88, 7).l(64, 0x11111111);
        distinct_registers(m);
        // The routine takes the record to set up in A0, and it has to be put there after
        // distinct_registers, which fills A0 too.
        m.regs.a[0] = e;
        ASSERT_EQ(m.call(Zq_0D1F3E, 0x0D1F3E), c.rc);
        // Checked before the bail case leaves the loop: the behaviour table is stored before the
        // initialiser runs, so here a result of -1 does leave the record changed, unlike the bail
        // of the sequence.
        EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_BEHAVIOUR_TABLE), SCN_WALKER_BEHAVIOURS));
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_all(m));
        // The first long is written whole: flags 0x8E and a 1 in its last byte for a walker, 0 for
        // a freed record. The depth of 0x100 is set in both cases, so freeing does not wipe the
        // whole record.
        EXPECT_TRUE(m.ram32_is(e, c.variant ? 0x8E000001 : 0));
        EXPECT_TRUE(m.ram16_is(e + 78, 0));
        EXPECT_TRUE(m.ram16_is(e + 84, c.variant ? 1 : 0));
        EXPECT_TRUE(m.ram16_is(e + 88, 0));
        EXPECT_TRUE(m.ram32_is(e + 64, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), 0x100));
        EXPECT_TRUE(
            m.changed_only({{e, ACTOR_SIZE}, {0x40EE7A, 2}, {0x40EEC8, 2}, {m.entry.a[7] - 120, 120}}));
    }
}

} // namespace
