// The boss fight: its start, the per-frame work with its hits and flash, the compiled-in copies of
// that work in every state routine, and the list step.
#include "boss_support.h"
#include "recompiled/kernel/gm_frame_services.h"

using namespace bossfix;

namespace {

constexpr uint32_t FIRST_EFFECT = GM_EFFECT_POOL, SECOND_EFFECT = GM_EFFECT_POOL + OBJECT_SIZE;

TEST(BossStart, Cases) {
    struct Case {
        const char* name;
        bool effects_free, fade_free;
        uint32_t region;
        uint32_t first_timer, d0, a3;
    };
    // 0xFFF2 has to count as region 2, so the upper bits of the word must not matter; it doubles
    // the first effect's timer from 6 to 12. The last row's timer of 0 is never read, because the
    // effect checks are skipped there.
    const Case cases[] = {
        {"region 1", true, true, 1, 6, 0, SECOND_EFFECT},
        {"region 2", true, true, 0xFFF2, 12, 0, SECOND_EFFECT},
        {"no free effect, no free copy slot", false, false, 1, 0, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        fight(m);
        m.rom16(GM_ROM_REGION_WORD, c.region);
        if (!c.effects_free) effects_full(m);
        // Every copy slot is marked in use, so the palette request finds no room. The start must
        // still finish and return normally.
        if (!c.fade_free)
            for (uint32_t i = 0; i < DEFERRED_COPY_COUNT; i++)
                m.ram8(GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * i, DCOPY_IN_USE);
        // Bit 0 is set beforehand to show that the start only adds bit 7, giving 0x81. The bytes
        // after it get nonzero junk so that the checks for 0 prove a real write.
        m.ram8(field_addr(BOSS, SPR_MISC), 0x01);
        m.ram8(field_addr(BOSS, SPR_TABLE_BYTE), 0x77);
        m.ram8(field_addr(BOSS, BOSS_BYTE_114), 0x55);
        m.ram8(GM_HP_BAR_COUNT, 9);
        m.ram8(GM_HP_BAR_SCALE, 3);
        // Bit 5 must survive while bit 2, the timed switch, is added: 0x20 becomes 0x24.
        m.ram8(GM_TARGET_SWITCH_FLAGS, 0x20);
        m.ram32(GM_XORSHIFT_STATE, 2); // the next state is even: the first choice tries player 1
        m.ram8(GM_BOSS_FLAGS, 0xFF);
        m.ram16(GM_BOSS_PIECE_COUNT, 3);
        // Every data register gets its own pattern, so a swapped or lost register shows up. Only
        // D0 and A3 may come back changed.
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x01010101u * uint32_t(i + 1);
        m.regs.a[0] = 0xA0A0A0A0;
        m.regs.a[3] = 0xA3A3A3A3;
        ASSERT_EQ(m.call(Zq_0B8CD0, 0x0B8CD0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(A3, c.a3));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A4, A5, A6}));
        // The bar reset, with the scale back at 0.
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SCALE, 0));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, 0));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_STATE, 0));
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, HP_BAR_FIRST_CELL));
        // The boss.
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_MISC), 0x81));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_FACING), 0xC0));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_TABLE_BYTE), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, SPR_SPRITE), 0x0C33));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_COLOUR), 170));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, SPR_DEPTH), 900));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, ACT_HITBOX), 0x6B6B));
        // The hit count is held twice, in the boss's record and in GM_BOSS_HIT_POINTS. Both start
        // at 40 and must stay equal through later hits.
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_HIT_COUNT), 40));
        // 0xFFFF is -1, meaning no flash. A value of 0 would not do, because the per-frame work
        // then writes the boss colour over the sprite's own.
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_FLASH), 0xFFFF));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, BOSS_BYTE_114), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, ACT_BEHAVIOUR_NUMBER), 4));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_HIT_POINTS, 40));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_DEPTH, 900));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_COLOUR, 170));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_FLAGS, 0));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_PATTERN_SET, 0));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_DIRECTION, 128));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_PIECE_COUNT, 0));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_EVENT_FLAG, 1));
        // Targeting: the timed switch on, reload 600, the first choice made.
        EXPECT_TRUE(m.ram8_is(GM_TARGET_SWITCH_FLAGS, 0x24));
        EXPECT_TRUE(m.ram16_is(GM_TARGET_SWITCH_COUNT, 600));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, P1));
        // The opening effects.
        if (c.effects_free) {
            EXPECT_TRUE(m.ram16_is(field_addr(FIRST_EFFECT, OBJ_EFFECT_CODE), 308));
            EXPECT_TRUE(m.ram16_is(field_addr(FIRST_EFFECT, SPR_X_INT), 160));
            EXPECT_TRUE(m.ram16_is(field_addr(FIRST_EFFECT, SPR_Y_INT), 48));
            EXPECT_TRUE(m.ram16_is(field_addr(FIRST_EFFECT, SPR_DEPTH), 256));
            EXPECT_TRUE(m.ram16_is(field_addr(FIRST_EFFECT, BOSS_EFFECT_WORD), c.first_timer));
            EXPECT_TRUE(m.ram16_is(field_addr(SECOND_EFFECT, OBJ_EFFECT_CODE), 332));
            EXPECT_TRUE(m.ram16_is(field_addr(SECOND_EFFECT, BOSS_EFFECT_WORD), 168));
        }
        // The palette queued for the next frame.
        if (c.fade_free) {
            const uint32_t s = GM_DEFERRED_COPY_TABLE;
            EXPECT_TRUE(m.ram32_is(field_addr(s, DCOPY_SOURCE), 0x0B8B50));
            EXPECT_TRUE(m.ram32_is(field_addr(s, DCOPY_DEST), 0x446A80));
            EXPECT_TRUE(m.ram16_is(field_addr(s, DCOPY_COUNT), 96));
            // Item size and both strides are 4, so the 96 items are packed end to end at source
            // and destination.
            EXPECT_TRUE(m.ram8_is(field_addr(s, DCOPY_ITEM_SIZE), 4));
            EXPECT_TRUE(m.ram8_is(field_addr(s, DCOPY_SRC_STRIDE), 4));
            EXPECT_TRUE(m.ram8_is(field_addr(s, DCOPY_DST_STRIDE), 4));
        }
        // Just the first two effect records and the first copy slot may change, which also pins
        // down that free entries are taken from the front.
        EXPECT_TRUE(m.changed_only(fight_ranges(m, {{GM_ROUND_EVENT_FLAG, 1},
                                                    {GM_PLAYER_PANEL_TIMER, 4},
                                                    {GM_XORSHIFT_STATE, 4},
                                                    {FIRST_EFFECT, 2 * OBJECT_SIZE},
                                                    {GM_EFFECT_COUNTER, 2},
                                                    {GM_DEFERRED_COPY_TABLE, DEFERRED_COPY_SIZE}})));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(BossFrame, Hits) {
    struct Case {
        const char* name;
        uint32_t o, round_setting;
        int32_t rc;
        uint32_t flags, set, colour, flash;
    };
    // o is the count before the hit. The round setting matters only for hits that leave 30, 20 or
    // 10: with setting 0 such a hit bails, while the rows starting from 10 and 5 carry on with the
    // same setting. Starting from 1 or 0 leaves 0 or -1, and both end in a bail.
    const Case cases[] = {
        {"a phase hit leaves 30", 31, 1, 0, 0x08, 0, 170, 4},
        {"a phase hit leaves 20", 21, 7, 0, 0x08, 0, 170, 4},
        {"a phase hit leaves 10", 11, 1, 0, 0x08, 0, 170, 4},
        {"a phase hit in round setting 0", 31, 0, -1, 0, 0, 0, 0},
        {"the hit that leaves 9", 10, 0, 0, 0, 1, 152, 4},
        {"an ordinary hit", 5, 0, 0, 0, 0, 170, 4},
        {"the hit that ends the fight", 1, 1, -1, 0, 0, 0, 0},
        {"a hit below 0", 0, 1, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        fight(m);
        m.ram16(field_addr(BOSS, BOSS_HIT_COUNT), c.o);
        m.ram16(GM_BOSS_HIT_POINTS, c.o);
        m.ram8(GM_ROUND_SETTING, c.round_setting);
        // The hit flag is bit 4. It is consumed by the frame that handles it, so one hit counts
        // once, and bit 0 has to survive: 0x11 becomes 0x01.
        m.ram8(field_addr(BOSS, SPR_FACING), 0x11);
        m.ram8(field_addr(BOSS, SPR_COLOUR), 0x33);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x10101010u * uint32_t(i + 1);
        for (int i = 0; i < 4; i++) m.regs.a[i] = 0xA0000000u + uint32_t(i);
        ASSERT_EQ(m.call(Zq_0B9486, 0x0B9486), c.rc);
        // After a bail nothing more is compared, so the zeros in the bailing rows are fillers and
        // not expected values.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_HIT_COUNT), c.o - 1));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_HIT_POINTS, c.o - 1));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_FLAGS, c.flags));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_PATTERN_SET, c.set));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_COLOUR, c.colour));
        // The hit that leaves 9 changes the saved colour as well as the current one. Otherwise the
        // next restore from the saved colour would bring the old one back.
        if (c.set) {
            EXPECT_TRUE(m.ram8_is(GM_BOSS_SAVED_COLOUR, 152));
        }
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_FLASH), c.flash));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_FACING), 0x01));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_COLOUR), 0x33)); // the flash shows from the next frame
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B9492));
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
}

// Flash 4 after a hit: colour 178 for four calls, the boss colour on the fifth; -1 leaves the
// colour alone.
TEST(BossFrame, FlashCountdown) {
    Machine m;
    fight(m);
    m.ram16(field_addr(BOSS, BOSS_FLASH), 4);
    // Each call tests the flash value it finds, then lowers it. The first finds 4, shows 178 and
    // leaves 3; the fourth finds 1 and leaves 0; the fifth finds 0 and puts back 170. The value
    // then rests at 0 and does not go on to -1.
    const uint32_t colours[] = {178, 178, 178, 178, 170, 170};
    const uint32_t flash[] = {3, 2, 1, 0, 0, 0};
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_0B9486, 0x0B9486), 0);
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_COLOUR), colours[i]));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_FLASH), flash[i]));
    }
    // A fresh fight starts with flash at -1, so the odd colour 0x55 must still be there after a
    // frame.
    Machine n;
    fight(n);
    n.ram8(field_addr(BOSS, SPR_COLOUR), 0x55);
    ASSERT_EQ(n.call(Zq_0B9486, 0x0B9486), 0);
    EXPECT_TRUE(n.ram8_is(field_addr(BOSS, SPR_COLOUR), 0x55));
    EXPECT_TRUE(n.ram16_is(field_addr(BOSS, BOSS_FLASH), 0xFFFF));
}

// Bar state 0 after the start draws at the first call and then at every ninth; state 2 clears the
// half flag; any other state bails.
TEST(BossFrame, Bar) {
    Machine m;
    fight(m);
    m.ram8(GM_HP_BAR_STATE, 0);
    // A timer of 0 lets the very first call draw. Eight calls then pass without drawing, so the
    // count reaches 2 at i = 9, the tenth call.
    m.ram8(GM_HP_BAR_TIMER, 0);
    m.ram32(GM_HP_BAR_CELL, HP_BAR_FIRST_CELL);
    m.ram8(GM_HP_BAR_SCALE, 0);
    const uint32_t counts[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        m.regs.a[7] = STACK_TOP;
        for (int k = 0; k < 8; k++) m.regs.d[k] = 0x0D0D0000u + uint32_t(k);
        ASSERT_EQ(m.call(Zq_0B9486, 0x0B9486), 0);
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, counts[i]));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4}));
    }
    EXPECT_TRUE(m.ram32_is(HP_BAR_FIRST_CELL, 0x04560000));

    for (uint32_t state : {2u, 1u, 3u}) {
        SCOPED_TRACE(state);
        Machine b;
        fight(b);
        b.ram8(GM_HP_BAR_STATE, state);
        // The half flag starts set, so the clearing done in state 2 can be seen.
        b.ram8(GM_HP_BAR_HALF, 1);
        ASSERT_EQ(b.call(Zq_0B9486, 0x0B9486), state == 2 ? 0 : -1);
        if (state == 2) {
            EXPECT_TRUE(b.ram8_is(GM_HP_BAR_HALF, 0));
        }
    }
}

// The per-frame work as every state routine runs it: which target choice its bookkeeping makes,
// whether a hit bails, and the bail in bar state 1.
struct StateRoutine {
    const char* name;
    native_routine_fn fn;
    uint32_t entry;
    // Prepares the boss so that the routine reaches the per-frame work and returns 0 when nothing
    // special happens.
    void (*setup)(Machine&);
    bool copy_choice; // the copies' choice: the other player first
    bool hits_bail;
};

void walking(Machine& m) {
    m.rom_words(GM_ROM_BOSS_STEP_LIMITS, {100, 100});
    place(m, BOSS, 160, 100);
}
// With 5 left on the counter, the hover and the shake stay in their own state and do not run into
// the next one.
void counting(Machine& m) {
    place(m, BOSS, 160, 100);
    m.ram16(field_addr(BOSS, BOSS_COUNTER), 5);
}
void falling(Machine& m) {
    place(m, BOSS, 160, 100);
    m.ram16(field_addr(BOSS, BOSS_VX), 200);
}

// The last two rows are the exceptions. The jump start makes the bookkeeping routine's own target
// choice but still bails on a hit; the hover makes that same choice and returns normally on a hit.
// A routine added here needs both flags set to match its own behaviour.
const StateRoutine STATE_ROUTINES[] = {
    {"walking entry", Zq_0B8DEE, 0x0B8DEE, walking, true, true},
    {"walking step", Zq_0B8F62, 0x0B8F62, walking, true, true},
    {"climbing step", Zq_0B9028, 0x0B9028, walking, true, true},
    {"attack pattern", Zq_0B922C, 0x0B922C, counting, true, true},
    {"drop start", Zq_0B9068, 0x0B9068, counting, true, true},
    {"fall", Zq_0B9310, 0x0B9310, counting, true, true},
    {"shake", Zq_0B9382, 0x0B9382, counting, true, true},
    {"jump fall step", Zq_0B9432, 0x0B9432, falling, true, true},
    {"volley state", Zq_0B927C, 0x0B927C, counting, true, true},
    {"jump start", Zq_0B946E, 0x0B946E, falling, false, true},
    {"hover", Zq_0B92FA, 0x0B92FA, counting, false, false},
};

TEST(BossFrameCopies, HitAndBarState) {
    for (const StateRoutine& s : STATE_ROUTINES) {
        SCOPED_TRACE(s.name);
        {
            // This is the control run. It must return 0, so that a -1 in the next two blocks can
            // only come from the one byte each of them changes.
            Machine m;
            fight(m);
            s.setup(m);
            ASSERT_EQ(m.call(s.fn, s.entry), 0) << "the path reaches the per-frame work";
        }
        {
            Machine m;
            fight(m);
            s.setup(m);
            m.ram8(field_addr(BOSS, SPR_FACING), SPR_FACING_HIT);
            EXPECT_EQ(m.call(s.fn, s.entry), s.hits_bail ? -1 : 0);
        }
        {
            Machine m;
            fight(m);
            s.setup(m);
            m.ram8(GM_HP_BAR_STATE, 1);
            EXPECT_EQ(m.call(s.fn, s.entry), -1);
        }
    }
}

TEST(BossFrameCopies, TargetChoice) {
    struct Case {
        const char* name;
        uint32_t s1, next;
        // The copies' choice, then the bookkeeping routine's own.
        uint32_t copy_actor, copy_next, own_actor, own_next;
    };
    // The copies try the player that next does not name and store the index of the one chosen:
    // from 0 with both in play they take player 2 and store 1. The bookkeeping routine tries the
    // player that next names and stores the opposite index: from 0 it takes player 1 and also
    // stores 1. Both fall back to player 1 when player 2 is out.
    const Case cases[] = {
        {"both in play", 2, 0, P2, 1, P1, 1},
        {"only player 1, from index 1", 0, 1, P1, 0, P1, 0},
        {"only player 1, from index 0", 0, 0, P1, 0, P1, 1},
    };
    for (const StateRoutine& s : STATE_ROUTINES) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ": " + c.name);
            Machine m;
            fight(m);
            s.setup(m);
            m.ram8(GM_PLAYER_STATE + 1, c.s1);
            m.ram8(GM_TARGET_NEXT_INDEX, c.next);
            m.ram8(GM_TARGET_PREV_INDEX, c.next);
            // Bit 3 asks for the switch and is used up by it. Bits 0 and 1 stand for the players
            // in play, so the result is 0x03 with both and 0x01 once player 2 is out.
            m.ram8(GM_TARGET_SWITCH_FLAGS, 0x0B); // switch at this step
            m.ram32(GM_TARGET_ACTOR, 0);
            m.ram16(field_addr(BOSS, SPR_Y_INT), 100);
            (void)m.call(s.fn, s.entry);
            // The return value is dropped above because only the targeting results matter here.
            // The actor was cleared beforehand, so a choice that was never made would show as 0.
            EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, s.copy_choice ? c.copy_actor : c.own_actor));
            EXPECT_TRUE(m.ram8_is(GM_TARGET_NEXT_INDEX, s.copy_choice ? c.copy_next : c.own_next));
            EXPECT_TRUE(m.ram8_is(GM_TARGET_PREV_INDEX, c.next));
            EXPECT_TRUE(m.ram8_is(GM_TARGET_SWITCH_FLAGS, c.s1 == 2 ? 0x03 : 0x01));
        }
    }
}

TEST(BossListStep, Cases) {
    struct Case {
        const char* name;
        uint32_t index, value;
        bool end;
    };
    // Zero is a gap: the index moves on but no record is written. 0x80000000 ends the list: carry
    // is set and the index stays put, so a further call would read the end mark again.
    const Case cases[] = {
        {"a record", 2, 0x00123456, false},
        {"a gap", 2, 0, false},
        {"the end", 2, 0x80000000, true},
        {"a negative index", 0xFFFF, 0x00000077, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The index is a signed word. 0xFFFF means -1 and reads the longword just before the list,
        // and stepping on from it wraps to 0.
        const int32_t i = static_cast<int16_t>(c.index);
        m.rom32(GM_ROM_BOSS_LIST + static_cast<uint32_t>(4 * i), c.value);
        m.ram16(GM_BOSS_LIST_INDEX, c.index);
        m.ram32(GM_BOSS_LIST_PTR, 0x40F000);
        m.regs.a[0] = 0xA0A0A0A0;
        // Carry starts as the opposite of what is expected, so the routine has to set or clear it
        // itself.
        m.regs.sr = SR_START | (c.end ? 0 : CC_C);
        ASSERT_EQ(m.call(Zq_0B87CA, 0x0B87CA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.value));
        EXPECT_TRUE(m.cc(c.end ? "C" : "c"));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_LIST_INDEX, c.end ? c.index : (c.index + 1) & 0xFFFF));
        const bool written = !c.end && c.value != 0;
        // A record takes 10 bytes of the output area, though only its first longword is written
        // here. The pointer moves from 0x40F000 to 0x40F00A, and A0 is left at the start of the
        // record just filled.
        EXPECT_TRUE(m.ram32_is(GM_BOSS_LIST_PTR, written ? 0x40F00A : 0x40F000));
        EXPECT_TRUE(m.reg(A0, written ? 0x40F000 : 0xA0A0A0A0));
        EXPECT_TRUE(m.ram32_is(0x40F000, written ? c.value : 0));
        // The six bytes at the pointer take in the list index too, so no separate range is needed
        // for it.
        EXPECT_TRUE(m.changed_only({{GM_BOSS_LIST_PTR, 6}, {0x40F000, 4}}));
    }
}

} // namespace
