// The ranking screen: its objects and timer, the effect clear that leaves the pool's last record,
// the screen start, the loop over the effect driver and the screen reset with its line-RAM sections.
#include "recompiled/hiscores/gm_ranking_screen.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Effect records are 64 bytes apart and the pool holds 72 of them, so n runs from 0 to 71. The
// tests below rely on the pool being searched upwards: the title lands in effect(0) and the
// entries follow from effect(1).
uint32_t effect(uint32_t n) {
    return GM_EFFECT_POOL + 64 * n;
}

// Rows of the entry objects, read downwards from the table's address: row i at 0x0B6620 - 8i.
void object_roms(Machine& m) {
    // Each row gets its own x, y and long, so an object built from the wrong row shows. Row 2, for
    // example, gives x 62, y 110 and 0x0C000002.
    for (uint32_t i = 0; i < 6; i++) {
        const uint32_t row = GM_RANKING_ENTRY_ROWS - 8 * i;
        m.rom16(row, 60 + i), m.rom16(row + 2, 70 + 20 * i), m.rom32(row + 4, 0x0C000000 + i);
        // The record pointers run upwards while the rows run downwards. Entry 5 gets 0x405A00, and
        // a routine that walked both tables in the same direction would pair rows with the wrong
        // records.
        m.rom32(GM_HISCORE_RECORDS + 4 * i, 0x405000 + 0x200 * i);
    }
}

// Bit 7 of a record's first byte marks it live, so setting it limits how many objects can be made.
// The title takes the first free record, and the six entries take what is left until the pool runs
// out.
TEST(RankingObjects, TitleAndEntryObjects) {
    struct Case {
        const char* name;
        uint32_t free; // records free at the start of the pool
    };
    const Case cases[] = {{"a free pool", 72}, {"room for the title and three entries", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        object_roms(m);
        for (uint32_t n = c.free; n < 72; n++) m.ram8(effect(n), 0x80);
        // Junk in the two longs at +40 and +44 makes sure that the values checked later were
        // written by this call and not left at zero from the start.
        for (uint32_t n = 0; n < 7; n++)
            m.ram32(effect(n) + 40, 0x5A5A5A5A), m.ram32(effect(n) + 44, 0x5A5A5A5A);
        // The high half of D6 holds a pattern because the routine counts in the low word alone;
        // the pattern must survive beside the count.
        m.regs.d[6] = 0x66660000;
        ASSERT_EQ(m.call(Zq_0B6588, 0x0B6588), 0);
        EXPECT_EQ(m.regs.pc, 0x0B6588u);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7]); // the return address is left for the wrapper
        EXPECT_TRUE(m.ram16_is(GM_RANKING_TIMER, 600));
        EXPECT_TRUE(m.ram16_is(field_addr(effect(0), OBJ_EFFECT_CODE), 264));
        EXPECT_TRUE(m.ram16_is(field_addr(effect(0), SPR_X_INT), 160));
        EXPECT_TRUE(m.ram16_is(field_addr(effect(0), SPR_Y_INT), 40));
        EXPECT_TRUE(m.ram16_is(effect(0) + 44, 5));
        // The title uses one record, so 4 free records leave 3 for entries, while 72 leave more
        // than the six entries need.
        const uint32_t made = c.free < 7 ? c.free - 1 : 6;
        for (uint32_t i = 0; i < made; i++) {
            SCOPED_TRACE("object " + std::to_string(i));
            const uint32_t e = effect(1 + i);
            EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), 306));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), 60 + i));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), 70 + 20 * i));
            EXPECT_TRUE(m.ram32_is(e + 44, 0x0C000000 + i));
            EXPECT_TRUE(m.ram32_is(e + 40, 0x405000 + 0x200 * i)); // the first row shows entry 0
        }
        // D0 ends with the same value whether all six entries were made or the pool ran out after
        // three; the number made is in D6.
        EXPECT_TRUE(m.reg(D0, 0xFFFF));
        EXPECT_TRUE(m.reg(D6, 0x66660000 | made));
        // With 4 records free the allowed range is 4 x 64 bytes, so the live records behind it
        // must keep their junk.
        EXPECT_TRUE(m.changed_only({{GM_RANKING_TIMER, 2},
                                    {GM_EFFECT_POOL, 64 * (made + 1)},
                                    {GM_EFFECT_COUNTER, 2},
                                    {m.entry.a[7] - 0x40, 0x40}}));
    }
}

// Called through the wrapper, the routine also pops its return address, so A7 ends 4 above its
// entry value instead of level with it.
TEST(RankingObjects, ThroughTheWrapper) {
    Machine m;
    object_roms(m);
    ASSERT_EQ(m.call_wrapped(0x0B6588), 0);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
    EXPECT_TRUE(m.ram16_is(GM_RANKING_TIMER, 600));
}

// The pool's records are filled; the clear leaves record 71.
void fill_pool(Machine& m) {
    for (uint32_t a = GM_EFFECT_POOL; a < GM_EFFECT_POOL + 64 * 72; a += 4) m.ram32(a, 0x13579BDF);
}
// Looks at the edges of the cleared range: the first long of the pool, the last long of record 70,
// and both ends of record 71, which must keep the fill pattern. The screen reset uses it too, as
// it clears the same records.
void expect_pool_cleared(const Machine& m) {
    EXPECT_TRUE(m.ram32_is(effect(0), 0));
    EXPECT_TRUE(m.ram32_is(effect(70) + 60, 0));
    EXPECT_TRUE(m.ram32_is(effect(71), 0x13579BDF));
    EXPECT_TRUE(m.ram32_is(effect(71) + 60, 0x13579BDF));
}

// The plain entry gives -1 and writes nothing when called like this; the work is checked through
// the _body function. That one does not return to its caller but leaves PC at its own address,
// with a word of 2 pushed on the stack.
TEST(RankingEffectClear, SeventyOneRecordsAndAWord) {
    Machine m;
    fill_pool(m);
    EXPECT_EQ(m.call(Zq_0B6536, 0x0B6536), -1);
    EXPECT_TRUE(m.changed_only({}));
    ASSERT_EQ(m.call(Zq_0B6536_body, 0x0B6536), 0);
    EXPECT_EQ(m.regs.pc, 0x0B6536u);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
    EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
    expect_pool_cleared(m);
    // What the inner call left below the stack pointer is compared as well: its return address
    // lies under 8 bytes of arguments, hence 12 below the entry A7.
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12, 0x0B6548));
    EXPECT_TRUE(m.changed_only({{GM_EFFECT_POOL, 64 * 71}, {m.entry.a[7] - 0x40, 0x40}}));
}

TEST(RankingStart, EntriesObjectsAndAWord) {
    Machine m;
    object_roms(m);
    // A scene with no line program, no colours and one null tile map.
    m.rom_longs(GM_RANKING_SCENE, {0, 0x04A600, 0x04A610, 0});
    // This long points into the playfield RAM that the screen reset test uses.
    m.rom32(GM_RANKING_SCENE + 24, 0x610000);
    m.rom16(0x04A600, 0x8000);
    // The names are 8 bytes apart and each starts with letter 5. The letter indexes a table of
    // longs, so 0x1E000005 is placed at 4 x 5 and must turn up at +52 in each of the six entry
    // records.
    for (uint32_t n = 0; n < 6; n++) m.ram8(GM_HISCORE_NAME + 8 * n, 0x05);
    m.rom32(GM_HISCORE_LETTER_SPRITES + 4 * 5, 0x1E000005);
    EXPECT_EQ(m.call(Zq_0B6572, 0x0B6572), -1);
    EXPECT_TRUE(m.changed_only({}));
    ASSERT_EQ(m.call(Zq_0B6572_body, 0x0B6572), 0);
    EXPECT_EQ(m.regs.pc, 0x0B6572u);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
    EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
    for (uint32_t n = 0; n < 6; n++) EXPECT_TRUE(m.ram32_is(0x405000 + 0x200 * n + 52, 0x1E000005));
    EXPECT_TRUE(m.ram16_is(GM_RANKING_TIMER, 600));
    // Record 6 is the last of the seven objects. Finding it filled in shows that the title and all
    // the entries were made after the names were written.
    EXPECT_TRUE(m.ram16_is(field_addr(effect(6), OBJ_EFFECT_CODE), 306));
    EXPECT_TRUE(m.ram32_is(effect(6) + 40, 0x405000 + 0x200 * 5));
}

// The timer is counted down past zero, so 600 takes 601 passes and ends as 0xFFFF. During a game,
// input cuts the loop once the timer is below 570, and the cut comes before that pass counts down:
// from 600, 31 passes leave 569 and the 32nd stops there.
TEST(RankingLoop, PassesAndTheInputCut) {
    // A result of -1 ends the row's checks, so timer_after and music have no meaning in such a
    // row.
    struct Case {
        const char* name;
        uint32_t mode, timer, input_p, input;
        int32_t result;
        uint32_t timer_after;
        bool music;
    };
    const Case cases[] = {
        {"outside a game: 601 passes", 0, 600, 0, 0x10, 0, 0xFFFF, false},
        {"in a game without input", 2, 600, 0, 0, 0, 0xFFFF, false},
        {"in a game: input counts from the 32nd pass", 2, 600, 1, 0x01, 0, 569, true},
        {"input at once below 570", 2, 100, 0, 0x80, 0, 100, true},
        {"a timer of 0 runs one pass", 0, 0, 0, 0, 0, 0xFFFF, false},
        {"a timer past the screen's length bails", 0, 0x7FFF, 0, 0, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(0x40A0CC, 1); // a tune is playing: the stop waits for the music update
        m.ram16(GM_RANKING_TIMER, c.timer);
        // Each player's input block is 20 bytes long and the byte tested lies at +4; input_p picks
        // the player.
        m.ram8(GM_INPUT_PLAYER_1 + 4 + 20 * c.input_p, c.input);
        EXPECT_EQ(m.call(Zq_0B6638, 0x0B6638), -1);
        EXPECT_TRUE(m.changed_only({}));
        ASSERT_EQ(m.call(Zq_0B6638_body, 0x0B6638), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_RANKING_TIMER, c.timer_after));
        // The music request is written when input cuts the loop, not when the timer runs out.
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.music ? 0xFFFF : 0));
        if (c.music) {
            // After a cut, D7 tells which player pressed and D1 holds the input byte.
            EXPECT_TRUE(m.reg(D7, c.input_p));
            EXPECT_TRUE(m.reg(D1, c.input));
        }
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.music ? 0x0B6690 : 0x0B6648)); // the last call's slot
    }
}

// A -1 from the effect driver must leave the loop at once. The timer still reads 600, so the
// driver runs before the countdown within a pass.
TEST(RankingLoop, DriverBailIsPassedOn) {
    Machine m;
    m.ram16(GM_RANKING_TIMER, 600);
    m.ram8(field_addr(effect(3), SPR_FLAGS), 0x80);
    m.ram8(field_addr(effect(3), OBJ_EFFECT_KIND), 1); // a kind the driver has no case for
    EXPECT_EQ(m.call(Zq_0B6638_body, 0x0B6638), -1);
    EXPECT_TRUE(m.ram16_is(GM_RANKING_TIMER, 600));
}

TEST(RankingScreenReset, SectionsPlayfieldsAndPool) {
    // filled and masked are the addresses where the two line-RAM sections begin. Unflipped, 0x10
    // gives 0x624000 + 0x2200 + 0x20 = 0x626220; flipped, 0x08 gives 0x624000 + 0x2200 - 0x10 =
    // 0x6261F0. The masked section lies 0x200 further on.
    struct Case {
        const char* name;
        uint32_t flip, filled, masked;
    };
    // The line-RAM service gives 0x624000 + section offset + 2 x (low byte of the word), the
    // offset negated on a flipped screen.
    const Case cases[] = {{"unflipped: the word at 0x0064D4", 0, 0x626220, 0x626420},
                          {"flipped: the word at 0x0064D2", 0xFFFF, 0x6261F0, 0x6263F0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(0x0064D4, 0x0010);
        m.rom16(0x0064D2, 0x0008);
        m.ram16(GM_SCREEN_FLIP, c.flip);
        m.ram8(GM_SCREEN_RESET_FLAG, 1);
        fill_pool(m);
        // The routine handles 224 words in each section, up to offset 446. The two extra words
        // seeded here show whether it runs over the end.
        for (uint32_t i = 0; i < 226; i++)
            m.ram16(c.filled + 2 * i, 0x1234), m.ram16(c.masked + 2 * i, 0xABCD);
        m.ram32(0x610000, 0x11111111);
        ASSERT_EQ(m.call(Zq_0B6692, 0x0B6692), 0);
        // The routine does not return: it leaves PC at the code that follows, with one word of 2
        // on the stack.
        EXPECT_EQ(m.regs.pc, 0x0B66B8u);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
        EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
        EXPECT_TRUE(m.ram16_is(c.filled, 0xFFFF));
        EXPECT_TRUE(m.ram16_is(c.filled + 446, 0xFFFF));
        EXPECT_TRUE(m.ram16_is(c.filled + 448, 0x1234));
        EXPECT_TRUE(m.ram16_is(c.masked, 0xAA00));
        EXPECT_TRUE(m.ram16_is(c.masked + 446, 0xAA00));
        EXPECT_TRUE(m.ram16_is(c.masked + 448, 0xABCD));
        EXPECT_TRUE(m.ram32_is(0x610000, 0)); // the playfields
        expect_pool_cleared(m);
        EXPECT_TRUE(m.reg(D1, 0xFFFF));
        EXPECT_TRUE(m.reg(A0, c.filled + 448));
        EXPECT_TRUE(m.reg(A1, c.masked + 448));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12, 0x0B66B0)); // the effect clear's return address
    }
}

// With the flag at 0 the call is turned down before it touches RAM or a port, so the caller can
// still run the routine another way.
TEST(RankingScreenReset, NothingAskedBailsWithoutAWrite) {
    Machine m;
    m.ram8(GM_SCREEN_RESET_FLAG, 0);
    EXPECT_EQ(m.call(Zq_0B6692, 0x0B6692), -1);
    EXPECT_TRUE(m.changed_only({}));
    EXPECT_TRUE(m.port_writes().empty());
}

} // namespace
