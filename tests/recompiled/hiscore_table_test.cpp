// The high-score table: region defaults, ranking the players' scores with the tie rule, moving
// entries down, and the name-entry slots handed out.
#include "recompiled/hiscores/gm_hiscore.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Every field of the table, so a copy or an insert that misses one shows.
const std::vector<ram_range_t> TABLE = {
    {GM_HISCORE_SCORE, 24}, {GM_HISCORE_AREA, 12},  {GM_HISCORE_AREA_STAGE, 12}, {GM_HISCORE_STAGE, 12},
    {GM_HISCORE_NAME, 48},  {GM_HISCORE_COLOUR, 6}, {GM_HISCORE_NEW_PLAYER, 6},  {GM_HISCORE_VARIANT, 6}};

// Entry n gets values that tell it apart in every field: score 1000 * (6 - n).
void fill_table(Machine& m) {
    // The scores fall from 6000 to 1000 in steps of 1000, so the table is already in ranking
    // order, as the search for a place needs. The stage words 0x300 + n are what tie words are
    // compared with.
    for (uint32_t n = 0; n < 6; n++) {
        m.ram32(GM_HISCORE_SCORE + 4 * n, 1000 * (6 - n));
        m.ram16(GM_HISCORE_AREA + 2 * n, 0x100 + n);
        m.ram16(GM_HISCORE_AREA_STAGE + 2 * n, 0x200 + n);
        m.ram16(GM_HISCORE_STAGE + 2 * n, 0x300 + n);
        m.ram32(GM_HISCORE_NAME + 8 * n, 0x41424300 + n);
        m.ram32(GM_HISCORE_NAME + 8 * n + 4, 0x51525300 + n);
        m.ram8(GM_HISCORE_COLOUR + n, 0x10 + n);
        m.ram8(GM_HISCORE_NEW_PLAYER + n, 0x20 + n);
        m.ram8(GM_HISCORE_VARIANT + n, 0x30 + n);
    }
}

// Entry `to` of the machine holds what fill_table() put in entry `from`.
void expect_entry_from(const Machine& m, uint32_t to, uint32_t from, bool marks_kept = true) {
    SCOPED_TRACE("entry " + std::to_string(to) + " from " + std::to_string(from));
    EXPECT_TRUE(m.ram32_is(GM_HISCORE_SCORE + 4 * to, 1000 * (6 - from)));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA + 2 * to, 0x100 + from));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA_STAGE + 2 * to, 0x200 + from));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_STAGE + 2 * to, 0x300 + from));
    EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * to, 0x41424300 + from));
    EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * to + 4, 0x51525300 + from));
    EXPECT_TRUE(m.ram8_is(GM_HISCORE_COLOUR + to, 0x10 + from));
    // Ranking clears the marks of older entries, while a plain shift moves them along with the
    // entry; marks_kept selects which of the two is expected.
    EXPECT_TRUE(m.ram8_is(GM_HISCORE_NEW_PLAYER + to, marks_kept ? 0x20 + from : 0));
    EXPECT_TRUE(m.ram8_is(GM_HISCORE_VARIANT + to, 0x30 + from));
}

TEST(HiscoreDefaults, RegionPicksNamesAndLimitOnly) {
    for (uint32_t region = 0; region < 4; region++) {
        SCOPED_TRACE("region " + std::to_string(region));
        Machine m;
        m.rom16(GM_ROM_REGION_WORD, 0xFFF0 | region); // only the low 2 bits count
        for (uint32_t g = 0; g < 4; g++) {
            m.rom32(GM_HISCORE_DEFAULT_NAMES + 4 * g, 0x0C0000 + 0x100 * g);
            m.rom16(GM_HISCORE_DEFAULT_LIMIT + 2 * g, 5 + g);
            // Each region has 48 name bytes, six names of eight letters. As 48 is below 0x40, the
            // value ranges of the regions do not overlap, and the highest byte, 0xEF, still fits.
            for (uint32_t i = 0; i < 48; i++) m.rom8(0x0C0000 + 0x100 * g + i, 0x40 * g + i);
        }
        for (uint32_t n = 0; n < 6; n++) {
            m.rom32(GM_HISCORE_DEFAULT_SCORE + 4 * n, 0x50000 - 0x1000 * n);
            m.rom16(GM_HISCORE_DEFAULT_AREA + 2 * n, 10 - n);
            m.rom16(GM_HISCORE_DEFAULT_STAGE + 2 * n, 20 - n);
            m.rom8(GM_HISCORE_DEFAULT_COLOUR + n, 3 + n);
        }
        // Old values go in first, so that the stage words and variants, which have no default
        // table here, are seen to be cleared and the new-player marks are seen to survive.
        fill_table(m);
        m.regs.d[0] = 0x12345678;
        m.regs.d[1] = 0xABCD1234;
        ASSERT_EQ(m.call(Zq_0B5498, 0x0B5498), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0x1234FFFF));
        EXPECT_TRUE(m.reg(D1, 0xABCD0000 | region));
        // A1 must still point to the start of the region's names, not past the bytes that were
        // copied.
        EXPECT_TRUE(m.reg(A1, 0x0C0000 + 0x100 * region));
        EXPECT_TRUE(m.ram16_is(GM_HISCORE_NAME_LIMIT, 5 + region));
        for (uint32_t n = 0; n < 6; n++) {
            EXPECT_TRUE(m.ram32_is(GM_HISCORE_SCORE + 4 * n, 0x50000 - 0x1000 * n));
            EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA + 2 * n, 10 - n));
            // The default stage goes to the area stage field. The separate stage word, which later
            // decides ties, starts at 0.
            EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA_STAGE + 2 * n, 20 - n));
            EXPECT_TRUE(m.ram8_is(GM_HISCORE_COLOUR + n, 3 + n));
            EXPECT_TRUE(m.ram16_is(GM_HISCORE_STAGE + 2 * n, 0));
            EXPECT_TRUE(m.ram8_is(GM_HISCORE_VARIANT + n, 0));
            EXPECT_TRUE(m.ram8_is(GM_HISCORE_NEW_PLAYER + n, 0x20 + n)); // left alone
            for (uint32_t i = 0; i < 8; i++)
                EXPECT_TRUE(m.ram8_is(GM_HISCORE_NAME + 8 * n + i, 0x40 * region + 8 * n + i));
        }
        std::vector<ram_range_t> allowed = TABLE;
        allowed.push_back({GM_HISCORE_NAME_LIMIT, 2});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(HiscoreShift, FreesEntryK) {
    struct Case {
        uint32_t k, d1;
    };
    // D1 starts as 4 - k in 16 bits and counts the moves. It ends at 0xFFFF after the last move,
    // or keeps its value if negative from the start: k = 6 gives 0xFFFE and k = 0x8000 gives
    // 0x8004, both without a move.
    const Case cases[] = {{0, 0xFFFF}, {3, 0xFFFF}, {4, 0xFFFF}, {5, 0xFFFF}, {6, 0xFFFE}, {0x8000, 0x8004}};
    for (const Case& c : cases) {
        SCOPED_TRACE("k " + std::to_string(c.k));
        Machine m;
        fill_table(m);
        m.regs.d[0] = 0x55550000 | c.k;
        m.regs.d[1] = 0x66660000;
        m.regs.d[2] = 0x77770000;
        ASSERT_EQ(m.call(Zq_0B5F5A, 0x0B5F5A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D1, 0x66660000 | c.d1));
        EXPECT_TRUE(m.reg(D2, 0x77770000 | c.k));
        // From k = 5 on nothing moves, so all such cases expect the table that k = 5 leaves.
        const uint32_t k = c.k < 6 ? c.k : 5;
        for (uint32_t n = 0; n <= k; n++) expect_entry_from(m, n, n); // entry k itself is kept as it was
        // Each entry below k comes from the one above it, and the old entry 5 drops out unless k
        // is 5 or more.
        for (uint32_t n = k + 1; n < 6; n++) expect_entry_from(m, n, n - 1);
        EXPECT_TRUE(m.changed_only(TABLE));
    }
}

TEST(HiscoreSlots, EachPlayerGetsHisBestNewEntry) {
    struct Case {
        const char* name;
        std::vector<uint32_t> marks;
        uint32_t slot0, slot1, d1, d2;
    };
    // A mark is the player index plus one and a slot is the entry number plus one, with 0 for no
    // slot. In the case with both players, mark 1 at entry 4 gives player 0 slot 5, and mark 2 at
    // entry 0 gives player 1 slot 1.
    const Case cases[] = {
        {"none", {0, 0, 0, 0, 0, 0}, 0, 0, 0, 0x7777},
        {"player 0 twice: the better one", {0, 1, 0, 1, 0, 0}, 2, 0, 0, 2},
        {"both", {2, 0, 0, 0, 1, 0}, 5, 1, 1, 1},
        {"only the low bits count", {0, 0, 0x12, 0, 0, 0}, 0, 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t n = 0; n < 6; n++) m.ram8(GM_HISCORE_NEW_PLAYER + n, c.marks[n]);
        // Both slot bytes start with an old value, so a player without a new entry must have his
        // slot cleared to 0.
        m.ram16(GM_HISCORE_ENTRY_SLOT, 0x0606);
        m.regs.d[0] = 0x11110000;
        m.regs.d[1] = 0x22225555;
        m.regs.d[2] = 0x33337777;
        ASSERT_EQ(m.call(Zq_0B5F34, 0x0B5F34), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_ENTRY_SLOT, c.slot0));
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_ENTRY_SLOT + 1, c.slot1));
        EXPECT_TRUE(m.reg(D0, 0x1111FFFF));
        EXPECT_TRUE(m.reg(D1, 0x22220000 | c.d1));
        // D2 holds the last slot handed out. Entries are taken from the worst to the best, so the
        // better of two entries of one player overwrites the other; with no marks D2 keeps 0x7777.
        EXPECT_TRUE(m.reg(D2, 0x33330000 | c.d2));
        EXPECT_TRUE(m.changed_only({{GM_HISCORE_ENTRY_SLOT, 2}}));
    }
}

// The stack part of these ranges depends on the stack pointer at entry, so this is to be used
// after the call under test.
std::vector<ram_range_t> ranking_ranges(const Machine& m) {
    std::vector<ram_range_t> allowed = TABLE;
    allowed.push_back({m.entry.a[7] - 8, 8}); // the saved D0 and the shift's return address
    return allowed;
}

TEST(HiscoreRanking, OnePlayerPlacement) {
    struct Case {
        const char* name;
        uint32_t score, tie;
        uint32_t k;    // 6: not entered
        uint32_t stop; // D0.w popped back: where the search stopped
    };
    // Entry 5 holds 1000 with stage word 0x305, entry 0 holds 6000.
    const Case cases[] = {
        {"above every entry", 7000, 0, 0, 0xFFFF},
        {"between entries 2 and 3", 3500, 0, 3, 2},
        {"ties entry 5 with a higher tie word", 1000, 0x306, 5, 4},
        {"ties entry 5 with the same tie word", 1000, 0x305, 6, 5},
        {"ties entry 5 with a lower tie word", 1000, 0x100, 6, 5},
        {"below entry 5", 999, 0xFFFF, 6, 5},
        {"ties entry 0 with a higher tie word", 6000, 0x301, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        fill_table(m);
        // Player index 1: its tie word is at 0x408246, its stage word at 0x408244.
        m.ram8(GM_HISCORE_RANKING_PLAYERS, 2);
        m.ram32(GM_PLAYER_SCORE + 4, c.score);
        m.ram16(0x408246, c.tie);
        // This differs from every tie word in the cases, so storing the wrong one of the two words
        // would show in the new entry.
        m.ram16(0x408244, 0x0999);
        m.ram16(GM_GAMEOVER_AREA + 2, 7);
        m.ram16(GM_GAMEOVER_STAGE + 2, 3);
        // Player records are 128 bytes apart, so these two words belong to player 1. The entry's
        // colour is made from their sum.
        m.ram16(GM_PLAYER_TABLE + 128 + 102, 0x0A);
        m.ram16(GM_PLAYER_TABLE + 128 + 110, 0x37);
        m.ram16(GM_GAME_VARIANT, 0x0003);
        // The upper halves differ from register to register and the lower halves are 0, so the
        // checks below can tell a word write from a long write.
        for (int i = 0; i < 8; i++) m.regs.d[i] = (0xD0D0u + static_cast<uint32_t>(i)) << 16;
        ASSERT_EQ(m.call(Zq_0B5E58, 0x0B5E58), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | c.stop));
        EXPECT_TRUE(m.reg(D6, 0xD0D6FFFF));
        EXPECT_TRUE(m.reg(D7, 0xD0D70000));
        EXPECT_TRUE(m.changed_only(ranking_ranges(m)));
        for (uint32_t n = 0; n < 6; n++) {
            if (n == c.k) continue;
            // Entries above the new one stay in place and those below it come from one place
            // higher. With k = 6 all six are expected where they were.
            const uint32_t from = n < c.k ? n : n - 1;
            expect_entry_from(m, n, from, false); // older entries lose their new-player mark
        }
        if (c.k == 6) {
            EXPECT_TRUE(m.reg(D1, 0xD0D10000)); // no shift: D1 and D2 as they were
            continue;
        }
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_SCORE + 4 * c.k, c.score));
        EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA + 2 * c.k, 7));
        EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA_STAGE + 2 * c.k, 3));
        // A new entry starts with the cursor code 0x22 as its first letter and seven empty ones.
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * c.k, 0x22000000));
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * c.k + 4, 0));
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_COLOUR + c.k, 1)); // (0x37 + 0x0A) AND 15
        // The mark is the player index plus one; the slot routine reads it later to find whose
        // entry this is.
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_NEW_PLAYER + c.k, 2));
        EXPECT_TRUE(m.ram16_is(GM_HISCORE_STAGE + 2 * c.k, 0x0999)); // the stage word, not the tie word
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_VARIANT + c.k, 1));
        EXPECT_TRUE(m.reg(D1, 0xD0D1FFFF));
        EXPECT_TRUE(m.reg(D2, 0xD0D20000 | c.k));
        // The score passed through D3 as a long before a word write put the 1 there, so its upper
        // half is still that of the score.
        EXPECT_TRUE(m.reg(D3, (c.score & 0xFFFF0000u) | 1));
        EXPECT_TRUE(m.reg(D4, 0xD0D40003));
        // D5 is shifted as a long by 7, for the 128-byte player records, and then gets a new low
        // word. From 0xD0D50001 the shift makes 0x6A800080, so 0x6A800001 is expected.
        EXPECT_TRUE(m.reg(D5, (((0xD0D50000u | 1) << 7) & 0xFFFF0000u) | 1));
    }
}

TEST(HiscoreRanking, LateAreaAndBothPlayers) {
    Machine m;
    fill_table(m);
    m.ram8(GM_HISCORE_RANKING_PLAYERS, 3);
    // Player 1 scores 4500 and is placed first at entry 2. Player 0 ties him; his tie word
    // (0x408242) is 0x0500, the stage word stored for player 1 is 0x0500 too, so he lands below.
    m.ram32(GM_PLAYER_SCORE, 4500);
    m.ram32(GM_PLAYER_SCORE + 4, 4500);
    m.ram16(0x408242, 0x0500);     // player 0's tie word and stage word
    m.ram16(0x408244, 0x0500);     // player 1's stage word
    m.ram16(0x408246, 0x0001);     // player 1's tie word
    m.ram16(GM_GAMEOVER_AREA, 21); // above 20: the late words are stored
    m.ram16(GM_GAMEOVER_STAGE, 9);
    m.ram16(GM_HISCORE_LATE_AREA, 0x0013);
    m.ram16(GM_HISCORE_LATE_STAGE, 0x0000);
    // Area 20 is the highest that is stored as it is, so player 1 keeps his own area and stage
    // while player 0, at 21, gets the late words.
    m.ram16(GM_GAMEOVER_AREA + 2, 20);
    m.ram16(GM_GAMEOVER_STAGE + 2, 4);
    ASSERT_EQ(m.call(Zq_0B5E58, 0x0B5E58), 0);
    EXPECT_TRUE(m.returned());
    expect_entry_from(m, 0, 0, false);
    expect_entry_from(m, 1, 1, false);
    // 4500 lies between 5000 and 4000, so player 1 takes entry 2 and moves the old entries 2 to 4
    // down by one. Player 0 is then stopped by that new entry, since an equal tie word does not
    // beat it, and takes entry 3.
    EXPECT_TRUE(m.ram8_is(GM_HISCORE_NEW_PLAYER + 2, 2));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA + 4, 20));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA_STAGE + 4, 4));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_STAGE + 4, 0x0500));
    EXPECT_TRUE(m.ram8_is(GM_HISCORE_NEW_PLAYER + 3, 1));
    EXPECT_TRUE(m.ram32_is(GM_HISCORE_SCORE + 12, 4500));
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA + 6, 0x0013));
    // The late stage is stored less one, so 0 wraps to 0xFFFF.
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_AREA_STAGE + 6, 0xFFFF));
    EXPECT_TRUE(m.reg(D4, 0xFFFF));
    expect_entry_from(m, 4, 2, false); // moved twice
    // Two new entries push the old entries 4 and 5 out of the table.
    expect_entry_from(m, 5, 3, false);
    EXPECT_TRUE(m.changed_only(ranking_ranges(m)));
}

} // namespace

namespace {

TEST(HiscoreNameEntry, ClearCursorLetterAndNoChange) {
    struct Case {
        const char* name;
        uint32_t p, slot, cursor, d5;
    };
    // The letter's offset is 8 * (slot - 1) + cursor, worked out in a byte: slot 3 with cursor 5
    // gives 16 + 5 = 21. Slot 0 means the player has no entry, and then no letter may be cleared.
    const Case cases[] = {
        {"no slot", 1, 0, 3, 0},
        {"entry 0, letter 0", 0, 1, 0, 0},
        {"entry 2, letter 5, player 1", 1, 3, 5, 21},
        {"byte sum wraps in the low byte", 0, 32, 0x10, 0x0008}, // 8 * 31 = 0xF8, + 0x10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // No letter is 0 beforehand, so the one cleared letter stands out and a clear at the wrong
        // offset is caught.
        for (uint32_t i = 0; i < 48; i++) m.ram8(GM_HISCORE_NAME + i, 0x21);
        m.ram8(GM_HISCORE_ENTRY_SLOT + c.p, c.slot);
        m.ram8(0x40EDCA + c.p, c.cursor);
        m.regs.d[5] = 0x55550000;
        m.regs.d[7] = c.p;
        m.ram8(GM_HISCORE_NAME + c.d5, 0x21);
        ASSERT_EQ(m.call(Zq_0B6034, 0x0B6034), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D5, 0x55550000 | c.d5));
        if (c.slot == 0) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_NAME + c.d5, 0));
        EXPECT_TRUE(m.changed_only({{GM_HISCORE_NAME + c.d5, 1}}));
    }
    Machine m;
    // This routine only has to return without writing anything to memory.
    ASSERT_EQ(m.call(Zq_0B6272, 0x0B6272), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({}));
}

} // namespace

namespace {

TEST(HiscoreCheck, RanksAndHandsOutSlots) {
    struct Case {
        const char* name;
        uint32_t players, score;
        int32_t result;
        uint32_t slots;
    };
    // Bit 0 of players stands for player 0 and bit 1 for player 1. The slots are two bytes read as
    // one word, player 0's in the upper byte, so 0x0004 is slot 4 for player 1 and 0x0100 is slot
    // 1 for player 0.
    const Case cases[] = {
        {"player 1 enters at entry 3: slot 4", 2, 3500, 0, 0x0004},
        {"player 0 enters at entry 0: slot 1", 1, 9000, 0, 0x0100},
        {"no score enters: no slot, the game's own code goes on", 1, 10, -1, 0},
        {"nobody ranked", 0, 9000, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        fill_table(m);
        m.ram8(GM_HISCORE_RANKING_PLAYERS, c.players);
        // Both players get the same score, so the bits in players alone decide who is ranked.
        m.ram32(GM_PLAYER_SCORE, c.score);
        m.ram32(GM_PLAYER_SCORE + 4, c.score);
        // These words and the rank counter start non-zero, so that their clearing can be seen.
        for (uint32_t a = GM_ZOOM_ORIGIN_X; a <= GM_ZOOM_PARAM; a += 2) m.ram16(a, 0x1234);
        m.ram16(GM_RANK_COUNTER, 9);
        m.ram16(GM_HISCORE_ENTRY_SLOT, 0x0606);
        ASSERT_EQ(m.call(Zq_0B5C3C, 0x0B5C3C), c.result);
        // A result of -1 leaves the rest to the game's own code, so the state after it is not
        // checked here.
        if (c.result < 0) continue;
        // The return address stays on the stack for the wrapper.
        EXPECT_EQ(m.regs.pc, 0x0B5C3Cu);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7]);
        EXPECT_TRUE(m.ram16_is(GM_HISCORE_ENTRY_SLOT, c.slots));
        EXPECT_TRUE(m.ram16_is(GM_RANK_COUNTER, 0));
        for (uint32_t a = GM_ZOOM_ORIGIN_X; a <= GM_ZOOM_PARAM; a += 2) EXPECT_TRUE(m.ram16_is(a, 0));
        // Joining the two bytes gives the slot whichever player holds it, as the other byte is 0.
        // Slots count from 1, hence the 4 taken off: slot 4 leads to the score at offset 12, entry
        // 3.
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_SCORE + 4 * ((c.slots | c.slots >> 8) & 0xFF) - 4, c.score));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B5C5E));
        std::vector<ram_range_t> allowed = ranking_ranges(m);
        allowed.push_back({GM_ZOOM_ORIGIN_X, 10});
        allowed.push_back({GM_RANK_COUNTER, 2});
        allowed.push_back({GM_HISCORE_ENTRY_SLOT, 2});
        // The nested calls reach deeper than the ranking alone, so 16 bytes below the stack
        // pointer are allowed instead of 8.
        allowed.push_back({m.entry.a[7] - 16, 16});
        EXPECT_TRUE(m.changed_only(allowed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(HiscoreCheck, ThroughTheWrapper) {
    Machine m;
    fill_table(m);
    m.ram8(GM_HISCORE_RANKING_PLAYERS, 1);
    m.ram32(GM_PLAYER_SCORE, 9000);
    // Called directly, the routine leaves the stack pointer where it was at entry; through the
    // wrapper it must end 4 higher. The score 9000 beats entry 0, which gives player 0 slot 1.
    ASSERT_EQ(m.call_wrapped(0x0B5C3C), 0);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4); // the wrapper takes the return address off
    EXPECT_TRUE(m.ram16_is(GM_HISCORE_ENTRY_SLOT, 0x0100));
}

} // namespace
