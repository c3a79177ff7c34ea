// Enemy set-up, driver and state machine: the placement from a round's list with its kind
// rotation, the per-frame driver (class, step, colour, flash), the start of the waiting enemies,
// the last free enemy, the knock-out of all, the animation pass, the behaviour-0 states with the
// restart, the capture by a plorb and the variant clear.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"
#include "native/kz_native_table.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Three ROM areas are built to fit each other: 16 pointers of 4 bytes here, 16 scripts of 0x10
// bytes from SCRIPTS, and one 0x20-byte block per kind from KINDS. Animation n's script is
// therefore at SCRIPTS + 0x10 * n, for example 0x0A1070 for animation 7.
constexpr uint32_t ANIM_TABLE = 0x0A0000;
constexpr uint32_t SCRIPTS = 0x0A1000;
constexpr uint32_t KINDS = 0x0A5000; // per kind: the initialiser long, then five behaviour longs
constexpr uint32_t LIST = 0x0A6000;
constexpr uint32_t PLORB = 0x401948;
// Used only in the expected kinds of the placement cases, for a list entry that finds no record
// left. It is not a value the routine writes.
constexpr uint32_t NOT_PLACED = 0xFFFF;

// Linear search by entry address. It gives null when the address has no row, so a caller has to
// check the result before using the row.
const native_entry_t* table_row(uint32_t entry) {
    for (int i = 0; i < kz_native_count; i++)
        if (kz_native_table[i].addr == entry) return &kz_native_table[i];
    return nullptr;
}

uint32_t enemy(uint32_t i) {
    return gm_actor(i);
}
// The 4 skips the initialiser long at the head of the kind's block, so kind 2's behaviour table
// starts at 0x0A5044.
uint32_t behaviours_of(uint32_t kind) {
    return KINDS + 0x20 * kind + 4;
}

// Gives each register its own pattern, so that a changed, swapped or half-written one shows up.
// The high half stays recognisable: an expected 0xD0D00040 means that only the low word of D0 was
// written. A5 and A7 are left as the machine set them. Inputs passed in A4 or A6 must be set after
// this call, or it overwrites them.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

// Behaviours without frame routines whose step only records the position; animation n is a
// script whose first frame is sprite 0x100 + n. Kinds 0-3 have the initialisers given, every
// kind variant exists.
void enemy_roms(Machine& m,
                std::initializer_list<uint32_t> initialisers = {0x0BEA6C, 0x0BF25C, 0x0C2900, 0x0BEEE8}) {
    // The sprite number carries the animation number, which lets the capture test recognise
    // animation 7 by sprite 0x107.
    for (uint32_t n = 0; n < 16; n++) {
        m.rom32(ANIM_TABLE + 4 * n, SCRIPTS + 0x10 * n);
        m.rom_words(SCRIPTS + 0x10 * n, {0x100 + n, 5});
    }
    // Behaviour n is tied to animation 10 + n, so the animation number in a record tells which
    // behaviour was entered: 10 for behaviour 0, 12 for the start behaviour 2 of the restart
    // cases. The offset keeps these apart from animations 6, 7 and 8, which the states select
    // themselves.
    for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++) {
        m.rom16(GM_ROM_BEHAVIOUR_ANIM + 2 * n, 10 + n);
        m.rom16(GM_ROM_BEHAVIOUR_MOVE + 2 * n, 0xFFFF);
        m.rom32(GM_BHV_ROM_TRANSITION + 4 * n, GM_BHV_TRANS_NONE);
        m.rom32(GM_BHV_ROM_MOTION + 4 * n, GM_BHV_MOTION_HOOK);
    }
    // Kinds are numbered by their position in the initialiser list, so a test that passes a single
    // initialiser gets it as kind 0. That is also the default kind of live_enemy. Both kind tables
    // use a stride of 8 bytes, while the blocks in KINDS are 0x20 apart.
    uint32_t kind = 0;
    for (uint32_t init : initialisers) {
        m.rom32(GM_ESET_ROM_KIND_TABLE + 8 * kind, KINDS + 0x20 * kind);
        m.rom32(GM_ESET_ROM_KIND_ANIM + 8 * kind, ANIM_TABLE);
        m.rom32(KINDS + 0x20 * kind, init);
        kind++;
    }
    // Fills all 25 variant bytes with a non-zero value. Tests that need the walker's initialiser
    // to bail put the first one back to 0 after this set-up, so that order matters.
    for (uint32_t s = 0; s < 25; s++) m.ram8(GM_ENEMY_VARIANT + s, 3);
}

// Builds a record directly, without the placement routine. X is 16.16 fixed point and differs by
// 16 pixels per index: enemy 4 stands at 64 + 4 * 16 = 128, or 0x00800000. Class 0x0B, colour 9
// and kind byte 0x55 are marker values, so a test can tell a field that was left alone from one
// that was rewritten. Behaviour number and hit kind are not set here, and the tests override what
// they need afterwards.
void live_enemy(Machine& m, uint32_t i, uint32_t kind = 0) {
    Record(m, enemy(i))
        .b(SPR_FLAGS, 0x84)
        .l(SPR_X, 0x00400000 + 0x100000 * i)
        .l(SPR_Y, 0x00300000)
        .l(ACT_ANIM_TABLE, ANIM_TABLE)
        .l(ACT_ANIM_CURSOR, SCRIPTS)
        .w(ACT_ANIM_DELAY, 3)
        .l(ACT_BEHAVIOUR_TABLE, behaviours_of(kind))
        .w(ACT_CLASS, 0x0B)
        .b(SPR_COLOUR, 9)
        .b(ACT_KIND_BYTE, 0x55);
}

// ---- Placement ---------------------------------------------------------------------------------------

TEST(EnemyPlacement, KindsRotateThroughTheListIntoFreeRecords) {
    // The list always has three entries, and kinds[u] is the expected kind of entry u. For the
    // cases with rc -1 the placed and kinds columns are fillers, because the loop moves on before
    // they are read.
    struct Case {
        const char* name;
        uint32_t live_before; // records 0 .. live_before-1 in use
        uint32_t variant, rotation;
        int32_t rc;
        uint32_t placed;
        uint32_t kinds[3]; // the kind each entry's enemy gets
    };
    // The rotation start is taken modulo the number of entries, and the positions stay while the
    // kinds shift. Start 4 of 3 gives 1, so the entries take the kinds of entries 1, 2 and 0. With
    // the game variant, start 5 gives 2, so the kinds are those of entries 2, 0 and 1, namely 2, 0
    // and 1, which the map {1, 2, 3} turns into 3, 1 and 2.
    const Case cases[] = {
        {"rotation start 4 of 3 entries", 1, 0, 4, 0, 3, {1, 2, 0}},
        {"longer than the free records", 14, 0, 4, 0, 2, {1, 2, NOT_PLACED}},
        {"game variant: its start and kind map", 1, 1, 5, 0, 3, {3, 1, 2}},
        {"an initialiser outside the five", 1, 0, 0, -1, 0, {0, 0, 0}},
        {"the initialiser bails", 1, 0, 1, -1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m, {0x0BEA6C, 0x0BF25C, 0x0C2900, 0x0BEEE8, 0x0C1504, 0x0BD5A8});
        // Four bytes per entry, closed by 0xFFFF: half the x position, the rest height, the kind
        // with bit 7 as a flag for the facing, and a filler 0xEE that must not influence the
        // result. In the failing cases the first two kinds become 4 and 5. Rotation start 0 then
        // meets kind 4 first and start 1 meets kind 5 first, which selects the initialiser under
        // test.
        m.rom_bytes(LIST, {0x10, 0x30, 0x80 | (c.rc < 0 ? 4u : 0u), 0xEE, 0x20, 0x40, c.rc < 0 ? 5u : 1u,
                           0xEE, 0x30, 0x50, 2, 0xEE, 0xFF, 0xFF});
        m.rom16(c.variant ? GM_ESET_ROM_ROTATION_VARIANT : GM_ESET_ROM_ROTATION, c.rotation);
        m.rom_bytes(GM_ESET_ROM_VARIANT_KIND, {1, 2, 3});
        m.ram16(GM_GAME_VARIANT, c.variant);
        // The walker's kind slot empty with fewer than eight variants: its initialiser bails.
        if (c.rc < 0) m.ram8(GM_ENEMY_VARIANT, 0);
        // Setting only the flags byte to 0x80 is enough to make a record count as in use. The live
        // records are the lowest ones, so the new enemies land in one unbroken run behind them,
        // and the check of changed memory below can use a single range.
        for (uint32_t i = 0; i < c.live_before; i++) m.ram8(enemy(i), 0x80);
        distinct_registers(m);
        const int32_t rc = m.call(Zq_01B4F0, 0x01B4F0, {L(LIST)});
        ASSERT_EQ(rc, c.rc);
        // After a bail the routine has stopped part-way, so registers and records have no defined
        // result to compare. The other table-driven tests with failing cases stop at the same
        // point.
        if (rc < 0) continue;
        for (uint32_t u = 0; u < 3; u++) {
            SCOPED_TRACE(u);
            const uint32_t e = enemy(c.live_before + u);
            if (c.kinds[u] == NOT_PLACED) {
                // With 14 records in use, entries 0 and 1 take records 14 and 15. Entry 2 would
                // need record 16, which equals the enemy count, so there is no record to look at.
                EXPECT_EQ(c.live_before + u, GM_ENEMY_COUNT);
                continue;
            }
            // Only the first entry has bit 7 in its kind byte. It shows up twice, as bit 1 of the
            // flags (0x8E against 0x8C) and as facing 1.
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_FLAGS), u == 0 ? 0x8E : 0x8C));
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_FACING), u == 0 ? 0x01 : 0x00));
            // The list holds half the x position: bytes 0x10, 0x20 and 0x30 become 0x20, 0x40 and
            // 0x60 in the integer half.
            EXPECT_TRUE(m.ram32_is(field_addr(e, SPR_X), (0x20u + 0x20 * u) << 16));
            // The integer half is 0xFFC0, which is -64. The enemy starts above the screen, and the
            // height from the list goes to the rest position, towards which the behaviour-0
            // descent then moves it.
            EXPECT_TRUE(m.ram32_is(field_addr(e, SPR_Y), 0xFFC00000));
            EXPECT_TRUE(m.ram16_is(field_addr(e, GM_ESET_REST_Y), 0x30 + 0x10 * u));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_KIND), c.kinds[u]));
            EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_ANIM_TABLE), ANIM_TABLE));
            EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_BEHAVIOUR_TABLE), behaviours_of(c.kinds[u])));
            EXPECT_TRUE(m.ram8_is(field_addr(e, ACT_KIND_BYTE), 3)); // the initialiser ran
            // The initialiser's behaviour is kept as the start behaviour; the enemy waits in 0.
            EXPECT_NE(m.peek16(field_addr(e, ACT_START_BEHAVIOUR)), 0u);
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_BEHAVIOUR_NUMBER), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_ANIM_NUMBER), 10));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_HIT_KIND), 0));
            EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_VSPEED), 0));
        }
        // D6 is the routine's result, the number of enemies placed, and is therefore missing from
        // the list of kept registers below.
        EXPECT_TRUE(m.reg(D6, c.placed));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D7, A0, A1, A2, A3, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A1, A2, A3, A6}));
        EXPECT_TRUE(m.changed_only({{enemy(c.live_before), ACTOR_SIZE * c.placed},
                                    {0x40EE7A, 2}, // the initialisers' depth counter
                                    {0x40EEC8, 2}, // and period cursors
                                    {m.entry.a[7] - 200, 200}}));
    }
}

TEST(EnemyPlacement, AnEmptyListPlacesNothing) {
    Machine m;
    enemy_roms(m);
    // The end marker stands where the first entry would be. No record may be touched and no
    // rotation start is needed; only the stack area for the saved registers may change.
    m.rom16(LIST, 0xFFFF);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_01B4F0, 0x01B4F0, {L(LIST)}), 0);
    EXPECT_TRUE(m.reg(D6, 0));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 40, 40}}));
}

// ---- Driver --------------------------------------------------------------------------------------------

TEST(EnemyDriver, ClassStepAndColour) {
    struct Case {
        const char* name;
        uint32_t hold, stall, misc, bnum, hit, facing;
        uint32_t cls;
        bool stepped;
        uint32_t colour;
    };
    // The speed class is 3 throughout. An unmarked enemy takes it as it is, the last free one gets
    // 7, and a stall gives 0xFFFF even to the last free one. For the colour, 0x55 means it was
    // refreshed from the kind byte, 152 is the last-enemy colour, and 9 means it was left alone. A
    // hold skips class, step and colour for an enemy with a behaviour, but not for a knocked-out
    // one.
    const Case cases[] = {
        {"waiting enemy", 0, 0, 0, 0, 0, 0, 3, true, 0x55},
        {"last free enemy", 0, 0, 0x10, 0, 0, 0, 7, true, 152},
        {"stalled", 0, 1, 0x10, 0, 0, 0, 0xFFFF, true, 152},
        {"held with a behaviour", 1, 0, 0, 1, 0, 0, 0x0B, false, 9},
        {"held, knocked out still steps", 1, 0, 0, 0, 2, 0, 3, true, 9},
        {"caught", 0, 0, 0, 0, 1, 0, 3, true, 0x55},
        {"resting", 0, 0, 0, 0, 5, 0, 3, true, 0x55},
        {"frozen keeps its colour", 0, 0, 0, 0, 4, 0, 3, true, 9},
        {"negative hit kind", 0, 0, 0, 0, 0xFFFF, 0, 3, true, 0x55},
        {"marked keeps its colour", 0, 0, 0, 0, 0, 0x80, 3, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m);
        live_enemy(m, 4);
        Record(m, enemy(4))
            .b(SPR_MISC, c.misc)
            .b(SPR_FACING, c.facing)
            .w(ACT_BEHAVIOUR_NUMBER, c.bnum)
            .w(ACT_HIT_KIND.off, c.hit);
        m.ram8(GM_ENEMY_HOLD_FLAG, c.hold);
        m.ram8(GM_ENEMY_STALL_FLAG, c.stall);
        m.ram16(GM_SPEED_CLASS, 3);
        // Flash state is one long per enemy, so enemy 4 uses offset 16. The value is one cycle
        // with all frame counts at 0. It has to be gone after one call in each case, including the
        // held one that does not step.
        m.ram32(GM_ESET_FLASH + 16, 0x01000000);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01B6E0, 0x01B6E0), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(4), ACT_CLASS), c.cls));
        // The hooked motion copies the enemy's position here, so 128 in fixed point proves that
        // the behaviour step ran, and 0 that it was skipped.
        EXPECT_TRUE(m.ram32_is(field_addr(enemy(4), ACT_TARGET_POS_X), c.stepped ? 0x00800000 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(4), SPR_COLOUR), c.colour));
        // Behaviour 0 drops the flash; a flash with no frames left uses up its cycle.
        EXPECT_TRUE(m.ram32_is(GM_ESET_FLASH + 16, 0));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A4, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A1}));
        EXPECT_TRUE(
            m.changed_only({{enemy(4), ACTOR_SIZE}, {GM_ESET_FLASH + 16, 4}, {m.entry.a[7] - 120, 120}}));
    }
}

TEST(EnemyDriver, FlashCyclesOfLitAndDarkFrames) {
    Machine m;
    enemy_roms(m);
    live_enemy(m, 2);
    // Behaviour 0 would drop the flash on the first call, so the enemy needs a behaviour for the
    // cycles to run.
    Record(m, enemy(2)).w(ACT_BEHAVIOUR_NUMBER, 1);
    // 2 cycles, lit 3 of reload 3, dark 2 of reload 2.
    m.ram32(GM_ESET_FLASH + 8, (2u << 24) | (3u << 18) | (3u << 12) | (2u << 6) | 2u);
    // One cycle is 3 lit and 2 dark frames. Cycle one covers frames 1 to 5 and cycle two frames 6
    // to 10, which makes 1, 2, 3, 6, 7 and 8 the lit ones. The cycle count is the top byte of the
    // long, the first one in memory, and it reads 0 from frame 11 on.
    std::vector<int> lit;
    for (int frame = 1; frame <= 12; frame++) {
        // Clears the colour before each call, so that a flash colour left from the previous frame
        // is not counted as lit. The stack pointer is put back as well, which starts each frame
        // from the same stack.
        m.ram8(field_addr(enemy(2), SPR_COLOUR), 0);
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_01B6E0, 0x01B6E0), 0);
        if (m.peek8(field_addr(enemy(2), SPR_COLOUR)) == GM_ESET_COLOUR_FLASH) lit.push_back(frame);
        EXPECT_EQ(m.peek8(GM_ESET_FLASH + 8) == 0, frame >= 11) << "frame " << frame;
    }
    EXPECT_EQ(lit, (std::vector<int>{1, 2, 3, 6, 7, 8}));
}

TEST(EnemyDriver, AStepThatBailsIsPassedOn) {
    Machine m;
    enemy_roms(m);
    live_enemy(m, 0);
    m.rom32(behaviours_of(0), 0);
    // The walker's frame routine, with no handler table in ROM: it bails at its handler.
    Record(m, enemy(0)).l(ACT_FRAME_ROUTINE, 0x0BD71C);
    EXPECT_EQ(m.call(Zq_01B6E0, 0x01B6E0), -1);
}

// ---- Waiting enemies, last free enemy, knock-out, animation pass ----------------------------------------

TEST(WaitingEnemies, StartOnceAllHaveArrived) {
    struct Case {
        const char* name;
        uint32_t frames, y2;
        bool started;
        uint32_t d0, d1, a6;
    };
    // The frame count is compared as a signed word: 180 is the first value that passes, and 0x8000
    // counts as negative. In the two cases stopped by it, D0, D1 and A6 still hold their patterns,
    // so no enemy was looked at. Otherwise D1 counts down from 15: it is 13 when enemy 2 ends the
    // search and 0xFFFF after all 16 records. D0 holds the last rest height compared.
    const Case cases[] = {
        {"before frame 180", 179, 0x40, false, 0xD0D00000, 0xD0D01111, 0xA0A06666},
        {"counter past 0x7FFF", 0x8000, 0x40, false, 0xD0D00000, 0xD0D01111, 0xA0A06666},
        {"all arrived", 180, 0x40, true, 0xD0D00040, 0xD0D0FFFF, 0x404948},
        {"one still on its way", 200, 0x3F, false, 0xD0D00040, 0xD0D0000D, enemy(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m);
        for (uint32_t i : {0u, 2u, 5u, 7u}) {
            live_enemy(m, i);
            Record(m, enemy(i)).w(GM_ESET_REST_Y, 0x40).w(SPR_Y_INT, 0x40).w(ACT_START_BEHAVIOUR.off, 3);
        }
        // Has to come after the loop, which puts each enemy at its rest height. At 0x3F, one pixel
        // short of 0x40, enemy 2 alone holds back the start of all the others.
        m.ram16(field_addr(enemy(2), SPR_Y_INT), c.y2);
        Record(m, enemy(5)).b(SPR_TABLE_BYTE, 0x01).w(SPR_Y_INT, 0x10); // not waited for, but started
        Record(m, enemy(7)).w(ACT_HIT_KIND.off, 2).w(SPR_Y_INT, 0x10);  // knocked out: neither
        m.ram16(GM_ROUND_FRAMES, c.frames);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01B7D2, 0x01B7D2), 0);
        for (uint32_t i : {0u, 2u, 5u})
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_BEHAVIOUR_NUMBER), c.started ? 3 : 0));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(7), ACT_BEHAVIOUR_NUMBER), 0));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(A6, c.a6));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D2, A0, A1, A4}));
        // The start is all or nothing. When it does not happen, not even the enemies that have
        // already arrived may be changed.
        if (!c.started) {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

TEST(LastFreeEnemy, MarkedWhenExactlyOneIsFree) {
    struct Enemy {
        uint32_t bnum, hit, facing;
    };
    struct Case {
        const char* name;
        uint32_t stage, prev;
        std::vector<Enemy> enemies;
        std::vector<bool> marked;
    };
    // Marking needs a stage number that differs from the previous one and exactly one enemy that
    // counts as free. Hit kinds 0, 4 and negative ones count; 2 and 3 do not. A frozen enemy (4)
    // is counted but never marked, so it can spoil the count for another one and gets nothing
    // itself when it is alone.
    const Case cases[] = {
        {"same stage", 3, 3, {{1, 0, 0}, {0, 2, 0}}, {false, false}},
        {"one walking, one knocked out", 3, 2, {{1, 0, 0}, {0, 2, 0}}, {true, false}},
        {"two free", 3, 2, {{1, 0, 0}, {0, 0, 0}}, {false, false}},
        {"a frozen one counts but is not marked", 3, 2, {{0, 4, 0}, {0, 3, 0}}, {false, false}},
        {"a frozen one counts, so the walking one is not alone",
         3,
         2,
         {{1, 0, 0}, {0, 4, 0}},
         {false, false}},
        {"a marked one is not marked again", 3, 2, {{2, 0, 0x80}, {0, 2, 0}}, {false, false}},
        {"negative hit kind is free", 3, 2, {{0, 0xFFFF, 0}, {0, 2, 0}}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t i = 0; i < c.enemies.size(); i++) {
            // The two enemies sit in records 0 and 3, so the count has to pass over unused records
            // between them.
            live_enemy(m, 3 * i);
            Record(m, enemy(3 * i))
                .w(ACT_BEHAVIOUR_NUMBER, c.enemies[i].bnum)
                .w(ACT_HIT_KIND.off, c.enemies[i].hit)
                .b(SPR_FACING, c.enemies[i].facing);
        }
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01B926, 0x01B926), 0);
        std::vector<ram_range_t> changed;
        for (uint32_t i = 0; i < c.enemies.size(); i++) {
            // The mark is bit 0x10 of the misc byte together with colour 152. The driver reads
            // that same bit to pick the faster class in its last-free-enemy case.
            EXPECT_TRUE(m.ram8_is(field_addr(enemy(3 * i), SPR_MISC), c.marked[i] ? 0x10 : 0));
            EXPECT_TRUE(m.ram8_is(field_addr(enemy(3 * i), SPR_COLOUR), c.marked[i] ? 152 : 9));
            changed.push_back({field_addr(enemy(3 * i), SPR_MISC), 1});
            changed.push_back({field_addr(enemy(3 * i), SPR_COLOUR), 1});
        }
        changed.push_back({m.entry.a[7] - 12, 12});
        // Each case uses stage 3, and the routine leaves that number in the low word of D1 even
        // when it returns early for an unchanged stage.
        EXPECT_TRUE(m.reg(D1, 0xD0D00003));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, A0, A6}));
        EXPECT_TRUE(m.changed_only(changed));
    }
}

TEST(KnockOutAll, EveryLiveEnemyWithTheBonus) {
    Machine m;
    enemy_roms(m);
    live_enemy(m, 1);
    live_enemy(m, 9);
    // An enemy that is caught and has a behaviour must end up like the plain one: hit kind 2,
    // behaviour 0 and animation 10.
    Record(m, enemy(9)).w(ACT_BEHAVIOUR_NUMBER, 2).w(ACT_HIT_KIND.off, 1);
    // Record 4 lies between the two live enemies and has no flags set. Its range is not among the
    // allowed changes below, so writing a bonus code or a hit kind to it fails the test.
    Record(m, enemy(4)).w(ACT_HIT_KIND.off, 7); // not live
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_01B984, 0x01B984, {W(0x1234)}), 0);
    for (uint32_t i : {1u, 9u}) {
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_BONUS_CODE), 0x1234));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_HIT_KIND), 2));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_BEHAVIOUR_NUMBER), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_ANIM_NUMBER), 10));
    }
    EXPECT_TRUE(m.ram16_is(GM_KO_SOUND_TIMER, 32));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, A0, A6}));
    EXPECT_TRUE(m.saved_below({D1, D2, A6}));
    EXPECT_TRUE(m.changed_only(
        {{enemy(1), ACTOR_SIZE}, {enemy(9), ACTOR_SIZE}, {GM_KO_SOUND_TIMER, 2}, {m.entry.a[7] - 60, 60}}));
}

TEST(EnemyAnimationPass, StepsEveryAnimatingEnemy) {
    Machine m;
    // No ROM is set up, because a delay of 3 is only counted down to 2 and the script is not read.
    // The delay alone therefore shows which enemies were stepped.
    for (uint32_t i : {0u, 1u, 2u, 3u}) live_enemy(m, i);
    Record(m, enemy(1)).b(SPR_STATUS, 0x10);        // no animation
    Record(m, enemy(2)).w(ACT_BEHAVIOUR_NUMBER, 1); // held while it has a behaviour
    Record(m, enemy(3)).w(ACT_HIT_KIND.off, 2);     // knocked out: animates while held
    Record(m, enemy(5)).w(ACT_ANIM_DELAY, 3);       // not live
    m.ram8(GM_ENEMY_HOLD_FLAG, 1);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_01BA24, 0x01BA24), 0);
    for (uint32_t i : {0u, 3u}) EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_ANIM_DELAY), 2));
    for (uint32_t i : {1u, 2u, 5u}) EXPECT_TRUE(m.ram16_is(field_addr(enemy(i), ACT_ANIM_DELAY), 3));
    EXPECT_TRUE(m.reg(D1, 0xD0D0FFFF));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D2, A0, A6}));
    EXPECT_TRUE(m.saved_below({D0, A0}));
    EXPECT_TRUE(m.changed_only({{enemy(0), 3},
                                {field_addr(enemy(0), ACT_ANIM_DELAY), 2},
                                {enemy(3), 3},
                                {field_addr(enemy(3), ACT_ANIM_DELAY), 2},
                                {m.entry.a[7] - 32, 32}}));

    // A step that bails (an unknown follow-up at the script's end) is passed on.
    Machine b;
    live_enemy(b, 6);
    // With a delay of 0 the step has to read the script in this very call. The 3 set by live_enemy
    // would only be counted down, and the bad script would go unnoticed.
    Record(b, enemy(6)).w(ACT_ANIM_DELAY, 0);
    b.rom_words(SCRIPTS, {0, 3});
    EXPECT_EQ(b.call(Zq_01BA24, 0x01BA24), -1);
}

// ---- Behaviour-0 states -------------------------------------------------------------------------------

void state_cases(Machine& m) {
    m.rom_longs(GM_ESET_ROM_STATE_CASES,
                {GM_ESET_CASE_DESCEND, GM_ESET_CASE_CAUGHT, GM_ESET_CASE_FALL, GM_ESET_CASE_FALL,
                 GM_ESET_CASE_FLIGHT, 0x0BAD00, GM_ESET_CASE_HOVER, GM_ESET_CASE_ANIM8});
}

TEST(EnemyDescent, OnePixelDownToTheRestHeight) {
    struct Case {
        const char* name;
        uint32_t y, y_after, status_after;
    };
    // The enemy moves one pixel per call until y + 1 is at or past the rest height. It is then set
    // to exactly that height and loses status bit 0x40: 0x2F steps to 0x30 and stops, and 0x40 is
    // pulled back up to 0x30.
    const Case cases[] = {{"on its way", 0x0010, 0x0011, 0x44},
                          {"from above the screen", 0xFFC0, 0xFFC1, 0x44},
                          {"reaches it exactly", 0x002F, 0x0030, 0x04},
                          {"already below it", 0x0040, 0x0030, 0x04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m);
        state_cases(m);
        live_enemy(m, 0);
        Record(m, enemy(0)).b(SPR_STATUS, 0x44).w(SPR_Y_INT, c.y).w(GM_ESET_REST_Y, 0x30);
        distinct_registers(m);
        // A6 is the enemy's record and A4 the address of its frame routine field. They are inputs
        // of the dispatcher, which writes the chosen case through to that field.
        m.regs.a[6] = enemy(0);
        m.regs.a[4] = field_addr(enemy(0), ACT_FRAME_ROUTINE);
        ASSERT_EQ(m.call(Zq_01BA64, 0x01BA64), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(0), SPR_Y_INT), c.y_after));
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(0), SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram32_is(field_addr(enemy(0), ACT_FRAME_ROUTINE), GM_ESET_CASE_DESCEND));
        // D0 keeps y + 1 as computed before the limit is applied, so from 0x0040 it is 0x0041
        // although the enemy ends at 0x0030.
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | ((c.y + 1) & 0xFFFF)));
        EXPECT_TRUE(m.reg(A0, GM_ESET_CASE_DESCEND));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D1, A4, A6}));
        EXPECT_TRUE(m.changed_only({{field_addr(enemy(0), SPR_STATUS), 1},
                                    {field_addr(enemy(0), SPR_Y_INT), 2},
                                    {field_addr(enemy(0), ACT_FRAME_ROUTINE), 4}}));
    }
}

TEST(EnemyStates, CaughtFallingAndUnknownCases) {
    struct Case {
        const char* name;
        uint32_t hit, misc, status, facing, freeze, init;
        int32_t rc;
        uint32_t slot, status_after, hit_after, bnum_after, anim_after, y_after, depth_after;
    };
    // Misc bit 0x40 keeps a caught enemy held. Once it is let go, a running freeze turns it to hit
    // kind 4 in behaviour 0; without one it restarts in its start behaviour. A fall moves one
    // pixel per call, and it becomes a restart when status bit 1 or facing bit 0x20 is set. Kind
    // 0x0C1504 can restart from a fall but not from a capture, which accepts only five
    // initialisers.
    const Case cases[] = {
        {"caught and held", 1, 0x40, 0x14, 0, 0, 0x0BEA6C, 0, 0x01BACE, 0x44, 1, 9, 7, 0x00300000, 0x77},
        {"caught, let go in a freeze", 1, 0, 0x14, 0, 5, 0x0BEA6C, 0, 0x01BACE, 0x04, 4, 0, 10, 0x00300000,
         0x77},
        {"caught, let go: restart", 1, 0, 0x14, 0, 0, 0x0BEA6C, 0, 0x01BACE, 0x04, 1, 2, 12, 0x00300000, 256},
        {"caught, let go: kind outside the five", 1, 0, 0x14, 0, 0, 0x0C1504, -1, 0, 0, 0, 0, 0, 0, 0},
        {"falling", 2, 0, 0x44, 0, 0, 0x0BEA6C, 0, 0x01BB4A, 0x04, 2, 9, 0, 0x00310000, 0x77},
        {"landed: restart of any of the eight", 3, 0, 0x46, 0, 0, 0x0C1504, 0, 0x01BB4A, 0x06, 3, 2, 12,
         0x00300000, 256},
        {"may not fall: restart", 2, 0, 0x44, 0x20, 0, 0x0BEA6C, 0, 0x01BB4A, 0x04, 2, 2, 12, 0x00300000,
         256},
        {"restart through an initialiser that bails", 2, 0, 0x46, 0, 0, 0x0BD5A8, -1, 0, 0, 0, 0, 0, 0, 0},
        {"unknown case", 5, 0, 0x44, 0, 0, 0x0BEA6C, -1, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m, {c.init});
        state_cases(m);
        live_enemy(m, 0);
        // Depth 0x77 and behaviour 9 are markers for an untouched record. A restart replaces them
        // with 256 and the start behaviour 2, and the checks below use depth 256 to recognise a
        // restart.
        Record(m, enemy(0))
            .b(SPR_MISC, c.misc)
            .b(SPR_STATUS, c.status)
            .b(SPR_FACING, c.facing)
            .w(SPR_DEPTH, 0x77)
            .w(ACT_BEHAVIOUR_NUMBER, 9)
            .w(ACT_HIT_KIND.off, c.hit)
            .w(ACT_START_BEHAVIOUR.off, 2);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        // The walker's kind slot empty with fewer than eight variants: its initialiser bails.
        if (c.init == 0x0BD5A8) m.ram8(GM_ENEMY_VARIANT, 0);
        distinct_registers(m);
        m.regs.a[6] = enemy(0);
        m.regs.a[4] = field_addr(enemy(0), ACT_FRAME_ROUTINE);
        const int32_t rc = m.call(Zq_01BA64, 0x01BA64);
        ASSERT_EQ(rc, c.rc);
        if (rc < 0) continue;
        const uint32_t e = enemy(0);
        // The field is 0 after a restart or a change to frozen, because entering a behaviour
        // clears it. In the other cases it holds the part that runs on later frames, which is an
        // address inside the case and not its start.
        EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_FRAME_ROUTINE),
                               c.depth_after == 256 || c.hit_after == 4 ? 0 : c.slot));
        EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_HIT_KIND), c.hit_after));
        EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_BEHAVIOUR_NUMBER), c.bnum_after));
        EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_ANIM_NUMBER), c.anim_after));
        EXPECT_TRUE(m.ram32_is(field_addr(e, SPR_Y), c.y_after));
        EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), c.depth_after));
        // The hit kind was loaded before the case ran, so D0 shows the old value: 1 even where the
        // record has meanwhile changed to 4.
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | c.hit));
        // A restart leaves A0 at the behaviour table; otherwise it holds the case.
        EXPECT_TRUE(m.reg(A0, c.depth_after == 256 ? behaviours_of(0)
                              : c.hit == 1         ? GM_ESET_CASE_CAUGHT
                                                   : GM_ESET_CASE_FALL));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D1, A4, A6}));
        EXPECT_TRUE(
            m.changed_only({{e, ACTOR_SIZE}, {0x40EE7A, 2}, {0x40EEC8, 2}, {m.entry.a[7] - 120, 120}}));
    }
}

TEST(EnemyStates, FlyingStatesOfTheKindCode) {
    // Each set-up runs at once and writes its own frame routine over the case in the slot; D0.w
    // keeps hit_kind and A0 the case.
    struct Case {
        const char* name;
        uint32_t hit, kase;
        uint32_t slot, move_kind, anim, status_after, misc_after;
    };
    // The three set-ups start from status 0x5C and misc 0x01. Each clears status bits 0x18, but
    // only hovering keeps 0x40, which gives 0x44 instead of 0x04. Flight and hovering also set
    // misc bit 0x80; animation 8 does not.
    const Case cases[] = {
        {"circling flight", 4, GM_ESET_CASE_FLIGHT, 0x0C101A, 5, 6, 0x04, 0x81},
        {"hovering", 6, GM_ESET_CASE_HOVER, 0x0C12DA, 5, 6, 0x44, 0x81},
        {"animation 8", 7, GM_ESET_CASE_ANIM8, 0x0C1396, 3, 8, 0x04, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m);
        state_cases(m);
        live_enemy(m, 0);
        m.rom16(0x0C0FE0, 0x0003); // the first flight speed
        m.rom8(0x0C1002, 40);      // and heading, which turns up in its quadrant
        m.rom8(0x0C1016, 1);
        Record(m, enemy(0)).b(SPR_MISC, 0x01).b(SPR_STATUS, 0x5C).w(ACT_HIT_KIND.off, c.hit);
        distinct_registers(m);
        m.regs.a[6] = enemy(0);
        m.regs.a[4] = field_addr(enemy(0), ACT_FRAME_ROUTINE);
        ASSERT_EQ(m.call(Zq_01BA64, 0x01BA64), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t e = enemy(0);
        EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_FRAME_ROUTINE), c.slot));
        EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_MOVE_KIND), c.move_kind));
        EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_ANIM_NUMBER), c.anim));
        EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_COLOUR), 102));
        EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_MISC), c.misc_after));
        std::vector<ram_range_t> allowed = {{e, ACTOR_SIZE}, {m.entry.a[7] - 64, 64}};
        if (c.kase == GM_ESET_CASE_FLIGHT) {
            EXPECT_TRUE(m.ram16_is(e + 98, 3));
            // The speed 3 read from ROM is stored as a word and again shifted left by 11, so this
            // long is 0x1800. Heading 40 and its turn value 1 come from the other two ROM bytes
            // set above.
            EXPECT_TRUE(m.ram32_is(e + 100, 3u << 11));
            EXPECT_TRUE(m.ram8_is(e + 96, 40));
            EXPECT_TRUE(m.ram8_is(e + 97, 1));
            allowed.push_back({0x40EE80, 4}); // the speed and heading cursors
        }
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | c.hit));
        EXPECT_TRUE(m.reg(A0, c.kase));
        EXPECT_TRUE(m.kept({D1, D2, A1, A4, A6}));
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(EnemyDescent, TheStepAlone) {
    // The comparison with rest_y is signed: a y that wraps to 0x8000 is far above it.
    struct Case {
        const char* name;
        uint32_t y, rest, y_after, status_after;
    };
    // The negative rest height shows the signed comparison from the other side: -16 + 1 is -15,
    // which is below -32 on the screen, so the enemy is set to -32.
    const Case cases[] = {{"above", 0x0010, 0x0030, 0x0011, 0x44},
                          {"reaches it", 0x002F, 0x0030, 0x0030, 0x04},
                          {"below it", 0x0100, 0x0030, 0x0030, 0x04},
                          {"a negative rest height", 0xFFF0, 0xFFE0, 0xFFE0, 0x04},
                          {"0x7FFF steps to 0x8000", 0x7FFF, 0x0030, 0x8000, 0x44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        live_enemy(m, 3);
        Record(m, enemy(3))
            .b(SPR_STATUS, 0x44)
            .w(SPR_Y_INT, c.y)
            .w(SPR_Y_FRAC, 0x8000)
            .w(GM_ESET_REST_Y, c.rest);
        distinct_registers(m);
        m.regs.a[6] = enemy(3);
        ASSERT_EQ(m.call(Zq_01BA8E, 0x01BA8E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | ((c.y + 1) & 0xFFFF)));
        EXPECT_TRUE(m.kept({D1, D2, A0, A1, A4, A6}));
        EXPECT_TRUE(m.ram32_is(field_addr(enemy(3), SPR_Y), (c.y_after << 16) | 0x8000));
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(3), SPR_STATUS), c.status_after));
        EXPECT_TRUE(
            m.changed_only({{field_addr(enemy(3), SPR_STATUS), 1}, {field_addr(enemy(3), SPR_Y_INT), 2}}));
    }
}

TEST(CaughtStateEnd, HeldFrozenOrRestarted) {
    struct Case {
        const char* name;
        uint32_t misc, freeze, init;
        int32_t rc;
        uint32_t hit_after, bnum_after, depth_after;
    };
    // This is the routine that the caught case leaves in the frame routine field, called here
    // without the dispatcher. While the enemy is held it changes nothing. Letting go clears status
    // bit 0x40 in both outcomes, and a restart leaves the hit kind at 1.
    const Case cases[] = {{"still held", 0x40, 0, 0x0BEA6C, 0, 1, 9, 0x77},
                          {"freeze running", 0, 1, 0x0BEA6C, 0, 4, 0, 0x77},
                          {"restart", 0, 0, 0x0BF25C, 0, 1, 2, 256},
                          {"restart of a kind outside the five", 0, 0, 0x0C219C, -1, 0, 0, 0},
                          {"restart through an initialiser that bails", 0, 0, 0x0BD5A8, -1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m, {c.init});
        live_enemy(m, 0);
        Record(m, enemy(0))
            .b(SPR_MISC, c.misc)
            .b(SPR_STATUS, 0x40)
            .w(SPR_DEPTH, 0x77)
            .w(ACT_BEHAVIOUR_NUMBER, 9)
            .w(ACT_HIT_KIND.off, 1)
            .w(ACT_START_BEHAVIOUR.off, 2);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        if (c.init == 0x0BD5A8) m.ram8(GM_ENEMY_VARIANT, 0); // the walker's initialiser bails
        distinct_registers(m);
        m.regs.a[6] = enemy(0);
        ASSERT_EQ(m.call(Zq_01BACE, 0x01BACE), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(0), SPR_STATUS), c.misc ? 0x40 : 0x00));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(0), ACT_HIT_KIND), c.hit_after));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(0), ACT_BEHAVIOUR_NUMBER), c.bnum_after));
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(0), SPR_DEPTH), c.depth_after));
        // Only a restart loads A0, with the enemy's behaviour table. Otherwise it still holds its
        // test pattern, and D0 is kept because no hit kind is looked up on this path.
        EXPECT_TRUE(m.reg(A0, c.depth_after == 256 ? behaviours_of(0) : 0xA0A00000));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A4, A6}));
        if (c.misc) {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

// ---- Capture --------------------------------------------------------------------------------------------

TEST(PlorbCapture, TheFirstFreeEnemyTouched) {
    struct Enemy {
        uint32_t index, x, misc, facing, bnum, hit;
    };
    struct Case {
        const char* name;
        std::vector<Enemy> enemies;
        int caught; // index, or -1
    };
    // In the first case enemy 1 is too far away, 2 to 4 are ruled out by their state, and 5 and 6
    // both qualify, so the lower index wins. Frozen (4) and resting (5) enemies can be caught. Hit
    // kind 3 rules out enemy 4 in the second case but not enemy 6, because 6 has a behaviour.
    const Case cases[] = {
        {"held, marked and knocked-out ones are passed over",
         {{1, 0x10, 0, 0, 0, 0},
          {2, 0x100, 0x40, 0, 0, 0},
          {3, 0x100, 0, 0x80, 0, 0},
          {4, 0x104, 0, 0, 0, 2},
          {5, 0x0FC, 0, 0, 0, 4},
          {6, 0x100, 0, 0, 1, 0}},
         5},
        {"one with a behaviour", {{4, 0x104, 0, 0, 0, 3}, {6, 0x100, 0, 0, 1, 3}}, 6},
        {"resting", {{7, 0x100, 0, 0, 0, 5}}, 7},
        {"none touched", {{1, 0x10, 0, 0, 0, 0}, {2, 0x100, 0, 0, 0, 2}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        enemy_roms(m);
        // Hitbox entries are 16 bytes long, so this is entry 1, which both the plorb and the
        // enemies use. Its pairs are all -8 to 8: x 0x0FC and 0x104 are 4 pixels from the plorb at
        // 0x100 and touch it, while 0x10 is 240 pixels away. Both sides have y 0x30, so x alone
        // decides.
        m.rom_words(GM_ROM_HITBOX_TABLE + 16, {0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8});
        Record(m, PLORB)
            .b(SPR_FLAGS, 0x84)
            .b(SPR_MISC, 0x41)
            .w(SPR_X_INT, 0x100)
            .w(SPR_Y_INT, 0x30)
            .w(SPR_DEPTH, 0x120);
        m.ram8(field_addr(PLORB, OBJ_HITBOX), 1);
        for (const Enemy& e : c.enemies) {
            live_enemy(m, e.index);
            Record(m, enemy(e.index))
                .w(SPR_X_INT, e.x)
                .b(SPR_MISC, e.misc)
                .b(SPR_FACING, e.facing)
                .w(ACT_BEHAVIOUR_NUMBER, e.bnum)
                .w(ACT_HIT_KIND.off, e.hit)
                .b(OBJ_HITBOX, 1);
        }
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_01BB92, 0x01BB92, {L(PLORB)}), 0);
        std::vector<ram_range_t> allowed = {{m.entry.a[7] - 80, 80}};
        if (c.caught >= 0) {
            const uint32_t e = enemy(static_cast<uint32_t>(c.caught));
            // The link is stored on both sides: the plorb gets the enemy's address, and a table
            // with one long per enemy gets the plorb's. Bit 0x40 of the misc byte is cleared on
            // the plorb and set on the enemy.
            EXPECT_TRUE(m.ram32_is(field_addr(PLORB, OBJ_HELD_ENEMY), e));
            EXPECT_TRUE(m.ram8_is(field_addr(PLORB, SPR_MISC), 0x01));
            EXPECT_TRUE(m.ram32_is(GM_ENEMY_HELD_PLORB + 4 * static_cast<uint32_t>(c.caught), PLORB));
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_MISC), 0x40));
            // The enemy takes the plorb's depth less 2: 0x120 - 2 = 0x11E.
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), 0x11E));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_HIT_KIND), 1));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_BEHAVIOUR_NUMBER), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_ANIM_NUMBER), 7));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_SPRITE), 0x107)); // the animation's first frame is shown
            allowed.push_back({PLORB, 2});
            allowed.push_back({field_addr(PLORB, OBJ_HELD_ENEMY), 4});
            allowed.push_back({GM_ENEMY_HELD_PLORB + 4 * static_cast<uint32_t>(c.caught), 4});
            allowed.push_back({e, ACTOR_SIZE});
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1}));
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PlorbCapture, TheCaughtAnimationStepBails) {
    // Animation 7 that starts with an end marker of an unknown follow-up: the step bails, and so
    // does the capture.
    Machine m;
    enemy_roms(m);
    m.rom_words(SCRIPTS + 0x70, {0, 3});
    m.rom_words(GM_ROM_HITBOX_TABLE + 16, {0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8, 0xFFF8, 8});
    Record(m, PLORB).b(SPR_FLAGS, 0x84).w(SPR_X_INT, 0x100).w(SPR_Y_INT, 0x30).b(OBJ_HITBOX, 1);
    live_enemy(m, 0);
    Record(m, enemy(0)).w(SPR_X_INT, 0x100).b(OBJ_HITBOX, 1);
    EXPECT_EQ(m.call(Zq_01BB92, 0x01BB92, {L(PLORB)}), -1);
}

TEST(EnemyVariantClear, TwentyFiveBytesAndTheCount) {
    Machine m;
    // The fill reaches past both ends of the cleared area. Bytes 0x408329 and 0x408344 must keep
    // 0xAA, which leaves exactly 0x40832A to 0x408343, or 26 bytes: the count and the 25 variants.
    // A0 ends just behind them, and the loop counter in D0 has run out to 0xFFFF.
    for (uint32_t a = 0x408328; a <= 0x408346; a++) m.ram8(a, 0xAA);
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_01BC5A, 0x01BC5A), 0);
    EXPECT_TRUE(m.reg(D0, 0xD0D0FFFF));
    EXPECT_TRUE(m.reg(A0, 0x408344));
    EXPECT_TRUE(m.ram8_is(0x408344, 0xAA));
    EXPECT_TRUE(m.ram8_is(0x408329, 0xAA));
    for (uint32_t a = GM_ENEMY_VARIANT_COUNT; a <= GM_ESET_VARIANT_LAST; a++) EXPECT_TRUE(m.ram8_is(a, 0));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D1, A6}));
    EXPECT_TRUE(m.changed_only({{GM_ENEMY_VARIANT_COUNT, 26}}));
}

// Through the rows of the native entry table, as the instruction hook calls them: each returns to
// its caller with the stack it was given.
TEST(EnemyRoutines, TableRowsReturnToTheirCaller) {
    struct Case {
        uint32_t entry;
        std::vector<arg_t> args;
    };
    const Case cases[] = {{0x01B4F0, {L(LIST)}},  {0x01B6E0, {}}, {0x01B7D2, {}}, {0x01B926, {}},
                          {0x01B984, {W(5)}},     {0x01BA24, {}}, {0x01BA64, {}}, {0x01BACE, {}},
                          {0x01BB92, {L(PLORB)}}, {0x01BC5A, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.entry));
        Machine m;
        enemy_roms(m);
        state_cases(m);
        // A single set of data has to suit all ten routines. The list has one entry for the third
        // record, 200 frames pass the wait of 180, and stage 2 differs from a previous stage that
        // is never set here.
        m.rom_bytes(LIST, {0x10, 0x30, 0, 0, 0xFF, 0xFF});
        m.ram16(GM_ROUND_FRAMES, 200);
        m.ram16(GM_STAGE_NUMBER, 2);
        live_enemy(m, 0);
        live_enemy(m, 1);
        // Keeps enemy 0 in states that need no restart: its rest height 0x40 lies below y 0x30, so
        // the dispatcher just steps it down, and the held bit makes the caught routine return at
        // once.
        Record(m, enemy(0)).w(GM_ESET_REST_Y, 0x40).b(SPR_MISC, GM_ESET_MISC_HELD);
        m.regs.a[6] = enemy(0);
        m.regs.a[4] = field_addr(enemy(0), ACT_FRAME_ROUTINE);
        const native_entry_t* row = table_row(c.entry);
        // Has to stop the test here, since the call below reads the function from the row.
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(m.call(row->fn, c.entry, c.args), 0);
        EXPECT_TRUE(m.returned());
    }
}

} // namespace
