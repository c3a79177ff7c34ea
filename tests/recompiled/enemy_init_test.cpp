// Enemy kind initialisers: the kind lookup, the empty slot, the start values, the period step and
// the state written before the first behaviour; the period shortening by rank.
#include "recompiled/enemies/gm_enemy_init.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t ENEMY = 0x404148;

// Fills entries 0-20 with values that name their table and index: 0x105 can only be entry 5 of
// table a, 0x204 entry 4 of table b.
void period_tables(Machine& m) {
    for (uint32_t i = 0; i <= 20; i++) {
        m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * i, 0x100 + i);
        m.rom16(GM_ROM_PERIOD_TABLE_B + 2 * i, 0x200 + i);
    }
}

// Slot is the index of the kind's byte in GM_ENEMY_VARIANT, and hitbox is the word the kind must
// end up with. Both tests run over the same seven initialisers, so a change to shared behaviour
// shows up for every kind.
struct Init {
    native_routine_fn fn;
    uint32_t entry, slot, hitbox;
};
const Init INITS[] = {{Zq_0BEA6C, 0x0BEA6C, 5, 0x8387}, {Zq_0BEEE8, 0x0BEEE8, 0, 0x7F81},
                      {Zq_0BF25C, 0x0BF25C, 1, 0x7F81}, {Zq_0C1504, 0x0C1504, 14, 0x8388},
                      {Zq_0C1C50, 0x0C1C50, 4, 0x8082}, {Zq_0C219C, 0x0C219C, 6, 0x7F81},
                      {Zq_0C2900, 0x0C2900, 8, 0x7F81}};

TEST(EnemyInit, AnEmptySlotFreesTheRecordOrBails) {
    for (const Init& k : INITS) {
        SCOPED_TRACE(hex(k.entry));
        // 8 is the lowest count that frees the record and 7 lies just below it. 0x88 less 8 is
        // 0x80, which is negative as a signed byte, so it falls on the same side as 7.
        for (uint32_t count : {8u, 7u, 0x88u}) {
            SCOPED_TRACE(count);
            Machine m;
            period_tables(m);
            // The free clears the first long and no more. The sprite word is set so that a routine
            // wiping the whole record would be caught.
            Record(m, ENEMY).l(0, 0x84FF00FF).w(SPR_SPRITE, 0x1234);
            m.ram8(GM_ENEMY_VARIANT_COUNT, count);
            m.ram8(GM_PERIOD_CURSOR_A, 3);
            m.regs.a[6] = ENEMY;
            m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1;
            const int32_t rc = m.call(k.fn, k.entry);
            if (count != 8) {
                // Counts 0-7 (and 136-255, negative after the subtraction) leave it to the interpreter.
                EXPECT_EQ(rc, -1);
                // A bail must leave the record as it was found, because the interpreter then runs
                // the same routine from its start.
                EXPECT_TRUE(m.ram32_is(ENEMY, 0x84FF00FF));
                continue;
            }
            ASSERT_EQ(rc, 0);
            EXPECT_TRUE(m.ram32_is(ENEMY, 0));
            EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_SPRITE), 0x1234));
            EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_A, 3)); // no period step
            EXPECT_TRUE(m.kept({D0, D1, A6}));
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.changed_only({{ENEMY, 4}, {m.entry.a[7] - 48, 48}}));
        }
    }
}

TEST(EnemyInit, StartValuesAndTheFirstBehaviour) {
    // Each kind's first behaviour comes from its behaviour table through set behaviour, which
    // also starts the behaviour's animation.
    constexpr uint32_t BEHAVIOURS = 0x0A2000;
    for (const Init& k : INITS) {
        SCOPED_TRACE(hex(k.entry));
        Machine m;
        period_tables(m);
        // Each behaviour n gets its own routine address and animation number, so both can be
        // checked from n later. The two word tables at 0x01BE98 and 0x01BEA2 lie 10 bytes apart,
        // which is room for five entries in the first.
        for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++) {
            m.rom32(BEHAVIOURS + 4 * n, 0x0A3000 + 0x10 * n);
            m.rom16(0x01BE98 + 2 * n, 10 + n);
            m.rom16(0x01BEA2 + 2 * n, 0xFFFF);
        }
        // A value other than zero in the kind's own slot takes the initialiser past the empty-slot
        // path. The same value 3 must arrive in ACT_KIND_BYTE.
        m.ram8(GM_ENEMY_VARIANT + k.slot, 3);
        // The depth is the counter plus 0x100, so 0x3F gives 0x13F, and the counter moves on by 2
        // to 0x41 for the next enemy.
        m.ram16(GM_ENEMY_DEPTH_COUNTER, 0x003F);
        m.ram8(GM_PERIOD_CURSOR_A, 20);
        m.ram8(GM_PERIOD_CURSOR_B, 4);
        // Colour and attribute start with leftovers, so the zeros expected below prove that they
        // were written.
        Record(m, ENEMY)
            .b(SPR_FLAGS, 0x82)
            .b(SPR_COLOUR, 9)
            .w(SPR_ATTR, 7)
            .l(ACT_BEHAVIOUR_TABLE, BEHAVIOURS);
        m.regs.a[6] = ENEMY;
        m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(k.fn, k.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A6}));
        // The kinds may choose different first behaviours, so the number is read back and the
        // routine, frame routine and animation are checked against it. The range check guards the
        // tables filled above.
        const uint32_t n = m.peek16(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER));
        EXPECT_LT(n, ACT_BEHAVIOUR_COUNT);
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_BEHAVIOUR), 0x0A3000 + 0x10 * n));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), 0x0A3000 + 0x10 * n));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_ANIM_NUMBER), 10 + n));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_KIND_BYTE), 3));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_SPRITE), 20));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_ATTR), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, SPR_DEPTH), 0x13F));
        EXPECT_TRUE(m.ram16_is(GM_ENEMY_DEPTH_COUNTER, 0x41));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), k.hitbox));
        // Entry 20 of table a leaves cursor 21; entry 4 of table b leaves 5 (for every kind, the
        // one whose period step follows the behaviour call too).
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_A), 0x114));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_B), 0x204));
        EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_A, 21));
        EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_B, 5));
    }
}

TEST(EnemyInit, PeriodStepWrapsPastTwentyAndAtEndMarks) {
    struct Case {
        uint32_t cursor, marked_at;
        uint32_t period, next;
    };
    // Cursor 21 is past 20 and restarts at entry 0. 0x80 is negative as a signed byte, so it
    // passes that test and reads entry 128. Its period equals entry 0's, and it is the next
    // cursor, 129 and not 1, that tells them apart. An end mark under the cursor also restarts.
    const Case cases[] = {
        {21, 99, 0x100, 1}, {0x80, 99, 0x100 | 0, 129}, {5, 5, 0x100, 1}, {5, 99, 0x105, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        Machine m;
        period_tables(m);
        if (c.marked_at != 99) m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * c.marked_at, 0x0080);
        if (c.cursor == 0x80) m.rom16(GM_ROM_PERIOD_TABLE_A + 2 * 0x80, 0x100);
        m.ram8(GM_PERIOD_CURSOR_A, c.cursor);
        uint32_t p120 = 0, p122 = 0;
        // The helper is called directly and not through m.call, so the test supplies the stack
        // pointer itself and checks afterwards that it comes back unchanged.
        m.regs.a[7] = STACK_TOP;
        gm_period_step(m.fm, &m.regs, ENEMY, 0x0C0000, &p120, &p122);
        EXPECT_EQ(p122, c.period);
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_A), c.period));
        EXPECT_TRUE(m.ram8_is(GM_PERIOD_CURSOR_A, c.next));
        EXPECT_EQ(m.regs.a[7], STACK_TOP);
    }
}

TEST(PeriodShortening, CutByRankWraps) {
    struct Case {
        uint32_t a, b, cut, a_after, b_after;
    };
    // Period a loses the whole cut and period b a quarter of it: 100 - 12 = 88 and 50 - 3 = 47.
    // Nothing stops at zero: 5 - 40 is -35, stored as 0xFFDD, and 2 - 10 is -8, stored as 0xFFF8.
    const Case cases[] = {{100, 50, 12, 88, 47}, {5, 2, 40, 0xFFDD, 0xFFF8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cut);
        Machine m;
        m.ram16(GM_RANK_LEVEL, 3);
        // The cuts are words indexed by rank, so rank 3 reads at offset 6.
        m.rom16(GM_ROM_PERIOD_CUTS + 6, c.cut);
        Record(m, ENEMY).w(ACT_PERIOD_A, c.a).w(ACT_PERIOD_B, c.b);
        m.regs.a[0] = ENEMY;
        ASSERT_EQ(m.call(Zq_0C9548, 0x0C9548), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_A), c.a_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_B), c.b_after));
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1, A2}));
        EXPECT_TRUE(m.returned());
        // Period b comes first and a directly after it, so 4 bytes cover both. The 24 stack bytes
        // are the six saved registers.
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_PERIOD_B), 4}, {m.entry.a[7] - 24, 24}}));
    }
}

} // namespace
