// The title sequence: its first records, the scroll-in of playfield 2, the drop countdown, the path
// motion and the slides to the left.
#include "recompiled/gm_scene.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {
constexpr uint32_t R50 = 0x401488, R51 = 0x4014A8;
} // namespace

TEST(TitleRecords, SetsUpRecords48To51) {
    Machine m;
    m.ram_bytes(GM_TITLE_COLOURS, {0x31, 0x32, 0x33, 0x34});
    m.ram8(GM_TITLE_MARKER_BITS, 0xFF);
    ASSERT_EQ(m.call(Zq_0A5380, 0x0A5380), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_TITLE_MARKER_BITS, 0));
    EXPECT_TRUE(m.ram16_is(0x401448 + SPR_X_INT, 0xFFB0));
    EXPECT_TRUE(m.ram8_is(0x401468 + SPR_COLOUR, 0x31));
    EXPECT_TRUE(m.ram16_is(R50 + SPR_SPRITE, 3619));
    EXPECT_TRUE(m.ram8_is(R50 + SPR_COLOUR, 0x32));
    EXPECT_TRUE(m.ram16_is(R50 + SPR_DEPTH, 10));
    EXPECT_TRUE(m.ram8_is(R51 + SPR_FLAGS, 0x80));
    EXPECT_TRUE(m.ram16_is(R51 + SPR_Y_INT, 96));
    EXPECT_TRUE(m.ram8_is(R51 + TITLE_COUNTDOWN, 7));
    EXPECT_TRUE(m.reg(A2, R51));
    EXPECT_TRUE(m.changed_only({{GM_TITLE_MARKER_BITS, 1}, {0x401448, 128}}));
}

TEST(TitleScrollIn, Playfield2StepsInWhileTheFadeRuns) {
    struct Case {
        const char* name;
        uint8_t fade;
        uint32_t y, y_after, x_after;
    };
    const Case cases[] = {{"fading, above", 1, 0xFFE0, 0xFFE1, 0x0123},
                          {"fading, in place", 1, 0, 0, 0x7777},
                          {"not fading", 0, 0xFFE0, 0xFFE0, 0x7777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(GM_TITLE_WAVE, {1, 2, 0x0123, 4});
        m.ram16(GM_TITLE_WAVE_INDEX, 2);
        m.ram8(GM_TITLE_FADE_ACTIVE, c.fade);
        m.ram16(GM_SCENE_SCROLL_Y1_INT, c.y);
        m.ram16(GM_SCENE_SCROLL_X1_INT, 0x7777);
        ASSERT_EQ(m.call(Zq_0A5594, 0x0A5594), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_Y1_INT, c.y_after));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_X1_INT, c.x_after));
        EXPECT_TRUE(m.kept({D0, D1, A2, A3}));
        EXPECT_TRUE(m.changed_only(
            {{GM_SCENE_SCROLL_X1_INT, 2}, {GM_SCENE_SCROLL_Y1_INT, 2}, {m.entry.a[7] - 16, 16}}));
    }
}

TEST(TitleDrop, CountsDownThenDropsTheTitleSprite) {
    struct Case {
        const char* name;
        uint32_t state, count, region, region_long;
        uint32_t sprite51, count_after, sprite50; // sprite50 0: no drop
    };
    const Case cases[] = {
        {"counting", 1, 6, 0, 0, 3620, 5, 0},
        {"at 4 the sprite changes", 1, 4, 0, 0, 3621, 3, 0},
        {"at 1: drop, region 0", 1, 1, 0, 0, 3620, 0, 3599},
        {"at 1: drop, region 2", 1, 1, 2, 0, 3620, 0, 3602},
        {"at 1: drop, region 3 with its long", 1, 1, 3, 5, 3620, 0, 3605},
        {"at 1: drop, region 3 without", 1, 1, 3, 0, 3620, 0, 3602},
        {"not ended yet", 0, 1, 0, 0, 3620, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(GM_SCENE_REGION_WORD, c.region);
        m.rom32(0x00033C, c.region_long);
        m.ram8(GM_TITLE_STATE, c.state);
        m.ram8(GM_TITLE_FLAGS, TITLE_FLAG_FADE_DONE | 0x01);
        m.ram_bytes(GM_TITLE_COLOURS, {0x31, 0x32, 0x33, 0x34});
        Record(m, R51).b(SPR_FLAGS, 0x80).b(SPR_MISC, 0x12).w(SPR_SPRITE, 3620).b(TITLE_COUNTDOWN, c.count);
        m.regs.a[2] = 0x12345678;
        ASSERT_EQ(m.call(Zq_0A55D0, 0x0A55D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({A2}));
        EXPECT_TRUE(m.ram8_is(R51 + TITLE_COUNTDOWN, c.count_after));
        EXPECT_TRUE(m.ram16_is(R51 + SPR_SPRITE, c.sprite51));
        if (c.state != 1) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 4, 4}}));
        } else if (!c.sprite50) {
            EXPECT_TRUE(m.ram8_is(R51 + SPR_FLAGS, 0x84));
            EXPECT_TRUE(m.changed_only({{R51, 32}, {m.entry.a[7] - 4, 4}}));
        } else {
            EXPECT_TRUE(m.ram16_is(R51 + SPR_FLAGS, 0));
            EXPECT_TRUE(m.ram8_is(GM_TITLE_STATE, 2));
            EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, 0x09));
            EXPECT_TRUE(m.ram16_is(R50 + SPR_SPRITE, c.sprite50));
            EXPECT_TRUE(m.ram16_is(R50 + SPR_X_INT, 160));
            EXPECT_TRUE(m.ram16_is(R50 + SPR_Y_INT, 0xFFE0));
            EXPECT_TRUE(m.ram8_is(R50 + SPR_COLOUR, 0x33));
            EXPECT_TRUE(m.ram8_is(R50 + TITLE_BOUNCE_STATE, 1));
            EXPECT_TRUE(m.ram16_is(R50 + TITLE_FLOOR, 208));
            EXPECT_TRUE(m.ram16_is(GM_TITLE_DROP_DELAY, 120));
            EXPECT_TRUE(m.changed_only(
                {{R50, 64}, {GM_TITLE_STATE, 2}, {GM_TITLE_DROP_DELAY, 2}, {m.entry.a[7] - 4, 4}}));
        }
    }
}

TEST(TitlePath, FollowsThePathAndWrapsAfterItsLastPair) {
    for (uint32_t i : {0u, 60u}) {
        SCOPED_TRACE(i);
        Machine m;
        m.rom_words(GM_TITLE_PATH + i, {0xFFF8, 20});
        m.ram8(GM_TITLE_FLAGS, TITLE_FLAG_FADE_DONE);
        m.ram16(GM_TITLE_PATH_INDEX, i);
        ASSERT_EQ(m.call(Zq_0A5676, 0x0A5676), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_X3_INT, 0xFFF8));
        EXPECT_TRUE(m.ram16_is(R50 + SPR_X_INT, 56));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_Y3_INT, 20));
        EXPECT_TRUE(m.ram16_is(R50 + SPR_Y_INT, 164));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_PATH_INDEX, i == 60 ? 0 : 4));
        EXPECT_TRUE(m.reg(A2, R50));
        EXPECT_TRUE(m.kept({D0, A1}));
    }
    Machine off;
    ASSERT_EQ(off.call(Zq_0A5676, 0x0A5676), 0);
    EXPECT_TRUE(off.changed_only({{off.entry.a[7] - 8, 8}}));
}

TEST(TitleSlides, RecordsSlideLeftAndStopPastTheLimit) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, first, after, region, x, x_after;
        bool off;
    };
    const uint32_t r52 = 0x4014C8, r56 = 0x401548;
    const Case cases[] = {
        {"side sprite moves", Zq_0A5116, 0x0A5116, r52, 0x401548, 0, 0x00100000, 0x000E8000, false},
        {"side sprite to -63 stays", Zq_0A5116, 0x0A5116, r52, 0x401548, 0, 0xFFC28000, 0xFFC10000, false},
        {"side sprite past -63 ends", Zq_0A5116, 0x0A5116, r52, 0x401548, 0, 0xFFC20000, 0xFFC08000, true},
        {"sequence sprite, region 0", Zq_0A5140, 0x0A5140, r56, 0x401908, 0, 0x00100000, 0x000D0000, false},
        {"sequence sprite, region 1", Zq_0A5140, 0x0A5140, r56, 0x401908, 1, 0x00100000, 0x000E8000, false},
        {"sequence sprite past -19 ends", Zq_0A5140, 0x0A5140, r56, 0x401908, 0, 0xFFEF0000, 0xFFEC0000,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(GM_SCENE_REGION_WORD, c.region);
        const uint32_t last = c.after - DISPLAY_RECORD_SIZE;
        Record(m, last).b(SPR_FLAGS, 0x84).b(SPR_MISC, 0x33).l(SPR_X, c.x);
        Record(m, c.first).l(SPR_X, 0x00500000);                    // off: not moved
        Record(m, c.after).b(SPR_FLAGS, 0x84).l(SPR_X, 0x00500000); // after the range
        m.regs.d[4] = 0xABCD0000;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(last + SPR_X, c.x_after));
        EXPECT_TRUE(m.ram16_is(last + SPR_FLAGS, c.off ? 0 : 0x8433));
        EXPECT_TRUE(m.reg(D4, 0xABCDFFFF));
        EXPECT_TRUE(m.reg(A2, c.after));
        EXPECT_TRUE(m.changed_only({{last, 10}}));
    }
}

TEST(SceneIdle, ReturnsOnly) {
    Machine m;
    ASSERT_EQ(m.call(Zq_09DAA4, 0x09DAA4), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({}));
}

TEST(TitleScrollIn, Playfield4WeavesInThenTheSideSpritesArePlaced) {
    struct Case {
        const char* name;
        uint8_t fade, flags;
        uint32_t y, wave, y_after, wave_after;
        bool moved, sides;
    };
    const Case cases[] = {
        {"weaving", 1, 0, 0xFFF0, 1, 0xFFF1, 2, true, false},
        {"the wave index wraps after 3", 1, 0, 0xFFF0, 3, 0xFFF1, 0, true, false},
        {"the last step places the sides", 1, 0, 0xFFFF, 0, 0, 1, true, true},
        {"in place, sides once", 1, 0, 0, 2, 0, 0, false, true},
        {"in place, sides already placed", 1, 1, 0, 2, 0, 0, false, false},
        {"not fading", 0, 0, 0xFFF0, 2, 0xFFF0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_words(GM_TITLE_WAVE, {0xFFF0, 2, 3, 4});
        m.ram8(GM_TITLE_FADE_ACTIVE, c.fade);
        m.ram8(GM_TITLE_FLAGS, c.flags);
        m.ram16(GM_SCENE_SCROLL_Y3_INT, c.y);
        m.ram16(GM_TITLE_WAVE_INDEX, c.wave);
        Record(m, R50).w(SPR_X_INT, 7).w(SPR_Y_INT, 100);
        ASSERT_EQ(m.call(Zq_0A54A4, 0x0A54A4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A2, A3}));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_Y3_INT, c.y_after));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_WAVE_INDEX, c.wave_after));
        const uint32_t wave_x = c.wave == 0 ? 0xFFF0 : c.wave + 1;
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_X3_INT, c.moved ? wave_x : 0));
        EXPECT_TRUE(m.ram16_is(R50 + SPR_X_INT, c.moved ? (wave_x + 64) & 0xFFFF : 7));
        EXPECT_TRUE(m.ram16_is(R50 + SPR_Y_INT, c.moved ? 99 : 100));
        EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, c.sides ? c.flags | 1 : c.flags));
        EXPECT_TRUE(m.ram16_is(0x4014C8 + 3 * 32 + SPR_SPRITE, c.sides ? 3634 : 0));
        EXPECT_TRUE(m.ram16_is(0x4014C8 + 3 * 32 + SPR_X_INT, c.sides ? 944 : 0));
        EXPECT_TRUE(m.ram16_is(0x4014C8 + SPR_DEPTH, c.sides ? 0xFFFD : 0));
        std::vector<ram_range_t> allowed = {{GM_SCENE_SCROLL_X3_INT, 2},
                                            {GM_SCENE_SCROLL_Y3_INT, 2},
                                            {GM_TITLE_WAVE_INDEX, 2},
                                            {R50, 32},
                                            {m.entry.a[7] - 16, 16}};
        if (c.sides) {
            allowed.push_back({0x4014C8, 128});
            allowed.push_back({GM_TITLE_FLAGS, 1});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}
