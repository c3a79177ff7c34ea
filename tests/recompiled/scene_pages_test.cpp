// The pages of the scenes: records built from a page list, text pages with and without the region's
// sprite-only form, the timed sprite-page flip, the page clear and the title sprites.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Display records 50, 51 and 52, 32 bytes apart (0x4014A8 - 0x401488 = 0x20). The page builds fill
// them in list order, starting at record 50.
constexpr uint32_t R50 = 0x401488, R51 = 0x4014A8, R52 = 0x4014C8;

// Colour index n gets the value 0x10 + n, so a colour byte found in a record tells which index its
// list entry held: 0x13 comes from index 3.
void colours(Machine& m) {
    m.ram_bytes(GM_SCENE_PAGE_COLOURS, {0x10, 0x11, 0x12, 0x13});
}

} // namespace

// A call counts down first. When the count runs out it builds the list chosen by the select word,
// swaps the select between 0 and 4 and takes the next countdown from the sequence. The list is
// chosen before the swap: with select 4 the one-entry list is built and the select ends at 0.
TEST(ScenePages, TheFlipBuildsTheSelectedListAndTakesTheNextCountdown) {
    struct Case {
        const char* name;
        uint32_t countdown, select;
        bool flips;
        uint32_t countdown_after, select_after;
    };
    // A count of 5 drops to 4 and nothing else happens, while 1 and 0 both flip within the call.
    // 255 is not counted down at all, so the page stays up.
    const Case cases[] = {
        {"counting", 5, 4, false, 4, 4},
        {"0 at the first call flips at once", 0, 4, true, 9, 0},
        {"1 flips", 1, 0, true, 9, 4},
        {"255 stops the flips", 255, 4, false, 255, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        colours(m);
        // The select word is a byte offset into these two list pointers: 0 takes the long at
        // 0x0A6178 and 4 the long at 0x0A617C.
        m.rom32(0x0A6178, 0x0A7000);
        m.rom32(0x0A617C, 0x0A7100);
        // Two entries on list 0, one on list 4: the first entry is written before the end test.
        m.rom_words(0x0A7000, {0x0E01, 10, 20, 1, 0x0E02, 30, 40, 3, 0xFFFF});
        // An entry is four words: sprite, x, y and colour index. The first 0xFFFF is therefore the
        // index -1 of this entry, and the second is the end word, which is looked for where the
        // next sprite number would stand.
        m.rom_words(0x0A7100, {0x0E05, 50, 60, 0xFFFF, 0xFFFF});
        // The flip takes the 9 as the new countdown and moves the pointer on by one byte, to the
        // 255.
        m.rom_bytes(0x0A614B, {9, 255});
        m.ram8(GM_SCENE_PAGE_COUNTDOWN, c.countdown);
        m.ram16(GM_SCENE_PAGE_SELECT, c.select);
        m.ram32(GM_SCENE_PAGE_SEQUENCE_PTR, 0x0A614B);
        m.ram_bytes(GM_SCENE_PAGE_COLOURS - 1, {0x77});
        ASSERT_EQ(m.call(Zq_0A5E8C, 0x0A5E8C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_SCENE_PAGE_COUNTDOWN, c.countdown_after));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_PAGE_SELECT, c.select_after));
        if (!c.flips) {
            // The ranges say where a change is allowed, not where one must happen: with 255 the
            // countdown stays the same and the check still holds. The select, the sequence pointer
            // and the records must be untouched.
            EXPECT_TRUE(m.changed_only({{GM_SCENE_PAGE_COUNTDOWN, 1}}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(GM_SCENE_PAGE_SEQUENCE_PTR, 0x0A614C));
        EXPECT_TRUE(m.reg(A4, 0x0A614C));
        EXPECT_TRUE(m.reg(A3, GM_SCENE_PAGE_COLOURS));
        EXPECT_EQ(m.peek32(m.entry.a[7] - 4), 0x0A5EB8u); // the build's own return address
        if (c.select == 4) {
            // One entry with the colour index -1: the byte before the colours.
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_FLAGS), 0x84));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), 0x0E05));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), 50));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), 60));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x77));
            // A1 ends on the end word, one entry of 8 bytes after 0x0A7100. D0 is left with the
            // last colour index, here the -1.
            EXPECT_TRUE(m.reg(A1, 0x0A7108));
            EXPECT_TRUE(m.reg(A2, R50));
            EXPECT_TRUE(m.reg(D0, 0xFFFF));
            EXPECT_TRUE(m.changed_only({{GM_SCENE_PAGE_COUNTDOWN, 1},
                                        {GM_SCENE_PAGE_SELECT, 2},
                                        {GM_SCENE_PAGE_SEQUENCE_PTR, 4},
                                        {R50, 16},
                                        {m.entry.a[7] - 4, 4}}));
        } else {
            EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_SPRITE), 0x0E02));
            EXPECT_TRUE(m.ram8_is(field_addr(R51, SPR_COLOUR), 0x13));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x11));
            // Two entries of 8 bytes put the end word at 0x0A7000 + 16.
            EXPECT_TRUE(m.reg(A1, 0x0A7010));
            EXPECT_TRUE(m.reg(A2, R51));
            EXPECT_TRUE(m.reg(D0, 3));
            // A live third record would mean that the build had run past the end word.
            EXPECT_TRUE(m.ram8_is(R52, 0));
        }
    }
}

// With a countdown of 1 the flip is due, yet the missing end word is found out before anything is
// stored. Even the countdown keeps its value, so a result of -1 leaves no half-done page behind.
TEST(ScenePages, AListWithoutItsEndWordBailsBeforeAnyWrite) {
    Machine m;
    m.rom32(0x0A6178, 0x0A7000); // the list runs into zeros
    m.ram8(GM_SCENE_PAGE_COUNTDOWN, 1);
    EXPECT_EQ(m.call(Zq_0A5E8C, 0x0A5E8C), -1);
    EXPECT_TRUE(m.changed_only({}));
}

TEST(ScenePages, TextPageOfRegion1BuildsOnlyItsSprites) {
    Machine m;
    colours(m);
    m.rom16(GM_ROM_REGION_WORD, 1);
    // One entry only, to tell what the list fills (record 50) from what the page itself sets on
    // both records.
    m.rom_words(0x0A663A, {0x0E10, 1, 2, 2, 0xFFFF});
    ASSERT_EQ(m.call(Zq_0A5D38, 0x0A5D38), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y1_INT, 256));
    EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_Y2_INT, 256));
    // 0xFFFB is -5 as a signed word. Record 51 gets it although the list has no entry for it, so
    // the depth comes from the page and not from the list.
    EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_DEPTH), 0xFFFB));
    EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_DEPTH), 0xFFFB));
    EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), 0x0E10));
    EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x12));
    EXPECT_EQ(m.peek32(m.entry.a[7] - 4), 0x0A5D72u);
    // The 64 bytes are the two records. Four bytes of stack leave room for the build's return
    // address alone; a text print would need far more.
    EXPECT_TRUE(m.changed_only({{GM_SCROLL_Y1_INT, 8}, {R50, 64}, {m.entry.a[7] - 4, 4}}));
}

TEST(ScenePages, TextPagePrintsThenBuildsAndPassesAPrinterBailOn) {
    // An empty text list (its end byte first): the printer returns at once.
    Machine m;
    // The region word is not set to 1 in this test, so the page takes the form that prints its
    // text before it builds the sprites.
    colours(m);
    m.rom_words(0x0A6280, {0x0E11, 7, 8, 0, 0xFFFF});
    m.rom8(0x0A5F28, GM_TEXT_LIST_END);
    m.regs.d[3] = 0x33333333;
    m.regs.a[5] = 0x55555555;
    ASSERT_EQ(m.call(Zq_0A5CBC, 0x0A5CBC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D3, D7, A5, A6}));
    EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), 0x0E11));
    EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x10));
    // The saved registers are restored before the build is called, so its return address lands in
    // the top slot of their old save area. The 15 registers take 60 bytes, which puts the text
    // list pointer at -64 and the print's return address at -68, where both can still be read.
    EXPECT_EQ(m.peek32(m.entry.a[7] - 4), 0x0A5DB4u);
    EXPECT_EQ(m.peek32(m.entry.a[7] - 64), 0x0A5F28u); // the text list, below the 15 saved registers
    EXPECT_EQ(m.peek32(m.entry.a[7] - 68), 0x0A5D9Eu);
    EXPECT_TRUE(m.reg(A2, R50));
    EXPECT_TRUE(m.changed_only({{R50, 16}, {m.entry.a[7] - 128, 128}}));

    // A text string without its end: the printer bails, and so does the page.
    Machine b;
    b.rom_bytes(0x0A5F28, {1, 1, 0});
    // The fill runs from 0x0A5F2B to 0x0AAD4A and so covers the sprite list at 0x0A6280. The list
    // has to be written after it, or the fill would replace it.
    for (uint32_t i = 0; i < 20000; ++i) b.rom8(0x0A5F2B + i, 0x41);
    b.rom_words(0x0A6280, {0x0E11, 0x0707, 0x0808, 0x0101, 0xFFFF}); // no end byte of a string in it
    EXPECT_EQ(b.call(Zq_0A5CBC, 0x0A5CBC), -1);
}

// The clear walks up from record 50 and takes a record as live while bit 7 of its flags is set.
// Records 50 and 51 are switched off, and A2 stops on record 52, which was off already.
TEST(ScenePages, ClearStopsAtTheFirstRecordAlreadyOff) {
    Machine m;
    m.ram_bytes(R50, {0x84, 0x55});
    m.ram8(R51, 0x80);
    m.ram8(0x4014E8, 0x84); // beyond the first record that is off: kept
    ASSERT_EQ(m.call(Zq_0A5EFC, 0x0A5EFC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A2, R52));
    EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_MISC), 0x55));
    // One byte for each record: the clear touches the flags and leaves the rest of the record,
    // such as the 0x55, in place.
    EXPECT_TRUE(m.changed_only({{R50, 1}, {R51, 1}}));
}

// The two sprites share number, height and colour and stand 80 to either side of x 160. The flags
// differ in bit 1 alone: 0x84 on the left, 0x86 on the right.
TEST(ScenePages, TitleSpritesFaceEachOther) {
    Machine m;
    m.ram8(GM_SCENE_PAGE_TITLE_COLOUR, 0x21);
    ASSERT_EQ(m.call(Zq_0A5BEC, 0x0A5BEC), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t rec : {0x401448u, 0x401468u}) {
        const bool right = rec == 0x401468u;
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), right ? 0x86 : 0x84));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 3655));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), right ? 240 : 80));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), 63));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x21));
    }
    EXPECT_TRUE(m.reg(A2, 0x401468));
    EXPECT_TRUE(m.changed_only({{0x401448, 64}}));
}

// A result of 0 does not mean here that the routine has returned. The pc stands 4 bytes past the
// entry and the word 1 is still on the stack, for the interpreter to go on from.
TEST(ScenePages, TheWord1IsPushedAndTheInterpreterGoesOn) {
    Machine m;
    ASSERT_EQ(m.call(Zq_0A5F0E, 0x0A5F0E), 0);
    EXPECT_EQ(m.regs.pc, 0x0A5F12u);
    EXPECT_TRUE(m.reg(A7, m.entry.a[7] - 2));
    EXPECT_EQ(m.peek16(m.entry.a[7] - 2), 1u);
}

// Every text page over both of its forms: the list it builds from, the return address of the build,
// and where the build leaves A1 (the end word), A2 (the last record written), A3 and D0.
TEST(ScenePages, EveryTextPageBuildsItsListInBothForms) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        // The r_ fields belong to the region 1 form, which only builds. In the other form the t_
        // fields belong to the text print and the l_ fields to the build that follows it.
        uint32_t entry, r_list, r_return, t_list, t_return, l_list, l_return;
        uint32_t y1, y2; // the first writes: scroll_y[1], [2] integer words; 0x7777 untouched
    };
    const Case cases[] = {
        {"0A5CBC", Zq_0A5CBC, 0x0A5CBC, 0x0A6196, 0x0A5CD6, 0x0A5F28, 0x0A5D9E, 0x0A6280, 0x0A5DB4, 0x7777,
         0x7777},
        {"0A5CD8", Zq_0A5CD8, 0x0A5CD8, 0x0A62A2, 0x0A5CF2, 0x0A5F76, 0x0A5DC4, 0x0A63AC, 0x0A5DDA, 0x7777,
         0x7777},
        {"0A5CF4", Zq_0A5CF4, 0x0A5CF4, 0x0A63CE, 0x0A5D14, 0x0A5FC4, 0x0A5DEA, 0x0A64C8, 0x0A5E00, 256,
         0x7777},
        {"0A5D16", Zq_0A5D16, 0x0A5D16, 0x0A64D2, 0x0A5D36, 0x0A6012, 0x0A5E10, 0x0A65D4, 0x0A5E26, 0,
         0x7777},
        {"0A5D38", Zq_0A5D38, 0x0A5D38, 0x0A663A, 0x0A5D72, 0x0A6060, 0x0A5E36, 0x0A670C, 0x0A5E4C, 256, 256},
        {"0A5D74", Zq_0A5D74, 0x0A5D74, 0x0A672E, 0x0A5D8E, 0x0A60AE, 0x0A5E5C, 0x0A6848, 0x0A5E72, 0x7777,
         0x7777},
    };
    for (const Case& c : cases) {
        for (uint32_t region : {1u, 0u}) {
            SCOPED_TRACE(std::string(c.name) + (region == 1 ? " region 1" : " other regions"));
            Machine m;
            colours(m);
            m.rom16(GM_ROM_REGION_WORD, region);
            const uint32_t list = region == 1 ? c.r_list : c.l_list;
            // The same two entries go to whichever list the form should use, so the checks below
            // serve both forms. A page that read the other form's list would not find them.
            m.rom_words(list, {0x0E20, 10, 20, 1, 0x0E21, 30, 40, 3, 0xFFFF});
            m.rom8(c.t_list, GM_TEXT_LIST_END);
            // A marker is needed because 0 is a real result: page 0A5D16 writes 0 to the first of
            // these words, which could not be told from an untouched zero.
            m.ram16(GM_SCROLL_Y1_INT, 0x7777);
            m.ram16(GM_SCENE_SCROLL_Y2_INT, 0x7777);
            // The build loads the colour index as a word, so the upper half must survive:
            // 0xDDDD0000 becomes 0xDDDD0003 after the last index, 3.
            m.regs.d[0] = 0xDDDD0000;
            ASSERT_EQ(m.call(c.fn, c.entry), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y1_INT, c.y1));
            EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_Y2_INT, c.y2));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), 0x0E20));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), 10));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), 20));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x11));
            EXPECT_TRUE(m.ram8_is(field_addr(R51, SPR_FLAGS), 0x84));
            EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_SPRITE), 0x0E21));
            EXPECT_TRUE(m.ram8_is(field_addr(R51, SPR_COLOUR), 0x13));
            EXPECT_TRUE(m.ram8_is(field_addr(R52, SPR_FLAGS), 0));
            EXPECT_TRUE(m.reg(A1, list + 16));
            EXPECT_TRUE(m.reg(A2, R51));
            EXPECT_TRUE(m.reg(A3, GM_SCENE_PAGE_COLOURS));
            EXPECT_TRUE(m.reg(D0, 0xDDDD0003));
            EXPECT_EQ(m.peek32(m.entry.a[7] - 4), region == 1 ? c.r_return : c.l_return);
            // Region 0 stands for the regions other than 1. These two stack slots are written by
            // the text print, so they are checked in this form only.
            if (region == 0) {
                EXPECT_EQ(m.peek32(m.entry.a[7] - 64), c.t_list);
                EXPECT_EQ(m.peek32(m.entry.a[7] - 68), c.t_return);
            }
        }
    }
}
