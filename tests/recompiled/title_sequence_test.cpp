// The title sequence: its first records, the scroll-in of playfield 2, the drop countdown, the path
// motion and the slides to the left.
#include "recompiled/scenes_title/gm_scene.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {
// Display records lie 32 bytes apart, so record 51 starts at 0x401488 + 0x20 = 0x4014A8. Bare
// addresses further down follow the same count: 0x401448 is record 48, 0x401468 is 49, 0x4014C8 is
// 52 and 0x401548 is 56.
constexpr uint32_t R50 = 0x401488, R51 = 0x4014A8;
} // namespace

TEST(TitleRecords, SetsUpRecords48To51) {
    Machine m;
    // Four different bytes, so that a record which takes the wrong entry of the colour table shows
    // up: record 49 must get the first, 0x31, and record 50 the second, 0x32.
    m.ram_bytes(GM_TITLE_COLOURS, {0x31, 0x32, 0x33, 0x34});
    m.ram8(GM_TITLE_MARKER_BITS, 0xFF);
    ASSERT_EQ(m.call(Zq_0A5380, 0x0A5380), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_TITLE_MARKER_BITS, 0));
    // Words are compared unsigned, so a negative coordinate is written in two's complement: 0xFFB0
    // is -80, left of the screen's origin.
    EXPECT_TRUE(m.ram16_is(field_addr(0x401448, SPR_X_INT), 0xFFB0));
    EXPECT_TRUE(m.ram8_is(field_addr(0x401468, SPR_COLOUR), 0x31));
    EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), 3619));
    EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x32));
    EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_DEPTH), 10));
    EXPECT_TRUE(m.ram8_is(field_addr(R51, SPR_FLAGS), 0x80));
    EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_Y_INT), 96));
    EXPECT_TRUE(m.ram8_is(field_addr(R51, TITLE_COUNTDOWN), 7));
    EXPECT_TRUE(m.reg(A2, R51));
    // 128 bytes are four records of 32, numbers 48 to 51. A write into record 52 or to another
    // variable would fail here.
    EXPECT_TRUE(m.changed_only({{GM_TITLE_MARKER_BITS, 1}, {0x401448, 128}}));
}

// The routine acts only while the fade is active and Y is not yet 0. A step then adds 1 to Y and
// loads X from the wave table. With Y at 0 or no fade, X keeps the 0x7777 put there beforehand.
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
        // The wave index counts words, not bytes: index 2 picks the third word, 0x0123. Taken as a
        // byte offset it would give 2.
        m.rom_words(GM_TITLE_WAVE, {1, 2, 0x0123, 4});
        m.ram16(GM_TITLE_WAVE_INDEX, 2);
        m.ram8(GM_FADE_ACTIVE, c.fade);
        m.ram16(GM_SCROLL_Y1_INT, c.y);
        m.ram16(GM_SCENE_SCROLL_X1_INT, 0x7777);
        ASSERT_EQ(m.call(Zq_0A5594, 0x0A5594), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y1_INT, c.y_after));
        EXPECT_TRUE(m.ram16_is(GM_SCENE_SCROLL_X1_INT, c.x_after));
        EXPECT_TRUE(m.kept({D0, D1, A2, A3}));
        // The ranges are an upper bound: they may stay unchanged, as both scroll words do in the
        // case without a fade. The 16 bytes under the entry stack pointer hold the four saved
        // longs D0, D1, A2 and A3.
        EXPECT_TRUE(
            m.changed_only({{GM_SCENE_SCROLL_X1_INT, 2}, {GM_SCROLL_Y1_INT, 2}, {m.entry.a[7] - 16, 16}}));
    }
}

// The countdown lives in record 51 and runs only in title state 1. A call takes one off; a count
// of 4 also moves the sprite on by one, and a count of 1 ends the countdown, switches record 51
// off and starts record 50 as the falling title.
TEST(TitleDrop, CountsDownThenDropsTheTitleSprite) {
    struct Case {
        const char* name;
        // region is the ROM's region word and region_long the long at 0x00033C. The long matters
        // for region 3: when it is not 0 the drop uses sprite 3605, otherwise 3602, the same as
        // region 2.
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
        m.rom16(GM_ROM_REGION_WORD, c.region);
        m.rom32(0x00033C, c.region_long);
        m.ram8(GM_TITLE_STATE, c.state);
        m.ram8(GM_TITLE_FLAGS, TITLE_FLAG_FADE_DONE | 0x01);
        m.ram_bytes(GM_TITLE_COLOURS, {0x31, 0x32, 0x33, 0x34});
        // SPR_MISC is the byte after SPR_FLAGS. It starts as 0x12 so that the word compare after
        // the drop proves both bytes were cleared, not just the flags.
        Record(m, R51).b(SPR_FLAGS, 0x80).b(SPR_MISC, 0x12).w(SPR_SPRITE, 3620).b(TITLE_COUNTDOWN, c.count);
        m.regs.a[2] = 0x12345678;
        ASSERT_EQ(m.call(Zq_0A55D0, 0x0A55D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({A2}));
        EXPECT_TRUE(m.ram8_is(field_addr(R51, TITLE_COUNTDOWN), c.count_after));
        EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_SPRITE), c.sprite51));
        // Outside state 1 the routine still saves A2, so four stack bytes change and nothing else
        // does, not even the count.
        if (c.state != 1) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 4, 4}}));
        } else if (!c.sprite50) {
            // While the count runs, record 51 gets flags 0x84: the 0x80 it started with plus 0x04.
            EXPECT_TRUE(m.ram8_is(field_addr(R51, SPR_FLAGS), 0x84));
            EXPECT_TRUE(m.changed_only({{R51, 32}, {m.entry.a[7] - 4, 4}}));
        } else {
            EXPECT_TRUE(m.ram16_is(field_addr(R51, SPR_FLAGS), 0));
            EXPECT_TRUE(m.ram8_is(GM_TITLE_STATE, 2));
            // Bit 0x01 was set beforehand and has to survive. Bit 0x08 is the one that the bounce
            // later clears when it draws a map during the fall.
            EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, 0x09));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_SPRITE), c.sprite50));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), 160));
            // 0xFFE0 is -32, so the title starts above the top edge and falls into view. The floor
            // of 208 stored below is where its first touch happens.
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), 0xFFE0));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 0x33));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, TITLE_BOUNCE_STATE), 1));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, TITLE_FLOOR), 208));
            EXPECT_TRUE(m.ram16_is(GM_TITLE_DROP_DELAY, 120));
            // The 64 bytes from record 50 cover record 51 too, since the drop writes to both.
            EXPECT_TRUE(m.changed_only(
                {{R50, 64}, {GM_TITLE_STATE, 2}, {GM_TITLE_DROP_DELAY, 2}, {m.entry.a[7] - 4, 4}}));
        }
    }
}

// The path is a table of X and Y word pairs, and the index is a byte offset that grows by 4.
// Offset 60 is the last of 16 pairs, so the step after it must go back to 0 and not to 64.
TEST(TitlePath, FollowsThePathAndWrapsAfterItsLastPair) {
    for (uint32_t i : {0u, 60u}) {
        SCOPED_TRACE(i);
        Machine m;
        m.rom_words(GM_TITLE_PATH + i, {0xFFF8, 20});
        m.ram8(GM_TITLE_FLAGS, TITLE_FLAG_FADE_DONE);
        m.ram16(GM_TITLE_PATH_INDEX, i);
        ASSERT_EQ(m.call(Zq_0A5676, 0x0A5676), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_X3_INT, 0xFFF8));
        // The sprite follows the playfield at a fixed distance: X is -8 + 64 = 56, and Y below is
        // 20 + 144 = 164.
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), 56));
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y3_INT, 20));
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), 164));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_PATH_INDEX, i == 60 ? 0 : 4));
        EXPECT_TRUE(m.reg(A2, R50));
        EXPECT_TRUE(m.kept({D0, A1}));
    }
    // A fresh machine has no fade-done flag. The routine then saves D0 and A1, 8 bytes of stack,
    // and leaves the scrolls, the record and the index alone.
    Machine off;
    ASSERT_EQ(off.call(Zq_0A5676, 0x0A5676), 0);
    EXPECT_TRUE(off.changed_only({{off.entry.a[7] - 8, 8}}));
}

// Both routines walk a range of records, skip those switched off, take a 16.16 step from X and
// switch a record off once its whole part is past the limit. The range is 4 records from 52 for
// the side sprites and 30 from 56 for the sequence sprites.
TEST(TitleSlides, RecordsSlideLeftAndStopPastTheLimit) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        // first is the first record of the range and after the address just behind it. x and
        // x_after are 16.16 values: 0x00100000 less 0x18000 is 0x000E8000, a step of 1.5 pixels.
        // In region 0 the sequence sprites move by 0x30000, which is 3 pixels.
        uint32_t entry, first, after, region, x, x_after;
        bool off;
    };
    const uint32_t r52 = 0x4014C8, r56 = 0x401548;
    // The limit is checked after the step, on the whole part. 0xFFC28000 less 0x18000 is
    // 0xFFC10000, exactly -63, and stays on; 0xFFC20000 gives 0xFFC08000, whose whole part is -64,
    // and ends. The new X is stored even when the record ends.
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
        m.rom16(GM_ROM_REGION_WORD, c.region);
        // The moving sprite sits in the last record of the range, and a live one is placed
        // directly behind it, so a loop that runs one record short or one too far is noticed.
        const uint32_t last = c.after - DISPLAY_RECORD_SIZE;
        Record(m, last).b(SPR_FLAGS, 0x84).b(SPR_MISC, 0x33).l(SPR_X, c.x);
        Record(m, c.first).l(SPR_X, 0x00500000);                    // off: not moved
        Record(m, c.after).b(SPR_FLAGS, 0x84).l(SPR_X, 0x00500000); // after the range
        m.regs.d[4] = 0xABCD0000;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(last, SPR_X), c.x_after));
        EXPECT_TRUE(m.ram16_is(field_addr(last, SPR_FLAGS), c.off ? 0 : 0x8433));
        // The loop counter is the low word of D4 and ends at -1. The upper word 0xABCD must
        // survive, which a 32-bit decrement to -1 would not allow.
        EXPECT_TRUE(m.reg(D4, 0xABCDFFFF));
        EXPECT_TRUE(m.reg(A2, c.after));
        EXPECT_TRUE(m.changed_only({{last, 10}}));
    }
}

// Not even stack bytes may change here, so the routine must return without saving a register.
TEST(SceneIdle, ReturnsOnly) {
    Machine m;
    ASSERT_EQ(m.call(Zq_09DAA4, 0x09DAA4), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({}));
}

// While the fade runs and Y is below 0, a step adds 1 to Y, takes X from the wave table and
// carries record 50 along. Once Y is 0, in that same call or a later one, the four side records
// from 52 are filled in, and flag 0x01 keeps this from happening twice.
TEST(TitleScrollIn, Playfield4WeavesInThenTheSideSpritesArePlaced) {
    struct Case {
        const char* name;
        uint8_t fade, flags;
        uint32_t y, wave, y_after, wave_after;
        bool moved, sides;
    };
    // The wave index goes round 0 to 3 while the playfield moves. In the two cases already in
    // place and in the one without a fade it is put back to 0, although nothing else of the weave
    // happens.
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
        m.ram8(GM_FADE_ACTIVE, c.fade);
        m.ram8(GM_TITLE_FLAGS, c.flags);
        m.ram16(GM_SCROLL_Y3_INT, c.y);
        m.ram16(GM_TITLE_WAVE_INDEX, c.wave);
        Record(m, R50).w(SPR_X_INT, 7).w(SPR_Y_INT, 100);
        ASSERT_EQ(m.call(Zq_0A54A4, 0x0A54A4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A2, A3}));
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y3_INT, c.y_after));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_WAVE_INDEX, c.wave_after));
        // This mirrors the table written above: entry 0 is 0xFFF0 and entry n is n + 1 for the
        // rest.
        const uint32_t wave_x = c.wave == 0 ? 0xFFF0 : c.wave + 1;
        EXPECT_TRUE(m.ram16_is(GM_SCROLL_X3_INT, c.moved ? wave_x : 0));
        // The sum has to wrap to 16 bits: 0xFFF0 + 64 is 0x10030, which the record holds as
        // 0x0030, that is 48.
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_X_INT), c.moved ? (wave_x + 64) & 0xFFFF : 7));
        // The sprite moves against the scroll: as Y of the playfield goes up by 1, the sprite's Y
        // goes down from 100 to 99.
        EXPECT_TRUE(m.ram16_is(field_addr(R50, SPR_Y_INT), c.moved ? 99 : 100));
        EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, c.sides ? c.flags | 1 : c.flags));
        // Three records past 52 is record 55, the last of the side sprites. Looking at it as well
        // as at the depth of the first one shows that the loop covered both ends.
        EXPECT_TRUE(m.ram16_is(0x4014C8 + field_addr(3 * 32, SPR_SPRITE), c.sides ? 3634 : 0));
        EXPECT_TRUE(m.ram16_is(0x4014C8 + field_addr(3 * 32, SPR_X_INT), c.sides ? 944 : 0));
        EXPECT_TRUE(m.ram16_is(field_addr(0x4014C8, SPR_DEPTH), c.sides ? 0xFFFD : 0));
        std::vector<ram_range_t> allowed = {{GM_SCROLL_X3_INT, 2},
                                            {GM_SCROLL_Y3_INT, 2},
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

// ---- The marker, the sprite list, the bounce and the animated tile map ---------------------------

namespace {

// The cell is one long, with the attribute in the upper word and the tile in the lower. Tile
// 0x0111 therefore reads back as 0x04880111.
constexpr uint32_t MARKER_CELL = 0x612728;

void demo_sounds_off(Machine& m) {
    m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
    m.ram8(GM_GAME_MODE, 0);
}

// A sound entry whose first command byte the request cannot take: the request bails on it.
void sound_request_bails(Machine& m, uint32_t code) {
    m.rom16(0x0E8340, 0x7FFF);
    m.ram32(GM_SOUND_TABLE_PTR, 0x0C0000);
    // The sound table holds one long pointer per code, so code 118 has its entry at 0x0C0000 + 472
    // = 0x0C01D8.
    m.rom32(0x0C0000 + 4 * code, 0x0C1000);
    m.rom8(0x0C1000, 5);
}

// One-cell maps: each shows its own tile, drawn with the copy's attribute bias.
void marker_maps(Machine& m) {
    m.rom16(0x0A5A18 + 2, 0x0111);
    m.rom16(0x0A5A22 + 2, 0x0222);
}

} // namespace

// Bit 0x04 chooses between the two marker maps. The stack is compared as well: the map's address
// is the first long pushed, and the long at -14 is a code address that differs between the two
// branches.
TEST(TitleMarker, DrawsTheMapOfItsBit) {
    for (uint32_t bits : {0x00u, 0x04u}) {
        SCOPED_TRACE(bits);
        Machine m;
        marker_maps(m);
        m.ram8(GM_TITLE_MARKER_BITS, bits);
        ASSERT_EQ(m.call(Zq_0A587A, 0x0A587A), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(MARKER_CELL, bits ? 0x04880222 : 0x04880111));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, bits ? 0x0A5A22 : 0x0A5A18));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 14, bits ? 0x0A5898 : 0x0A58B6));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
    }
}

// A delay that is not 0 counts down and shows nothing. At 0 the list entry fills the next sprite
// record, its second word becomes the new delay, both indexes move on and the marker changes.
// Region 1 sets the marker at an entry and clears it when the marker delay runs out; other regions
// toggle it at an entry and ignore the run-out.
TEST(TitleSequence, EntriesAppearOneByOneAndTheMarkerBlinks) {
    constexpr uint32_t R56 = 0x401548;
    struct Case {
        const char* name;
        uint32_t region, delay, marker_delay, list_index, record_index, bits;
        uint32_t sprite, entry_delay; // the list entry at list_index
        uint32_t delay_after, marker_after, bits_after, list_after, record_after;
        uint32_t cell; // the marker cell afterwards, 0: not drawn
        int shown;     // the record index written, -1: none
    };
    const Case cases[] = {
        {"counting", 0, 5, 3, 2, 3, 0x04, 0x321, 9, 4, 2, 0x04, 2, 3, 0, -1},
        {"the marker delay runs out, region 1", 1, 5, 1, 2, 3, 0x04, 0x321, 9, 4, 0, 0x00, 2, 3, 0x04880111,
         -1},
        {"the marker delay runs out, other regions", 0, 5, 1, 2, 3, 0x04, 0x321, 9, 4, 0, 0x04, 2, 3, 0, -1},
        {"an entry shown, the marker toggled", 0, 0, 0, 2, 3, 0x04, 0x321, 9, 9, 7, 0x00, 3, 4, 0x04880111,
         3},
        {"toggled on", 0, 0, 0, 2, 3, 0x00, 0x321, 9, 9, 7, 0x04, 3, 4, 0x04880222, 3},
        {"region 1 sets the marker", 1, 0, 0, 2, 3, 0x04, 0x321, 9, 9, 7, 0x04, 3, 4, 0x04880222, 3},
        {"record index 29 wraps to 0", 0, 0, 0, 2, 29, 0x00, 0x321, 9, 9, 7, 0x04, 3, 0, 0x04880222, 29},
    };
    // The 30 sequence records are used as a ring, so index 29 is followed by 0. This has to match
    // the range of 30 records from 56 that the slide routine walks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        marker_maps(m);
        m.rom16(GM_ROM_REGION_WORD, c.region);
        const uint32_t list = c.region == 1 ? 0x0A517C : 0x0A522A;
        // An entry is two words, sprite and then delay, hence 4 bytes per index. The list itself
        // depends on the region, and region 1 has its own.
        m.rom_words(list + 4 * c.list_index, {c.sprite, c.entry_delay});
        m.ram16(GM_TITLE_DELAY, c.delay);
        m.ram16(GM_TITLE_MARKER_DELAY, c.marker_delay);
        m.ram16(GM_TITLE_LIST_INDEX, c.list_index);
        m.ram16(GM_TITLE_RECORD_INDEX, c.record_index);
        m.ram8(GM_TITLE_MARKER_BITS, c.bits);
        m.ram_bytes(GM_TITLE_COLOURS, {1, 2, 3, 0x44});
        ASSERT_EQ(m.call(Zq_0A4FEE, 0x0A4FEE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_TITLE_DELAY, c.delay_after));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_MARKER_DELAY, c.marker_after));
        EXPECT_TRUE(m.ram8_is(GM_TITLE_MARKER_BITS, c.bits_after));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_LIST_INDEX, c.list_after));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_RECORD_INDEX, c.record_after));
        EXPECT_TRUE(m.ram32_is(MARKER_CELL, c.cell));
        // The 8 bytes at 0x40E8F0 hold the two delays and the two indexes, which may change in any
        // case. Stack bytes are allowed only when the marker is drawn, so a plain countdown must
        // not push anything.
        std::vector<ram_range_t> changed = {{0x40E8F0, 8}, {GM_TITLE_MARKER_BITS, 1}};
        if (c.cell) {
            changed.push_back({MARKER_CELL, 4});
            changed.push_back({m.entry.a[7] - 64, 64});
        }
        if (c.shown < 0) {
            EXPECT_TRUE(m.changed_only(changed));
            continue;
        }
        const uint32_t rec = R56 + 32 * uint32_t(c.shown);
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x84));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), c.sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 320));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), 224));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x44));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 0xFFFB));
        EXPECT_TRUE(m.reg(A2, R56));
        EXPECT_TRUE(m.reg(A3, 0x401468));
        // A4 is left on the entry's delay word, 2 bytes past its sprite word.
        EXPECT_TRUE(m.reg(A4, list + 4 * c.list_index + 2));
        EXPECT_EQ(m.regs.d[4] & 0xFFFF, 32 * uint32_t(c.shown));
        EXPECT_EQ(m.regs.d[5] & 0xFFFF, c.sprite);
        changed.push_back({rec, 20});
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// Sprite word 0 starts the fade with its sound and still fills a record and sets the delay. The
// word 0xFFFF ends the list: state 0 becomes 1, which lets the drop countdown run, and the marker
// is cleared. The list index stays on the end word, so later calls read it again and must do
// nothing in state 1.
TEST(TitleSequence, ZeroStartsTheFadeAndTheEndWordTheDrop) {
    struct Case {
        const char* name;
        uint32_t sprite, state;
        bool sound_bails;
        int result;
        uint32_t state_after, fade_after;
        bool shown;
    };
    const Case cases[] = {
        {"sprite 0: the fade and a record with sprite 0", 0, 0, false, 0, 0, 1, true},
        {"sprite 0: the fade sound's request bails", 0, 0, true, -1, 0, 0, false},
        {"the end word: the drop countdown", 0xFFFF, 0, false, 0, 1, 0, false},
        {"the end word once more: nothing", 0xFFFF, 1, false, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        marker_maps(m);
        if (c.sound_bails) {
            sound_request_bails(m, 118);
        } else {
            demo_sounds_off(m);
        }
        m.rom_words(0x0A522A, {c.sprite, 30});
        m.ram8(GM_TITLE_STATE, c.state);
        m.ram8(GM_TITLE_MARKER_BITS, 0x05);
        ASSERT_EQ(m.call(Zq_0A4FEE, 0x0A4FEE), c.result);
        // A bailed request gives -1 and stops the routine partway, so the after columns of that
        // row are not compared.
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_TITLE_STATE, c.state_after));
        EXPECT_TRUE(m.ram8_is(GM_FADE_ACTIVE, c.fade_after));
        EXPECT_TRUE(m.ram16_is(field_addr(0x401548, SPR_FLAGS), c.shown ? 0x8400 : 0));
        EXPECT_TRUE(m.ram16_is(GM_TITLE_DELAY, c.shown ? 30 : 0));
        if (c.sprite == 0xFFFF) {
            // Clearing the marker takes bit 0x04 out of 0x05 and must leave bit 0x01.
            EXPECT_TRUE(m.ram8_is(GM_TITLE_MARKER_BITS, c.state ? 0x05 : 0x01));
            EXPECT_TRUE(m.ram32_is(MARKER_CELL, c.state ? 0 : 0x04880111));
            EXPECT_TRUE(m.ram16_is(GM_TITLE_LIST_INDEX, 0));
        }
    }
}

// State 1 falls, 2 rises and 0 stands still. Y moves by the speed held before the call, then
// gravity changes the speed by 0x8000: up in a fall, down in a rise. GM_TITLE_DROP_DELAY stays 0
// here, since a running delay would hold the motion back.
TEST(TitleBounce, FallsTouchesAndRises) {
    constexpr uint32_t R50b = 0x401488;
    struct Case {
        const char* name;
        uint32_t state, count, y, speed, floor, flags, y1;
        uint32_t state_after, count_after, y_after, speed_after, floor_after, flags_after, y1_after;
        uint32_t map_cell; // the cell at 0x612114 afterwards
    };
    // At the first touch Y goes from 208 to 210 and is not set back to the floor. The speed grows
    // to 0x28000 and loses a quarter, 0xA000, which leaves 0x1E000 for the rise, and the floor
    // becomes 144. The sixth touch keeps 0x28000, stops the sprite and draws a map. A rise turns
    // into a fall when the new speed is under 0x10000: 0x17FFF becomes 0xFFFF.
    const Case cases[] = {
        {"stopped", 0, 6, 0x00500000, 0x20000, 144, 0, 0, 0, 6, 0x00500000, 0x20000, 144, 0, 0, 0},
        {"falling above the pull line", 1, 0, 0x00200000, 0x20000, 208, 0x04, 0xFFA00000, 1, 0, 0x00220000,
         0x28000, 208, 0x04, 0xFFA00000, 0},
        {"falling pulls the playfields", 1, 0, 0x00400000, 0x20000, 208, 0, 0xFFC00000, 1, 0, 0x00420000,
         0x28000, 208, 0, 0xFFBE0000, 0},
        {"falling draws the scroll-out map", 1, 0, 0x00400000, 0x20000, 208, 0x08, 0xFFA10000, 1, 0,
         0x00420000, 0x28000, 208, 0, 0xFF9F0000, 0x04880333},
        {"the first touch", 1, 0, 0x00D00000, 0x20000, 208, 0x04, 0, 2, 1, 0x00D20000, 0x1E000, 144, 0x04, 0,
         0},
        {"the fifth touch still rises", 1, 4, 0x00D00000, 0x20000, 144, 0x04, 0, 2, 5, 0x00D20000, 0x1E000,
         144, 0x04, 0, 0},
        {"the sixth touch stops it", 1, 5, 0x00D00000, 0x20000, 144, 0x04, 0, 0, 6, 0x00D20000, 0x28000, 144,
         0x04, 0, 0x04880444},
        {"rising", 2, 1, 0x00D00000, 0x30000, 144, 0x04, 0, 2, 1, 0x00CD0000, 0x28000, 144, 0x04, 0, 0},
        {"rising ends under 0x10000", 2, 1, 0x00D00000, 0x17FFF, 144, 0x04, 0, 1, 1, 0x00CE8001, 0xFFFF, 144,
         0x04, 0, 0},
        {"a speed below 0x8000 turns negative and rises on", 2, 1, 0x00D00000, 0x4000, 144, 0x04, 0, 2, 1,
         0x00CFC000, 0xFFFFC000, 144, 0x04, 0, 0},
        {"rising pulls until the playfields are in place", 2, 1, 0x00D00000, 0x30000, 144, 0, 0xFF9E0000, 2,
         1, 0x00CD0000, 0x28000, 144, 0x04, 0xFFA10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        demo_sounds_off(m);
        m.rom16(0x084FC4 + 2, 0x0333);
        m.rom16(0x0850E6 + 2, 0x0444);
        Record(m, R50b)
            .l(SPR_Y, c.y)
            .l(TITLE_SPEED, c.speed)
            .b(TITLE_BOUNCE_STATE, c.state)
            .b(TITLE_BOUNCE_COUNT, c.count)
            .w(TITLE_FLOOR, c.floor);
        m.ram8(GM_TITLE_FLAGS, c.flags);
        m.ram32(GM_SCROLL_Y1, c.y1);
        // Y3 starts one pixel ahead of Y1. Both must be pulled by the same amount, so the gap of
        // 0x10000 has to be there afterwards too.
        m.ram32(GM_SCROLL_Y3, c.y1 + 0x10000);
        ASSERT_EQ(m.call(Zq_0A56CC, 0x0A56CC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A2, R50b));
        EXPECT_TRUE(m.ram8_is(field_addr(R50b, TITLE_BOUNCE_STATE), c.state_after));
        EXPECT_TRUE(m.ram8_is(field_addr(R50b, TITLE_BOUNCE_COUNT), c.count_after));
        EXPECT_TRUE(m.ram32_is(field_addr(R50b, SPR_Y), c.y_after));
        EXPECT_TRUE(m.ram32_is(field_addr(R50b, TITLE_SPEED), c.speed_after));
        EXPECT_TRUE(m.ram16_is(field_addr(R50b, TITLE_FLOOR), c.floor_after));
        // Bit 0x04 means the playfields are back in place and ends the pulling; the rise sets it
        // as Y1 goes from -98 to -95. Bit 0x08 asks for one map and is cleared when that is drawn,
        // here as Y1 falls from -95 to -97.
        EXPECT_TRUE(m.ram8_is(GM_TITLE_FLAGS, c.flags_after));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y1, c.y1_after));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y3, c.y1_after + 0x10000));
        EXPECT_TRUE(m.ram32_is(0x612114, c.map_cell));
        std::vector<ram_range_t> changed = {{field_addr(R50b, SPR_Y), 4},
                                            {field_addr(R50b, TITLE_SPEED), 10},
                                            {GM_TITLE_FLAGS, 1},
                                            {GM_SCROLL_Y1, 12}};
        if (c.map_cell) {
            changed.push_back({0x612114, 4});
            changed.push_back({m.entry.a[7] - 64, 64});
        }
        EXPECT_TRUE(m.changed_only(changed));
        EXPECT_TRUE(m.port_writes().empty());
        // On a touch the quarter is left in D0 and the reduced speed in D1. This holds for the
        // sixth touch as well, although that one does not store the result.
        if (c.state == 1 && c.state_after != 1) {
            EXPECT_EQ(m.regs.d[0], 0x28000u / 4);
            EXPECT_EQ(m.regs.d[1], 0x28000u - 0x28000u / 4);
        }
    }
}

// While the delay is not 0 it counts down and the sprite waits. Reaching 29 requests sound 121,
// and reaching 1 stops sound 118, the one the fade started.
TEST(TitleBounce, TheDropCountdownStopsTheFadeSoundAndCuesTheDrop) {
    struct Case {
        const char* name;
        uint32_t delay;
        bool gate_open;
        int result;
        uint32_t last_sound;
    };
    // The gate is open in the counting case on purpose: a request for sound 121 at 49 would bail
    // and give -1, so the result 0 shows that none was made.
    const Case cases[] = {{"counting", 50, true, 0, 0},
                          {"at 29: the drop sound behind a closed gate", 30, false, 0, 0},
                          {"at 29: the drop sound's request bails", 30, true, -1, 0},
                          {"at 1: the fade sound stopped", 2, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        if (c.gate_open) {
            sound_request_bails(m, 121);
        } else {
            demo_sounds_off(m);
        }
        Record(m, 0x401488).b(TITLE_BOUNCE_STATE, 1).l(SPR_Y, 0x00100000).l(TITLE_SPEED, 0x20000);
        m.ram16(GM_TITLE_DROP_DELAY, c.delay);
        ASSERT_EQ(m.call(Zq_0A56CC, 0x0A56CC), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_TITLE_DROP_DELAY, c.delay - 1));
        EXPECT_TRUE(m.ram32_is(field_addr(0x401488, SPR_Y), 0x00100000)); // nothing moves while it counts
        if (c.delay == 2) {
            // The stop call leaves its traces below the entry stack pointer: the code 118 as a
            // word, and under it the long 0x0A583A.
            EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 2, 118));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 6, 0x0A583A));
        } else {
            EXPECT_TRUE(m.changed_only({{GM_TITLE_DROP_DELAY, 2}}));
        }
    }
}

// A script entry is two longs, map address and frame count. The count is stored less one because
// the current call is already its first frame: 3 becomes 2. An address of 0 marks a jump whose
// second long is a signed distance from the jump entry itself: SCRIPT + 8 - 8 leads back to
// SCRIPT.
TEST(TitleTileMap, TheScriptShowsEachMapForItsFrames) {
    constexpr uint32_t SCRIPT = 0x0C7000, MAP_A = 0x0C7800, MAP_B = 0x0C7900;
    struct Case {
        const char* name;
        uint32_t delay, ptr;
        uint32_t delay_after, ptr_after, cell;
    };
    const Case cases[] = {{"showing", 5, SCRIPT, 4, SCRIPT, 0},
                          {"the next map", 0, SCRIPT, 2, SCRIPT + 8, 0x04980AAA},
                          {"a 0 map pointer jumps", 0, SCRIPT + 8, 6, SCRIPT + 8, 0x04980BBB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_longs(SCRIPT, {MAP_A, 3, 0, 0xFFFFFFF8}); // the jump back to the first entry
        m.rom16(MAP_A + 2, 0x0AAA);
        m.rom16(MAP_B + 2, 0x0BBB);
        // For the jump case the first entry is replaced with another map and count, so the result
        // 0x0BBB with a delay of 6 can only come from following the jump and showing its target in
        // the same call.
        if (c.ptr != SCRIPT) m.rom_longs(SCRIPT, {MAP_B, 7});
        m.ram32(GM_TILE_SCRIPT_DELAY, c.delay);
        m.ram32(GM_TILE_SCRIPT_PTR, c.ptr);
        m.regs.a[4] = 0x12345678;
        // The plain entry refuses with -1 and must not touch the script state: the delay below
        // goes from 5 to 4, one step for both calls together.
        EXPECT_EQ(m.call(Zq_0A4482, 0x0A4482), -1);
        ASSERT_EQ(m.call(Zq_0A4482_body, 0x0A4482), 0);
        const uint32_t e = m.entry.a[7];
        EXPECT_EQ(m.regs.pc, 0x0A4482u);
        // The body does not unwind its stack. It ends with the PC on its own entry address and 22
        // bytes still pushed: five saved longs, 20 bytes, and below them the word 1.
        EXPECT_TRUE(m.reg(A7, e - 22));
        EXPECT_TRUE(m.ram16_is(e - 22, 1));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A4}));
        EXPECT_TRUE(m.ram32_is(GM_TILE_SCRIPT_DELAY, c.delay_after));
        EXPECT_TRUE(m.ram32_is(GM_TILE_SCRIPT_PTR, c.ptr_after));
        EXPECT_TRUE(m.ram32_is(0x616B24, c.cell));
        // A4 ends as the new script pointer when a map was shown. While the delay is still
        // counting it is not touched and keeps the marker value.
        EXPECT_TRUE(m.reg(A4, c.cell ? c.ptr_after : 0x12345678));
        std::vector<ram_range_t> changed = {{GM_TILE_SCRIPT_DELAY, 8}, {e - 22, 22}};
        if (c.cell) {
            changed.push_back({0x616B24, 4});
            changed.push_back({e - 80, 80});
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}
