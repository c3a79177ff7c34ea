// Target player choice and switching: the choice, the start, the timed and the immediate switch,
// the previous-target test and the targetable bits.
#include "recompiled/enemies/gm_target.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Both actor addresses go into the ROM pointer table, so an expected P1 or P2 shows which table
// entry the routine followed.
constexpr uint32_t P1 = 0x404948, P2 = 0x4049C8;

// State 2 stands for a player in play and 0 for one who is not; these tests try no other state.
void players(Machine& m, uint32_t s0, uint32_t s1) {
    m.rom_longs(GM_ROM_PLAYER_ACTORS, {P1, P2});
    m.ram8(GM_PLAYER_STATE, s0);
    m.ram8(GM_PLAYER_STATE + 1, s1);
}

TEST(TargetChoice, Cases) {
    struct Case {
        const char* name;
        uint32_t s0, s1, next;
        uint32_t d0, actor, next_after;
    };
    // The saved index is tried first and the other player only if that one is out. The next index
    // is the tried index flipped, whoever was chosen: trying 0 with only player 2 in play picks
    // index 1, yet the next index becomes 0 ^ 1 = 1.
    const Case cases[] = {
        {"both in play: the saved index", 2, 2, 1, 1, P2, 0},
        {"only player 2, trying player 1", 0, 2, 0, 1, P2, 1},
        {"only player 1, trying player 2", 2, 0, 1, 0, P1, 0},
        {"nobody in play", 0, 0, 0, 1, GM_TARGET_NONE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m, c.s0, c.s1);
        m.ram8(GM_TARGET_NEXT_INDEX, c.next);
        // A recognisable old target, which must turn up in the previous-actor field.
        m.ram32(GM_TARGET_ACTOR, 0x12345678);
        m.ram8(GM_TARGET_SWITCH_FLAGS, 0xF0);
        // All ones here prove that the routine sets the whole of D0, not just its low byte or
        // word.
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_0B0926, 0x0B0926), 0);
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, c.actor));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_PREV_ACTOR, 0x12345678));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_NEXT_INDEX, c.next_after));
        // The index that was tried is recorded, even when the other player was chosen.
        EXPECT_TRUE(m.ram8_is(GM_TARGET_PREV_INDEX, c.next));
        EXPECT_TRUE(m.returned());
        // Eight bytes hold the current and previous actor, two bytes the next and previous index.
        // The switch flags set to 0xF0 above must therefore survive.
        EXPECT_TRUE(m.changed_only({{GM_TARGET_ACTOR, 8}, {GM_TARGET_NEXT_INDEX, 2}}));
    }
}

TEST(TargetSwitch, TimedStep) {
    struct Case {
        uint32_t count, count_after;
        bool chose;
    };
    // Zero is tested before the decrement: 1 goes to 0 without a choice, and only the following
    // call chooses and reloads. A reload of 600 thus gives one switch in 601 calls.
    const Case cases[] = {{0, 600, true}, {1, 0, false}, {5, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Machine m;
        players(m, 2, 2);
        m.ram16(GM_TARGET_SWITCH_COUNT, c.count);
        m.ram16(GM_TARGET_SWITCH_RELOAD, 600);
        m.regs.d[0] = 0xAAAA;
        ASSERT_EQ(m.call(Zq_0B08F0, 0x0B08F0), 0);
        EXPECT_TRUE(m.ram16_is(GM_TARGET_SWITCH_COUNT, c.count_after));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, c.chose ? P1 : 0));
        // D0 carries the chosen index after a switch and is left alone on a step that only counts.
        EXPECT_TRUE(m.reg(D0, c.chose ? 0 : 0xAAAA));
        EXPECT_TRUE(m.returned());
        if (c.chose) {
            // The nested call to the choice leaves its return address in the stack slot below the
            // entry stack pointer, and the native routine has to write it too.
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B08FA));
        }
    }
}

TEST(TargetSwitch, StartSeedsTheFirstChoiceFromTheRandomState) {
    for (uint32_t state : {1u, 2u}) {
        SCOPED_TRACE(state);
        Machine m;
        players(m, 2, 2);
        m.ram32(GM_XORSHIFT_STATE, state);
        m.ram16(GM_TARGET_SWITCH_RELOAD, 77);
        ASSERT_EQ(m.call(Zq_0B08B4, 0x0B08B4), 0);
        // The xorshift of 1 is 0x20005 (odd), of 2 is 0x4000A (even).
        const uint32_t index = state == 1 ? 1 : 0;
        // The lowest bit of the new random state is the index tried first; with both players in
        // play it is also the one chosen.
        EXPECT_TRUE(m.reg(D0, index));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, index ? P2 : P1));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_NEXT_INDEX, index ^ 1));
        // The count starts at the full reload value, so the first timed switch waits a whole
        // period.
        EXPECT_TRUE(m.ram16_is(GM_TARGET_SWITCH_COUNT, 77));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B08C8));
        EXPECT_TRUE(m.returned());
    }
}

TEST(TargetSwitch, PreviousTestAndTargetableBits) {
    Machine m;
    players(m, 2, 0);
    // The previous target is player 2, whose state is 0, so the test answers 1 in D0 and sets bit
    // 3: 0xF0 becomes 0xF8.
    m.ram8(GM_TARGET_PREV_INDEX, 1);
    m.ram8(GM_TARGET_SWITCH_FLAGS, 0xF0);
    ASSERT_EQ(m.call(Zq_0B090E, 0x0B090E), 0);
    EXPECT_TRUE(m.reg(D0, 1));
    EXPECT_TRUE(m.ram8_is(GM_TARGET_SWITCH_FLAGS, 0xF8));

    struct Case {
        const char* name;
        uint32_t s0, s1, misc0, misc1, flags_after;
    };
    // Bit 0 belongs to player 1 and bit 1 to player 2. A bit needs state 2 and misc bit 7 clear;
    // 0x7F shows that the other misc bits do not matter.
    const Case cases[] = {
        {"both targetable", 2, 2, 0, 0x7F, 0xF3},
        {"one not in play", 0, 2, 0, 0, 0xF2},
        {"misc bit 7 blocks", 2, 2, 0x80, 0, 0xF2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine b;
        players(b, c.s0, c.s1);
        b.ram8(field_addr(P1, SPR_MISC), c.misc0);
        b.ram8(field_addr(P2, SPR_MISC), c.misc1);
        b.ram8(GM_TARGET_SWITCH_FLAGS, 0xF3 ^ 0x3); // bits 4-7 pass through
        b.regs.d[0] = 0x12340000;
        ASSERT_EQ(b.call(Zq_0B096E, 0x0B096E), 0);
        EXPECT_TRUE(b.ram8_is(GM_TARGET_SWITCH_FLAGS, c.flags_after));
        EXPECT_TRUE(b.reg(A0, P1));
        // The loop counter ends at -1 in the low word while the upper word stays, and A0 ends on
        // player 1, so the players are handled from the second to the first.
        EXPECT_TRUE(b.reg(D0, 0x1234FFFF));
    }
}

TEST(TargetSwitch, Bookkeeping) {
    struct Case {
        const char* name;
        uint32_t flags, count, s0, s1, prev;
        uint32_t flags_after, count_after, actor;
    };
    // Bit 2 enables the timed step and bit 3 asks for an immediate switch, which wins over it.
    // With 0xFC, bit 3 is used up and the count stays 3; the targetable bits then make 0xF4 into
    // 0xF7.
    const Case cases[] = {
        {"nothing to do", 0x00, 5, 2, 2, 0, 0x03, 5, 0},
        {"timed step counts", 0x04, 5, 2, 2, 0, 0x07, 4, 0},
        {"timed step switches at 0", 0x04, 0, 2, 2, 0, 0x07, 600, P1},
        // The previous target left play: bit 3 set and taken at once, bit 2 kept, count untouched.
        {"immediate switch", 0x04, 5, 2, 0, 1, 0x05, 5, P1},
        {"bits 2 and 3 both set", 0xFC, 3, 2, 2, 0, 0xF7, 3, P1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        players(m, c.s0, c.s1);
        m.ram8(GM_TARGET_SWITCH_FLAGS, c.flags);
        m.ram16(GM_TARGET_SWITCH_COUNT, c.count);
        m.ram16(GM_TARGET_SWITCH_RELOAD, 600);
        m.ram8(GM_TARGET_PREV_INDEX, c.prev);
        m.regs.d[0] = 0xD0D0D0D0, m.regs.a[0] = 0xA0A0A0A0;
        ASSERT_EQ(m.call(Zq_0B08D0, 0x0B08D0), 0);
        EXPECT_TRUE(m.ram8_is(GM_TARGET_SWITCH_FLAGS, c.flags_after));
        EXPECT_TRUE(m.ram16_is(GM_TARGET_SWITCH_COUNT, c.count_after));
        EXPECT_TRUE(m.ram32_is(GM_TARGET_ACTOR, c.actor));
        EXPECT_TRUE(m.kept({D0, A0}));
        EXPECT_TRUE(m.saved_below({D0, A0}));
        // D0 and A0 take the first 8 bytes below the entry stack pointer, so this return address
        // lies at -12.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12, 0x0B08E8));
        EXPECT_TRUE(m.returned());
        // The stack may change by 16 bytes: two saved registers, the return address checked above,
        // and one more for the choice called from inside a step.
        EXPECT_TRUE(m.changed_only({{GM_TARGET_ACTOR, 16}, {m.entry.a[7] - 16, 16}}));
    }
}

} // namespace
