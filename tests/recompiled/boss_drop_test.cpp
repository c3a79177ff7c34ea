// The boss's drop attack: the burst, the attack pattern, the hover, the fall and landing with its
// sound, and the shake that ends in walking or in the wait pattern.
#include "boss_support.h"
#include "plorb_support.h"

using namespace bossfix;

namespace {

constexpr uint32_t BX = 160, BY = 100;
constexpr uint32_t SCROLL = 0x0123;

// Each table entry differs from the rest, so a burst record shows which n filled it. For n = 3 the
// offsets are 30 and 4, and the effect lands at x 190, y 96 because y offsets are subtracted.
void burst_offsets(Machine& m) {
    m.rom_words(GM_ROM_BOSS_BURST_X, {0, 10, 20, 30, 40, 50, 60, 70});
    m.rom_words(GM_ROM_BOSS_BURST_Y, {1, 2, 3, 4, 5, 6, 7, 8});
}

// The extra values go in after fight(). Tests that need another next state or colour must set it
// after calling this.
void dropper(Machine& m) {
    fight(m);
    burst_offsets(m);
    place(m, BOSS, BX, BY);
    m.ram32(GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER);
    // The saved and current colours differ, so a routine that restores the saved one changes 104
    // to 66 visibly.
    m.ram8(GM_BOSS_SAVED_COLOUR, 66);
    m.ram8(GM_BOSS_COLOUR, 104);
    m.ram16(GM_BOSS_SHAKE_SCROLL, SCROLL);
}

// The effects of a burst: n = 7 takes the first free record, n = 0 the eighth.
void expect_burst(const Machine& m) {
    for (uint32_t n = 0; n < 8; n++) {
        // The loop runs from n = 7 down to 0 while records are taken in ascending order, hence 7 -
        // n. With n = 7 this is record 0.
        const uint32_t e = GM_EFFECT_POOL + OBJECT_SIZE * (7 - n);
        EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), 308));
        EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), BX + 10 * n));
        EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), BY - (n + 1)));
        EXPECT_TRUE(m.ram16_is(field_addr(e, BOSS_EFFECT_WORD), 8));
        EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), 900 - n));
    }
}

// These are the writes allowed, not the writes required. A frame without a burst passes with the
// effect pool untouched, so what must change needs its own check.
std::vector<ram_range_t> drop_ranges(const Machine& m) {
    return fight_ranges(m, {{GM_EFFECT_POOL, 8 * OBJECT_SIZE},
                            {GM_EFFECT_COUNTER, 2},
                            {GM_BOSS_SHAKE_SCROLL, 2},
                            {GM_BOSS_SCROLL_SAVE, 2},
                            {GM_LAST_SOUND, 2}});
}

TEST(BossBurst, Cases) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full effect pool" : "free effect pool");
        Machine m;
        dropper(m);
        if (full) effects_full(m);
        // The 0x5555 upper halves show that the burst writes only low words. D7 ends at 0x5555FFFF
        // because its low word counts past 0 to -1 with no borrow into the upper half.
        m.regs.d[0] = m.regs.d[1] = m.regs.d[5] = m.regs.d[7] = 0x55550000;
        ASSERT_EQ(m.call(Zq_0B9E0E, 0x0B9E0E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D7, 0x5555FFFF));
        EXPECT_TRUE(m.reg(D5, 0x55550000 | BX));
        EXPECT_TRUE(m.reg(D1, 0x55550000 | (BY - 1)));
        if (full) {
            EXPECT_TRUE(m.reg(D0, 0x55550001)); // the last y offset
            EXPECT_TRUE(m.reg(A3, 0));
            // The effect pool is left out of this list, so a burst that finds no free record must
            // not touch any. The counter may still change, and 256 bytes below the entry stack
            // pointer are left for calls.
            EXPECT_TRUE(m.changed_only({{GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 256, 256}}));
        } else {
            expect_burst(m);
            // The last pass is n = 0, so D0 holds its depth, 900 - 0, and A3 points at the eighth
            // record.
            EXPECT_TRUE(m.reg(D0, 0x55550000 | 900));
            EXPECT_TRUE(m.reg(A3, GM_EFFECT_POOL + 7 * OBJECT_SIZE));
            EXPECT_TRUE(m.changed_only(
                {{GM_EFFECT_POOL, 8 * OBJECT_SIZE}, {GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 256, 256}}));
        }
    }
}

TEST(BossAttackPattern, Cases) {
    for (bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "pattern ended" : "pattern running");
        Machine m;
        dropper(m);
        m.ram32(GM_BOSS_NEXT_STATE, BOSS_STATE_DROP_START);
        m.ram32(SLOT, BOSS_STATE_ATTACK);
        // Bit 7 marks the end of the pattern and is cleared when it is acted on. Bit 0 must
        // survive, so 0x81 becomes 0x01.
        m.ram8(field_addr(BOSS, SPR_STATUS), ended ? 0x81 : 0x01);
        ASSERT_EQ(m.call(Zq_0B922C, 0x0B922C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_STATUS), 0x01));
        EXPECT_TRUE(m.ram32_is(SLOT, ended ? BOSS_STATE_DROP_START : BOSS_STATE_ATTACK));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_COLOUR, ended ? 66 : 104));
        if (ended) expect_burst(m);
        // The longword just below the entry stack pointer is the return address left by the last
        // call made from this level. It tells which call came last: the burst when the pattern
        // ended, otherwise the per-frame work.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, ended ? BOSS_BURST_RETURN : 0x0B9230));
        EXPECT_TRUE(m.changed_only(drop_ranges(m)));
    }
}

TEST(BossDropStart, Fields) {
    Machine m;
    dropper(m);
    // dropper() leaves the colour at 104, the value expected afterwards. Starting from 170 proves
    // both that 104 is written and that the old colour is saved first.
    m.ram8(GM_BOSS_COLOUR, 170);
    ASSERT_EQ(m.call(Zq_0B9068, 0x0B9068), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER));
    EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_DROP));
    EXPECT_TRUE(m.ram8_is(GM_BOSS_SAVED_COLOUR, 170));
    EXPECT_TRUE(m.ram8_is(GM_BOSS_COLOUR, 104));
    EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 28));
    EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_HOVER));
    // This address lies four bytes past the hover's entry, 0x0B92FA. The drop start therefore runs
    // on into the hover within the same call, and the count of 28 above is read after that.
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B92FE));
    EXPECT_TRUE(m.changed_only(drop_ranges(m)));
}

// The hover counts down; the frame that finds 0 starts the fall at once and runs the per-frame
// work a second time (the bar's growth countdown shows both).
TEST(BossHover, Cases) {
    for (uint32_t count : {5u, 0u}) {
        SCOPED_TRACE(count);
        Machine m;
        dropper(m);
        m.ram8(GM_HP_BAR_STATE, 0);
        m.ram8(GM_HP_BAR_TIMER, 5);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), count);
        // A speed left over from before must not carry into the fall. It is dropped to 0 before
        // gravity adds 0x1000; otherwise the result would be 0x31000.
        m.ram32(field_addr(BOSS, BOSS_VY), 0x00030000);
        m.ram32(SLOT, BOSS_STATE_HOVER);
        ASSERT_EQ(m.call(Zq_0B92FA, 0x0B92FA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), (count - 1) & 0xFFFF));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_TIMER, count ? 4 : 3));
        EXPECT_TRUE(m.ram32_is(SLOT, count ? BOSS_STATE_HOVER : BOSS_STATE_FALL));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), count ? 0x00030000 : 0x1000));
        // Positions and speeds are 16.16 fixed point. The fall's first step moves the boss in the
        // same frame, by 0x1000, a sixteenth of a pixel.
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), (BY << 16) + (count ? 0 : 0x1000)));
        EXPECT_TRUE(m.changed_only(drop_ranges(m)));
    }
}

TEST(BossFall, Gravity) {
    struct Case {
        uint32_t vy, vy_after;
    };
    // Gravity adds 0x1000, then the integer part is held to 4. 0x0004F000 becomes 0x00050000 and
    // is cut to 0x00040000, while 0x00041800 already has integer part 4 and stays. The last row is
    // an upward speed of -2, so the limit has to be a signed comparison.
    const Case cases[] = {
        {0x0004F000, 0x00040000}, // the integer word capped, the fraction left
        {0x00040800, 0x00041800},
        {0, 0x1000},
        {0xFFFE0000, 0xFFFE1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.vy));
        Machine m;
        dropper(m);
        m.ram32(field_addr(BOSS, BOSS_VY), c.vy);
        m.ram32(SLOT, BOSS_STATE_FALL);
        ASSERT_EQ(m.call(Zq_0B9310, 0x0B9310), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), c.vy_after));
        // The new speed is the one added, not the old. For 0xFFFE0000 the 32-bit sum wraps as
        // intended: 0x00640000 + 0xFFFE1000 = 0x00621000, just under two pixels up.
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), (BY << 16) + c.vy_after));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_FALL));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B933A));
        EXPECT_TRUE(m.changed_only(drop_ranges(m)));
    }
}

TEST(BossFall, Landing) {
    struct Case {
        const char* name;
        uint32_t bar_state;
        bool probe;
        int32_t rc;
    };
    const Case cases[] = {
        {"landing", 2, false, 0},
        // Decided before the sound: last_sound keeps its value.
        {"bar state 1 bails before the sound", 1, false, -1},
        {"the sound request bails", 2, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        dropper(m);
        if (c.probe) plorbfix::sound_probe(m, 111);
        m.ram8(GM_HP_BAR_STATE, c.bar_state);
        m.ram8(field_addr(BOSS, SPR_STATUS), SPR_STATUS_LANDED);
        m.ram32(SLOT, BOSS_STATE_FALL);
        // The 7 is a marker: if it is still there after a bail, the sound request was never
        // reached. When the request itself bails, 111 has already been stored.
        m.ram16(GM_LAST_SOUND, 7);
        ASSERT_EQ(m.call(Zq_0B9310, 0x0B9310), c.rc);
        EXPECT_TRUE(m.port_writes().empty());
        if (c.rc < 0) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.probe ? 111 : 7));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 111));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 18));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_SCROLL_SAVE, SCROLL));
        // The first shake step is already applied, 0x0123 to 0x0121, because the landing continues
        // into the shake routine. The saved scroll must be taken before that step, or the restore
        // would be 2 off.
        EXPECT_TRUE(m.ram16_is(GM_BOSS_SHAKE_SCROLL, SCROLL - 2));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_SHAKE));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B9386));
        EXPECT_TRUE(m.changed_only(drop_ranges(m)));
    }
}

// From the landing: -2 (count 18), +2 (17), ... -2 (0), then the restore on the frame after.
TEST(BossShake, Sequence) {
    Machine m;
    dropper(m);
    m.ram8(field_addr(BOSS, SPR_STATUS), SPR_STATUS_LANDED);
    ASSERT_EQ(m.call(Zq_0B9310, 0x0B9310), 0);
    uint32_t want = SCROLL - 2;
    for (int c = 17; c >= 0; c--) {
        SCOPED_TRACE(c);
        // Each call starts again from the same stack top, since the previous one has returned and
        // moved the stack pointer.
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_0B9382, 0x0B9382), 0);
        // c is the count left after the call. Odd counts add 2 and even ones subtract 2, so the
        // scroll alternates between 0x0123 and 0x0121 without drifting and ends on the low side at
        // c = 0.
        want = (c & 1) ? want + 2 : want - 2;
        EXPECT_TRUE(m.ram16_is(GM_BOSS_SHAKE_SCROLL, want));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_SHAKE));
    }
    EXPECT_EQ(want, SCROLL - 2);
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call(Zq_0B9382, 0x0B9382), 0);
    EXPECT_TRUE(m.ram16_is(GM_BOSS_SHAKE_SCROLL, SCROLL));
}

TEST(BossShake, End) {
    struct Case {
        const char* name;
        bool player_2_untargetable;
        uint32_t status;
        uint32_t slot, colour, d0_low;
        bool burst;
    };
    const Case cases[] = {
        {"a player to aim at: walking", true, 0x00, BOSS_STATE_WALK_ENTER, 66, 900, true},
        {"nobody: the wait pattern", false, 0x00, BOSS_STATE_WAIT, 104, 0xFFFF, false},
        {"nobody, the pattern ended: walking", false, 0x80, BOSS_STATE_WALK_ENTER, 66, 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        dropper(m);
        if (c.player_2_untargetable) m.ram8(field_addr(P2, SPR_MISC), 0x80);
        m.ram8(field_addr(BOSS, SPR_STATUS), c.status);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), 0);
        // The saved scroll is set 8 away from the live one, so the restore must copy the saved
        // word and cannot pass by undoing the last step.
        m.ram16(GM_BOSS_SCROLL_SAVE, SCROLL + 8);
        m.ram32(SLOT, BOSS_STATE_SHAKE);
        ASSERT_EQ(m.call(Zq_0B9382, 0x0B9382), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_BOSS_SHAKE_SCROLL, SCROLL + 8));
        EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_COLOUR, c.colour));
        // A burst leaves its last depth, 900, in the low word of D0. The row that stays in the
        // wait pattern has no burst and ends with 0xFFFF.
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, c.d0_low);
        if (c.burst) expect_burst(m);
        // Both rows without the flag load the wait script, even the one whose status bit 7 sends
        // it on to walking within the same call.
        if (!c.player_2_untargetable) {
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_WAIT));
        }
        EXPECT_TRUE(m.changed_only(drop_ranges(m)));
    }
}

} // namespace
