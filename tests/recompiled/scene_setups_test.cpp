// Scene set-ups: the scenes built from their descriptors (the animated tile map, the title
// sequence, the sprite pages, the orbiting players), the scene's line RAM and palettes, and the
// full video set-up.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/panels_displays/gm_palette_blocks.h"
#include "recompiled/scenes_title/gm_scene.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// Places in ROM for the three tables that a test descriptor points to: the layers, the line-RAM
// program and the colours.
constexpr uint32_t LAYERS = 0x0C8000, PROGRAM = 0x0C8100, COLOURS = 0x0C8200;

// A scene descriptor of the smallest kind: no animated layer, an empty line-RAM program, one
// palette, and one tile map that is a null map (a clear of its area).
void descriptor(Machine& m, uint32_t at) {
    m.rom_longs(at, {LAYERS, PROGRAM, COLOURS, 0});
    // The word after the four longs holds the number of tile maps less one, so 0 means one map.
    m.rom16(at + 16, 0); // one tile map
    // The end word comes first, which makes the program empty. Without it the set-up bails, as
    // descriptor_bails shows.
    m.rom16(PROGRAM, 0xFFFF);
}

// A descriptor whose line-RAM program has lost its end word: the set-up bails on it.
void descriptor_bails(Machine& m, uint32_t at) {
    m.rom_longs(at, {LAYERS, PROGRAM, COLOURS, 0});
}

// What the descriptor set-up itself changes in this fixture, besides the stack.
std::vector<ram_range_t> descriptor_changes(const Machine& m) {
    // Both scroll ranges start 4 bytes in and span three longs, so a change to the first long of
    // either table would fail the check. The scene tests add their own ranges to this list.
    return {{0x612000, 0x6000},
            {GM_SCROLL_X + 4, 12},
            {GM_SCROLL_Y + 4, 12},
            {GM_SCENE_LAYER_PTR, 4},
            {GM_RASTER_PHASE, 2},
            {GM_SCENE_LAYER_TABLE, 40},
            {GM_DEFERRED_COPY_TABLE, DEFERRED_COPY_SIZE},
            {0x000000, 0x2000},
            {0x626000, 2},
            {m.entry.a[7] - 128, 128}};
}

} // namespace

// The three scenes share one pattern: they call the descriptor set-up, then write their own state.
// The layer pointer and the return address left at -4 show that the first part ran, and the
// branches below check the second.
TEST(SceneSetUps, DescriptorThenTheScenesOwnState) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, desc, setup_return;
    };
    const Case cases[] = {{"animated tile map", Zq_0A4070, 0x0A4070, 0x04B5FE, 0x0A407C},
                          {"title sequence", Zq_0A4F2C, 0x0A4F2C, 0x04B658, 0x0A4F38},
                          {"sprite pages", Zq_0A5BC4, 0x0A5BC4, 0x04B694, 0x0A5BD0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        descriptor(m, c.desc);
        // The first byte of the page sequence. The set-up takes it as the first countdown and
        // leaves the pointer on the byte after it, 0x0A614B, where the next flip reads on.
        m.rom8(0x0A614A, 37);
        // Values other than 0 are put into the title state beforehand, so that the zeros expected
        // later prove a write. The fade level 257 is 0x0101, with both bytes set, so clearing one
        // byte of it would not be enough.
        m.ram_words(GM_TITLE_RECORD_INDEX, {5, 6});
        m.ram8(GM_TITLE_STATE, 2);
        m.ram8(GM_TITLE_FLAGS, 0x0F);
        m.ram16(GM_FADE_LEVEL, 257);
        m.ram16(GM_TITLE_WAVE_INDEX, 3);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_SCENE_LAYER_PTR, LAYERS)); // the descriptor set-up ran
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.setup_return));
        std::vector<ram_range_t> changed = descriptor_changes(m);
        if (c.entry == 0x0A4070) {
            EXPECT_TRUE(m.reg(A4, 0x0A44D6));
            EXPECT_TRUE(m.ram32_is(GM_TILE_SCRIPT_PTR, 0x0A44D6));
            EXPECT_TRUE(m.ram32_is(GM_TILE_SCRIPT_DELAY, 0));
            // Eight bytes take in the delay and the script pointer, both longs.
            changed.push_back({GM_TILE_SCRIPT_DELAY, 8});
        } else if (c.entry == 0x0A4F2C) {
            EXPECT_TRUE(m.ram32_is(GM_TITLE_RECORD_INDEX, 0));
            // Signed scroll positions: 0xFF90 is -112 and 0xFFE0 is -32.
            EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y3_INT, 0xFF90));
            EXPECT_TRUE(m.ram16_is(GM_SCROLL_Y1_INT, 0xFFE0));
            EXPECT_TRUE(m.ram16_is(GM_FADE_LEVEL, 0));
            EXPECT_TRUE(m.ram16_is(GM_TITLE_WAVE_INDEX, 0));
            EXPECT_TRUE(m.ram16_is(GM_TITLE_STATE, 0));
            EXPECT_TRUE(m.ram16_is(GM_SCROLL_X2_INT, 64));
            changed.insert(changed.end(), {{GM_TITLE_RECORD_INDEX, 4},
                                           {GM_SCROLL_Y3_INT, 2},
                                           {GM_SCROLL_Y1_INT, 2},
                                           {GM_FADE_LEVEL, 2},
                                           {GM_TITLE_WAVE_INDEX, 2},
                                           {GM_TITLE_STATE, 2},
                                           {GM_SCROLL_X2_INT, 2}});
        } else {
            EXPECT_TRUE(m.ram8_is(GM_SCENE_PAGE_COUNTDOWN, 37));
            EXPECT_TRUE(m.reg(A4, 0x0A614B));
            EXPECT_TRUE(m.ram32_is(GM_SCENE_PAGE_SEQUENCE_PTR, 0x0A614B));
            // A select of 4 makes the first timed flip build the second list of the pair.
            EXPECT_TRUE(m.ram16_is(GM_SCENE_PAGE_SELECT, 4));
            EXPECT_TRUE(m.ram16_is(GM_SCROLL_X2_INT, 64));
            changed.insert(changed.end(), {{GM_SCENE_PAGE_COUNTDOWN, 1},
                                           {GM_SCENE_PAGE_SEQUENCE_PTR, 4},
                                           {GM_SCENE_PAGE_SELECT, 2},
                                           {GM_SCROLL_X2_INT, 2}});
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// A scene must hand on the -1 of the descriptor set-up instead of going on with its own state. The
// orbiting players are called through their body here, because the plain entry gives -1 even with
// a good descriptor.
TEST(SceneSetUps, TheDescriptorSetUpsBailIsTheScenes) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, desc;
    };
    const Case cases[] = {{"animated tile map", Zq_0A4070, 0x0A4070, 0x04B5FE},
                          {"title sequence", Zq_0A4F2C, 0x0A4F2C, 0x04B658},
                          {"sprite pages", Zq_0A5BC4, 0x0A5BC4, 0x04B694},
                          {"orbiting players", Zq_09D6FC_body, 0x09D6FC, 0x04B5E2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        descriptor_bails(m, c.desc);
        EXPECT_EQ(m.call(c.fn, c.entry), -1);
    }
}

TEST(SceneOrbitingPlayers, TheCentreSpriteAndAFigurePerPlayerInPlay) {
    constexpr uint32_t R48 = 0x401448, R49 = 0x401468, R50 = 0x401488;
    struct Case {
        const char* name;
        uint8_t state1, state2;
    };
    // State 2 alone counts as in play. The values 1 and 0 both leave the figure switched off.
    const Case cases[] = {{"no player in play", 1, 0}, {"player 1", 2, 1}, {"both players", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        descriptor(m, 0x04B5E2);
        m.ram_bytes(GM_PLAYER_STATE, {c.state1, c.state2});
        // The word at +110 of a player's record, with records 128 bytes apart, is the index into
        // the table of longs at 0x09DABA. Index 3 reads the long at +12 and gives player 1 the
        // list 0x0C9300; index 5 gives player 2 the list 0x0C9500.
        m.ram16(GM_PLAYER_TABLE + 110, 3);
        m.ram16(GM_PLAYER_TABLE + 128 + 110, 5);
        m.rom32(0x09DABA + 4 * 3, 0x0C9300);
        m.rom32(0x09DABA + 4 * 5, 0x0C9500);
        // Filling the three records first shows which parts get written. The flags must change in
        // all of them, while the 0x5555 halves tell the integer word of a position from its
        // fraction.
        for (uint32_t rec : {R48, R49, R50}) Record(m, rec).b(SPR_FLAGS, 0x7F).l(SPR_X, 0x55555555);
        m.regs.d[0] = 0x77770000;
        // The plain entry gives -1 in this fixture, so the work is checked through the body,
        // called next on the same machine.
        EXPECT_EQ(m.call(Zq_09D6FC, 0x09D6FC), -1);
        ASSERT_EQ(m.call(Zq_09D6FC_body, 0x09D6FC), 0);
        const uint32_t e = m.entry.a[7];
        // The body ends without returning: the pc still holds the entry address and the word 1
        // lies on the stack, 2 bytes below the entry pointer.
        EXPECT_EQ(m.regs.pc, 0x09D6FCu);
        EXPECT_TRUE(m.reg(A7, e - 2));
        EXPECT_TRUE(m.ram16_is(e - 2, 1));
        EXPECT_TRUE(m.reg(A6, R50));
        EXPECT_TRUE(m.ram8_is(field_addr(R48, SPR_FLAGS), 0x84));
        EXPECT_TRUE(m.ram16_is(field_addr(R48, SPR_SPRITE), 0x1142));
        EXPECT_TRUE(m.ram32_is(field_addr(R48, SPR_X), 0x00005555)); // the integer words only
        const bool p1 = c.state1 == 2, p2 = c.state2 == 2;
        EXPECT_TRUE(m.ram8_is(field_addr(R49, SPR_FLAGS), p1 ? 0x84 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_FLAGS), p2 ? 0x84 : 0));
        // A figure not in play keeps everything but its flags.
        EXPECT_TRUE(m.ram32_is(field_addr(R49, SPR_X), 0x55555555));
        if (p1) {
            EXPECT_TRUE(m.ram32_is(field_addr(R49, SCENE_ORBIT_LIST), 0x0C9300));
            // The centres of the two figures are 80 to either side of x 160. Their colours are 4
            // apart, 64 and 68.
            EXPECT_TRUE(m.ram16_is(field_addr(R49, SCENE_ORBIT_CENTRE_X), 80));
            EXPECT_TRUE(m.ram16_is(field_addr(R49, SCENE_ORBIT_CENTRE_Y), 128));
            EXPECT_TRUE(m.ram8_is(field_addr(R49, SPR_COLOUR), 64));
        }
        if (p2) {
            EXPECT_TRUE(m.ram32_is(field_addr(R50, SCENE_ORBIT_LIST), 0x0C9500));
            EXPECT_TRUE(m.ram16_is(field_addr(R50, SCENE_ORBIT_CENTRE_X), 240));
            EXPECT_TRUE(m.ram8_is(field_addr(R50, SPR_COLOUR), 68));
        }
        // The low word of D0 keeps the last index read: 5 if player 2 is in play, otherwise 3 for
        // player 1, otherwise the 0 it started with. The upper half is kept, so the index is
        // loaded as a word.
        EXPECT_EQ(m.regs.d[0], p2 ? 0x77770005u : p1 ? 0x77770003u : 0x77770000u);
        std::vector<ram_range_t> changed = descriptor_changes(m);
        changed.push_back({R48, 20});
        changed.push_back({R49, 1});
        changed.push_back({R50, 1});
        // A figure in play may change 64 bytes, which reaches past the 32-byte spacing of the
        // records. For player 1 this range also covers record 50, whose flags are checked on their
        // own above.
        if (p1) changed.push_back({R49, 64});
        if (p2) changed.push_back({R50, 64});
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// Runs the body twice: once with an empty palette list, where the call gets as far as its final
// word 1, and once with a palette to load, where it stops deeper in the stack.
TEST(SceneLineRamAndPalettes, SectionsResetBlocksFreedAndPalettesLoaded) {
    struct Case {
        const char* name;
        uint32_t flip;
        bool transfer;
    };
    const Case cases[] = {{"the list end", 0, false}, {"a flipped screen, a transfer", 0xFFFF, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_SCREEN_FLIP, c.flip);
        // The position word for an unflipped screen is at 0x0064D4. The word before it is filled
        // for the flipped case, whose flip value 0xFFFF is -1 as a signed word.
        m.rom_words(0x0064D4 - 2, {0x0010, 0x0020});
        if (c.transfer) {
            // A list of one palette, number 6, and the end word. In the other case the end word
            // comes first and nothing is loaded.
            m.rom_words(0x09DDB2, {6, 0xFFFF});
        } else {
            m.rom16(0x09DDB2, 0xFFFF);
        }
        // Block 64 starts as taken. With no palette to load it must end up free; with one it is
        // freed and at once given to palette 6, which the entry at GM_PALBLOCK_OF + 6 then
        // records.
        m.ram8(GM_PALBLOCK_USE + 64, 1);
        m.ram8(GM_SCREEN_RESET_FLAG, 1);
        EXPECT_EQ(m.call(Zq_09DBDE, 0x09DBDE), -1);
        ASSERT_EQ(m.call(Zq_09DBDE_body, 0x09DBDE), 0);
        const uint32_t e = m.entry.a[7];
        EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
        EXPECT_TRUE(m.ram32_is(e - 4, 0x09DDB2));
        EXPECT_TRUE(m.ram16_is(e - 10, 1));
        EXPECT_TRUE(m.ram32_is(e - 14, 0x09DBFC));
        // With a transfer the stack stays 46 bytes below the return address at -14, because the
        // call stops inside the loader. Without one the loader has returned and the word 1 at -10
        // is on top.
        EXPECT_TRUE(m.reg(A7, c.transfer ? e - 14 - 46 : e - 10));
        EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_USE + 64, c.transfer ? 1 : 0)); // freed, then taken again
        if (c.transfer) {
            EXPECT_TRUE(m.ram8_is(GM_PALBLOCK_OF + 6, 64));
        }
        // The low word of D1 is 128 times the palette number, 128 * 6 = 768, or the end word when
        // the list is empty.
        EXPECT_EQ(m.regs.d[1] & 0xFFFF, c.transfer ? 128u * 6 : 0xFFFFu);
        if (c.transfer) continue;
        // The loader gave A0 and A1 back as the section reset left them, 224 words past each area.
        const uint32_t s1 = m.regs.a[0] - 448, s2 = m.regs.a[1] - 448;
        EXPECT_TRUE(m.ram16_is(s1, 0xFFFF));
        EXPECT_TRUE(m.ram16_is(s1 + 446, 0xFFFF));
        EXPECT_TRUE(m.ram16_is(s1 + 448, 0));
        EXPECT_TRUE(m.ram16_is(s1 - 2, 0));
        EXPECT_NE(s1, s2);
    }
}

TEST(SceneVideoSetUp, EveryStepThenThePaletteCopyWithItsWord) {
    Machine m;
    m.rom16(0x0EE37A, 0xFFFF); // an empty line-RAM program
    // The 7 names the block, and word 7 of the table at 0x0EE170, 14 bytes in, supplies the other
    // part of its value. 0x4000 | 0x1237 is 0x5237, and the final check masks off the low four
    // bits, leaving 0x5230.
    m.rom_words(0x0EE298 + 28, {7, 0x1237});
    m.rom16(0x0EE170 + 14, 0x4000);
    m.ram8(GM_SCREEN_RESET_FLAG, 1);
    // Marks the first and last long of two areas, 0x630000 to 0x63FFFF and 0x616000 to 0x617FFF. A
    // clear that started late or stopped early would leave one of the marks.
    m.ram32(0x630000, 0x11111111);
    m.ram32(0x63FFFC, 0x22222222);
    m.ram32(0x616000, 0x33333333);
    m.ram32(0x617FFC, 0x44444444);
    EXPECT_EQ(m.call(Zq_0A4004, 0x0A4004), -1);
    ASSERT_EQ(m.call(Zq_0A4004_body, 0x0A4004), 0);
    const uint32_t e = m.entry.a[7];
    // As with the other bodies, the pc is not moved. The stack holds two nested return addresses
    // and below them the word 1, 10 bytes in all.
    EXPECT_EQ(m.regs.pc, 0x0A4004u);
    EXPECT_TRUE(m.ram32_is(e - 4, 0x0A400A));
    EXPECT_TRUE(m.ram32_is(e - 8, 0x006536));
    EXPECT_TRUE(m.reg(A7, e - 10));
    EXPECT_TRUE(m.ram16_is(e - 10, 1));
    EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
    EXPECT_TRUE(m.ram32_is(0x630000, 0));
    EXPECT_TRUE(m.ram32_is(0x63FFFC, 0));
    EXPECT_TRUE(m.ram32_is(0x616000, 0));
    EXPECT_TRUE(m.ram32_is(0x617FFC, 0));
    EXPECT_EQ(m.peek16(GM_LINE_RAM + 512 * 7 + 500) & 0xFFF0, 0x5230u); // G | H of block 7
}
