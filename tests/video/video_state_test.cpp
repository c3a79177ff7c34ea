// Line-RAM replay, initial line state, sprite walk, band split and thread count, as tables.
#include "tests/video/video_fixture.h"
#include "video/vexa_video_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

line_state_t replay(const VideoFixture& f, int upto, int flip = 0) {
    line_state_t s;
    vexav_line_init(f.vctrl.data(), &s);
    vexav_line_apply(f.line.data(), flip, 0, &s);
    for (int l = 1; l <= upto; ++l) {
        if (l >= 2)
            for (pf_line_t& p : s.pf) p.y += p.ystep;
        vexav_line_apply(f.line.data(), flip, l, &s);
    }
    return s;
}

// `build` writes the program into a fresh fixture, `line` is the last line replayed, and `field`
// packs the values under test into one int, so that a single comparison with `want` covers them.
struct LineCase {
    const char* name;
    std::function<void(VideoFixture&)> build;
    int line;
    int flip;
    std::function<int(const line_state_t&)> field;
    int want;
};

TEST(VideoLineState, Table) {
    // Clip words hold left in the low byte and right in the high byte: 0x3412 gives left 0x12 and
    // right 0x34. In zoom words the high byte is taken off 0x100 for xzoom, so 0x4080 gives 0x100
    // - 0x40 = 0xC0, and a low byte of 0x80 stands for a ystep of 0x100.
    const LineCase cases[] = {
        {"enable bit 1 reads table D + 0x200", [](VideoFixture& f) { f.line_set(LT_CLIP, 1, 0, 0x3412); }, 0,
         0, [](const line_state_t& s) { return s.clip[1].left << 16 | s.clip[1].right; }, 0x12 << 16 | 0x34},
        {"enable bit 5 reads table D + 0xA00 instead",
         [](VideoFixture& f) {
             f.line_set(LT_CLIP, 1, 0, 0x3412);
             // 0x5A00 is the clip table base 0x5000 plus 0xA00, and the enable word 0x0020 written
             // next has bit 5 alone set. The word at 0x5200 is still there, so a wrong table
             // choice would show as 0x12 and 0x34.
             VideoFixture::put16(f.line, 0x5A00, 0x7856);
             VideoFixture::put16(f.line, 0x0200, 0x0020);
         },
         0, 0, [](const line_state_t& s) { return s.clip[1].left << 16 | s.clip[1].right; },
         0x56 << 16 | 0x78},
        {"enable bits 1 and 5 together read D + 0xA00",
         [](VideoFixture& f) {
             f.line_set(LT_CLIP, 1, 0, 0x3412);
             f.line_set(LT_CLIP, 1, 0, 0x7856, true);
         },
         0, 0, [](const line_state_t& s) { return s.clip[1].left << 16 | s.clip[1].right; },
         0x56 << 16 | 0x78},
        {"without an enable bit the data word is ignored",
         [](VideoFixture& f) { VideoFixture::put16(f.line, 0x5200, 0x3412); }, 0, 0,
         [](const line_state_t& s) { return s.clip[1].left << 16 | s.clip[1].right; }, 0},
        {"zoom 0x0080 in table 0x8000: playfield 0 xzoom 0x100",
         [](VideoFixture& f) { f.line_set(LT_ZOOM, 0, 0, 0x0080); }, 0, 0,
         [](const line_state_t& s) { return s.pf[0].xzoom; }, 0x100},
        {"zoom 0x0080 in table 0x8000: playfield 0 ystep 0x100",
         [](VideoFixture& f) { f.line_set(LT_ZOOM, 0, 0, 0x0080); }, 0, 0,
         [](const line_state_t& s) { return s.pf[0].ystep; }, 0x100},
        {"zoom 0x4080 in table 0x8200: playfield 1 xzoom 0xC0",
         [](VideoFixture& f) { f.line_set(LT_ZOOM, 1, 0, 0x4080); }, 0, 0,
         [](const line_state_t& s) { return s.pf[1].xzoom; }, 0xC0},
        {"zoom in table 0x8200 sets playfield 3's ystep",
         [](VideoFixture& f) { f.line_set(LT_ZOOM, 1, 0, 0x4080); }, 0, 0,
         [](const line_state_t& s) { return s.pf[3].ystep << 16 | s.pf[1].ystep; }, 0x100 << 16},
        {"alpha word 0x0000 gives levels of 8", [](VideoFixture& f) { f.line_set(LT_MISC, 1, 0, 0x0000); }, 0,
         0,
         [](const line_state_t& s) {
             // One hex digit per level, with alpha[0] on top. The three alpha cases fit 15 minus
             // the nibble, capped at 8: 0x0 gives 8, 0xC gives 3 and 0xF gives 0.
             return s.alpha[0] << 12 | s.alpha[1] << 8 | s.alpha[2] << 4 | s.alpha[3];
         },
         0x8888},
        {"alpha word 0xFFFF gives levels of 0", [](VideoFixture& f) { f.line_set(LT_MISC, 1, 0, 0xFFFF); }, 0,
         0,
         [](const line_state_t& s) {
             return s.alpha[0] << 12 | s.alpha[1] << 8 | s.alpha[2] << 4 | s.alpha[3];
         },
         0},
        {"alpha nibble 0xC gives 3", [](VideoFixture& f) { f.line_set(LT_MISC, 1, 0, 0xC0C0); }, 0, 0,
         [](const line_state_t& s) {
             return s.alpha[0] << 12 | s.alpha[1] << 8 | s.alpha[2] << 4 | s.alpha[3];
         },
         0x8383},
        {"a scroll written on line 40 holds on line 200",
         [](VideoFixture& f) { f.line_set(LT_ROWSCROLL, 2, 40, 0x0040); }, 200, 0,
         [](const line_state_t& s) { return s.pf[2].rowscroll; }, 0x100},
        {"row scroll word: shifted by 2, low byte inverted, less 0xFF",
         [](VideoFixture& f) { f.line_set(LT_ROWSCROLL, 0, 0, 0x0001); }, 0, 0,
         [](const line_state_t& s) { return s.pf[0].rowscroll; }, (4 ^ 0xFF) - 0xFF},
        {"with screen flip line L takes the words of index 255 - L",
         [](VideoFixture& f) {
             f.line_set(LT_MISC, 3, 100, 0x0111);
             f.line_set(LT_MISC, 3, 155, 0x0222);
         },
         100, 1, [](const line_state_t& s) { return s.bg_colour; }, 0x0222},
        {"without screen flip the same program gives index 100's word",
         [](VideoFixture& f) {
             f.line_set(LT_MISC, 3, 100, 0x0111);
             f.line_set(LT_MISC, 3, 155, 0x0222);
         },
         100, 0, [](const line_state_t& s) { return s.bg_colour; }, 0x0111},
        {"table 0x4600: playfield 3 yoffset and bit 8 of planes 2 and 3",
         [](VideoFixture& f) { f.line_set(LT_CLIP_HIGH, 3, 0, 0x9123); }, 0, 0,
         [](const line_state_t& s) {
             // In 0x9123 the low part 0x123 is the yoffset. The top digit 9 has bits 12 and 15
             // set, which become bit 8 of plane 2's left and of plane 3's right; the latter is
             // shifted down to 1 here.
             return s.pf[3].yoffset << 16 | s.clip[2].left << 12 | s.clip[2].right << 8 |
                    s.clip[3].left << 4 | (s.clip[3].right >> 8);
         },
         0x123 << 16 | 0x100 << 12 | 0 << 8 | 0 << 4 | 1},
        {"clip low bits keep bit 8",
         [](VideoFixture& f) {
             f.line_set(LT_CLIP_HIGH, 2, 0, 0x3000);
             f.line_set(LT_CLIP, 0, 1, 0x2010);
         },
         1, 0, [](const line_state_t& s) { return s.clip[0].left << 16 | s.clip[0].right; },
         0x110 << 16 | 0x120},
        {"table 0x6000: pivot source, pivot alpha select, sprite group modes",
         [](VideoFixture& f) { f.line_set(LT_MISC, 0, 0, 0x82E4); }, 0, 0,
         [](const line_state_t& s) {
             // The low byte 0xE4 is binary 11 10 01 00, two bits per sprite group starting from
             // the bottom. Layers 4 to 7 therefore carry 0, 1, 2 and 3 in the top two bits of
             // `ctl`.
             return s.pivot_source << 20 | s.layer[8].alpha_sel << 16 | (s.layer[4].ctl >> 14) << 12 |
                    (s.layer[5].ctl >> 14) << 8 | (s.layer[6].ctl >> 14) << 4 | (s.layer[7].ctl >> 14);
         },
         1 << 20 | 1 << 16 | 0 << 12 | 1 << 8 | 2 << 4 | 3},
        {"tables 0x7400 and 0x7600 build the sprite group control words",
         [](VideoFixture& f) {
             // A control word is put together from three tables. Mode 3 gives layer 4 the bits
             // 0xC000, 0x234 from table 0x7400 moves up four bits to 0x2340, and table 0x7600
             // supplies one low digit per group, 1 for layer 4 and 4 for layer 7. That makes
             // 0xC000 | 0x2340 | 1 = 0xE341 and 0x2340 | 4 = 0x2344.
             f.line_set(LT_MISC, 0, 0, 0x0003);
             f.line_set(LT_SPRITE_CTL, 2, 0, 0x5234);
             f.line_set(LT_SPRITE_CTL, 3, 0, 0x4321);
         },
         0, 0, [](const line_state_t& s) { return s.layer[4].ctl << 16 | s.layer[7].ctl; },
         0xE341 << 16 | 0x2344},
        {"sprite group alpha selects from bits 12-15 of table 0x7400",
         [](VideoFixture& f) { f.line_set(LT_SPRITE_CTL, 2, 0, 0x5000); }, 0, 0,
         [](const line_state_t& s) {
             // 0x5000 has bits 12 and 14 set, which select for layers 4 and 6.
             return s.layer[4].alpha_sel << 12 | s.layer[5].alpha_sel << 8 | s.layer[6].alpha_sel << 4 |
                    s.layer[7].alpha_sel;
         },
         0x1010},
        {"mosaic table: flags and size", [](VideoFixture& f) { f.line_set(LT_MISC, 2, 0, 0x02C5); }, 0, 0,
         [](const line_state_t& s) {
             // The low digit 5 of 0x02C5 flags layers 0 and 2, and the digit 0xC fits a size of 16
             // - 12 = 4. The initial size of 16 agrees with a digit of 0.
             return s.layer[0].mosaic << 24 | s.layer[1].mosaic << 20 | s.layer[2].mosaic << 16 |
                    s.layer[4].mosaic << 12 | s.layer[8].mosaic << 8 | s.mosaic_size;
         },
         1 << 24 | 0 << 20 | 1 << 16 | 0 << 12 | 1 << 8 | 4},
        {"palette addend is the word times 16", [](VideoFixture& f) { f.line_set(LT_PALADD, 3, 0, 0x0123); },
         0, 0, [](const line_state_t& s) { return s.pf[3].paladd; }, 0x1230},
        {"y advances by ystep from line 2 on, not between lines 0 and 1",
         [](VideoFixture& f) { f.line_set(LT_ZOOM, 0, 0, 0x0080); }, 10, 0,
         [](const line_state_t& s) { return s.pf[0].y; }, 0x80 * 2 + 9 * 0x100},
    };
    for (const LineCase& c : cases) {
        // A new fixture per case keeps words written by one program from leaking into the next.
        VideoFixture f;
        c.build(f);
        line_state_t s = replay(f, c.line, c.flip);
        EXPECT_EQ(c.field(s), c.want)
            << c.name << ": got 0x" << std::hex << c.field(s) << ", want 0x" << c.want;
    }
}

// Runs the initialiser without applying a line, so the values checked come from the registers
// alone. X words start at 0x00 and y words at 0x08, two bytes per playfield.
TEST(VideoLineState, InitialStateFromControlRegisters) {
    VideoFixture f;
    f.vctrl_word(0x00, 0x0000);
    f.vctrl_word(0x02, 0xF6FF); // 0xF6FF + 0x900 wraps to 0xFFFF: -1
    f.vctrl_word(0x08, 0x0010);
    f.vctrl_word(0x0E, 0x7FC0); // 0x7FC0 + 0x80 wraps to -0x8000 + 0x40
    line_state_t s;
    vexav_line_init(f.vctrl.data(), &s);
    // The bias added to the x word drops by 0x100 per playfield: 0xA00, 0x900, 0x800. For
    // playfield 0 the sum 0xA00 * 4 = 0x2800 becomes 0x28FC after the XOR, and less 0x2E00 that is
    // -0x504.
    EXPECT_EQ(s.pf[0].x, ((0xA00 * 4) ^ 0xFC) - 0x2E00);
    EXPECT_EQ(s.pf[1].x, ((-1 * 4) ^ 0xFC) - 0x2E00);
    EXPECT_EQ(s.pf[2].x, ((0x800 * 4) ^ 0xFC) - 0x2E00);
    EXPECT_EQ(s.pf[0].y, 0x90 * 2);
    EXPECT_EQ(s.pf[3].y, (-0x8000 + 0x40) * 2);
    // Half of the 0x100 that a zoom word of 0x0080 produces, so the state before a zoom write
    // differs from the one after it.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(s.pf[p].xzoom, 0x80) << p;
    EXPECT_EQ(s.mosaic_size, 16);
    for (int i = 0; i < VEXAV_LAYERS; ++i)
        EXPECT_EQ(s.layer[i].ctl, 0) << "layer " << i << " starts disabled";
    // The starting level 0 is not what an alpha word of 0x0000 gives, which is 8.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s.alpha[k], 0);
}

// `count` is checked in full, while `first` may list fewer sprites than that, or none when the
// count alone matters.
struct WalkCase {
    const char* name;
    std::function<void(VideoFixture&)> build;
    int count;                             // listed sprites
    std::vector<std::array<int, 3>> first; // x, y (pixels), tile of the first listed ones
};

TEST(VideoSpriteWalk, Table) {
    const WalkCase cases[] = {
        {"entry 0 jumping to itself ends the walk at once",
         [](VideoFixture& f) {
             // The entry has a tile and a visible position, yet the count is 0: the jump to itself
             // has to be noticed before the entry is listed.
             f.sprite(0, {1, 0, 100, 100, 0, 0, 0x8000, 0});
         },
         0,
         {}},
        {"a chain of jumps that never ends stops after 1,024 entries",
         [](VideoFixture& f) {
             // Entries 0 and 1 jump to each other. The third expected sprite is tile 1 again,
             // which shows that the walk really went back instead of running on to entry 2.
             f.sprite(0, {1, 0, 100, 100, 0, 0, 0x8001, 0});
             f.sprite(1, {2, 0, 120, 100, 0, 0, 0x8000, 0});
         },
         1024,
         {{100, 100, 1}, {120, 100, 2}, {100, 100, 1}}},
        {"the walk ends after entry 1,023 without a jump",
         [](VideoFixture& f) {
             for (int i = 0; i < 1024; ++i) f.sprite_at(i, 1, 100, 100, 0);
         },
         1024,
         {}},
        {"a jump goes to w6 & 0x3FF",
         [](VideoFixture& f) {
             // 0x7C05 & 0x3FF is 5, so the extra bits of w6 must be masked off. The jumping entry
             // is itself listed before the walk moves on.
             f.sprite(0, {1, 0, 100, 100, 0, 0, 0x8000 | 0x7C05, 0});
             f.sprite_at(5, 5, 110, 100, 0);
             f.sprite_end(6);
         },
         2,
         {{100, 100, 1}, {110, 100, 5}}},
        {"w0 = 0 draws nothing unless w5 bit 0 is set",
         [](VideoFixture& f) {
             f.sprite(0, {0, 0, 100, 100, 0, 0, 0, 0});
             f.sprite(1, {0, 0, 110, 100, 0, 1, 0, 0});
             f.sprite_end(2);
         },
         1,
         {{110, 100, 0}}},
        {"scroll pair 1 is set from this entry and added to it and the following ones",
         [](VideoFixture& f) {
             // Bit 12 of w2 loads the pair (50, 40), which is then added to the same entry: 50 +
             // 50 = 100 and 40 + 40 = 80. Entry 1 becomes 10 + 50 = 60 and 20 + 40 = 60. Entries
             // with bit 14 or 15 set keep their own position.
             f.sprite(0, {1, 0, 0x1000 | 50, 40, 0, 0, 0, 0});
             f.sprite(1, {2, 0, 10, 20, 0, 0, 0, 0});
             f.sprite(2, {3, 0, 0x4000 | 110, 120, 0, 0, 0, 0});
             f.sprite(3, {4, 0, 0x8000 | 120, 130, 0, 0, 0, 0});
             f.sprite_end(4);
         },
         4,
         {{100, 80, 1}, {60, 60, 2}, {110, 120, 3}, {120, 130, 4}}},
        {"scroll pair 2 is added even when pair 1 is not",
         [](VideoFixture& f) {
             // Bit 13 loads pair 2 with (30, 35), giving 60 and 70 here. The next entry has bit 14
             // set, which leaves out pair 1, but still moves from 100, 100 to 130, 135.
             f.sprite(0, {1, 0, 0x2000 | 30, 35, 0, 0, 0, 0});
             f.sprite(1, {2, 0, 0x4000 | 100, 100, 0, 0, 0, 0});
             f.sprite_end(2);
         },
         2,
         {{60, 70, 1}, {130, 135, 2}}},
        {"block mode 3 steps one tile on, mode 2 returns to the origin, mode 1 stays",
         [](VideoFixture& f) {
             f.sprite(0, {1, 0, 100, 100, 0, 0, 0, 0});
             // The top digit of w4 holds a two-bit mode for each axis: 0xF is mode 3 on both, 0x5
             // mode 1 and 0xA mode 2. The zero positions in these entries are ignored, and a step
             // is one tile of 16 pixels.
             f.sprite(1, {2, 0, 0, 0, 0xF000, 0, 0, 0});
             f.sprite(2, {3, 0, 0, 0, 0x5000, 0, 0, 0});
             f.sprite(3, {4, 0, 0, 0, 0xA000, 0, 0, 0});
             f.sprite_end(4);
         },
         4,
         {{100, 100, 1}, {116, 116, 2}, {116, 116, 3}, {100, 100, 4}}},
        {"w4 bit 11 keeps the block origin for a following mode-0 entry",
         [](VideoFixture& f) {
             f.sprite(0, {1, 0, 100, 100, 0x0800, 0, 0, 0});
             // This entry's own 200, 200 is ignored in favour of the kept origin. Its bit 11 is
             // clear, which releases the origin, so the next entry uses its own 150, 150.
             f.sprite(1, {2, 0, 200, 200, 0, 0, 0, 0});
             f.sprite(2, {3, 0, 150, 150, 0, 0, 0, 0});
             f.sprite_end(3);
         },
         3,
         {{100, 100, 1}, {100, 100, 2}, {150, 150, 3}}},
        {"sprites outside the listing window are not listed",
         [](VideoFixture& f) {
             f.sprite_at(0, 1, 30, 100, 0);  // right edge at column 46
             f.sprite_at(1, 2, 31, 100, 0);  // one column in
             f.sprite_at(2, 3, 365, 100, 0); // last column
             f.sprite_at(3, 4, 366, 100, 0);
             f.sprite_at(4, 5, 100, 15, 0);
             f.sprite_at(5, 6, 100, 254, 0);
             f.sprite_at(6, 7, 100, 255, 0);
             f.sprite_end(7);
         },
         3,
         {{31, 100, 2}, {365, 100, 3}, {100, 254, 6}}},
        {"a control entry with bank bit reads the following entries 0x8000 further on",
         [](VideoFixture& f) {
             // 0x8000 in w3 marks the control entry. Bit 0 of w5 picks the bank and is also what
             // lets an entry with w0 = 0 draw. The index carries on at 1 after the switch, so tile
             // 8 is expected and tile 7 in the first bank is not.
             f.sprite(0, {0, 0, 0, 0x8000, 0, 1, 0, 0}); // also draws tile 0, at (0, 0): not listed
             f.sprite(1, {7, 0, 100, 100, 0, 0, 0, 0});
             f.sprite(1, {8, 0, 120, 100, 0, 0, 0, 0}, 0x8000);
             f.sprite_end(2, 0x8000);
         },
         1,
         {{120, 100, 8}}},
    };
    for (const WalkCase& c : cases) {
        VideoFixture f;
        c.build(f);
        // Being static, the list keeps sprites from earlier cases beyond the current count. The
        // loop below therefore also stops at w.count, so a short walk is not compared with stale
        // entries.
        static sprite_ent_t list[VEXAV_MAX_SPRITES];
        vexav_walk_t w = vexav_sprite_walk(f.spr.data(), 2, list);
        EXPECT_EQ(w.count, c.count) << c.name;
        for (size_t i = 0; i < c.first.size() && static_cast<int>(i) < w.count; ++i) {
            // Positions are in 1/256 pixel, hence the shift by 8.
            EXPECT_EQ(list[i].x, c.first[i][0] << 8) << c.name << ", sprite " << i << " x";
            EXPECT_EQ(list[i].y, c.first[i][1] << 8) << c.name << ", sprite " << i << " y";
            EXPECT_EQ(list[i].tile, c.first[i][2]) << c.name << ", sprite " << i << " tile";
        }
    }
}

TEST(VideoSpriteWalk, ColourZoomAndFlipBits) {
    VideoFixture f;
    f.sprite(0, {1, 0x4020, 100, 100, 0x0137, 0, 0, 0});
    f.sprite(1, {2, 0, 100, 100, 0x0600, 0, 0, 0});  // keeps colour 0x37, mode 0 resets the steps
    // With w0 = 0 and bit 0 of w5 clear, this entry lists nothing and leaves the bank alone, so
    // four entries give a count of 3.
    f.sprite(2, {0, 0, 0, 0x8000, 0, 0x2300, 0, 0}); // screen flip, pixel mask 0x3F
    f.sprite(3, {3, 0, 200, 100, 0x0100, 0, 0, 0});
    f.sprite_end(4);
    sprite_ent_t list[VEXAV_MAX_SPRITES];
    vexav_walk_t w = vexav_sprite_walk(f.spr.data(), 1, list);
    // Has to be an assertion: after a shorter walk the checks below would read list entries that
    // were not filled in.
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(w.flip, 1);
    EXPECT_EQ(w.pixel_mask, 0x3F);
    // The low byte of w1 shrinks x and the high byte shrinks y, each taken off the full step of
    // 0x100.
    EXPECT_EQ(list[0].xstep, 0x100 - 0x20);
    EXPECT_EQ(list[0].ystep, 0x100 - 0x40);
    EXPECT_EQ(list[0].colour, 0x37);
    // Flips are stored as 15 or 0; XOR with 15 mirrors a coordinate from 0 to 15.
    EXPECT_EQ(list[0].xflip, 15);
    EXPECT_EQ(list[0].yflip, 0);
    EXPECT_EQ(list[1].colour, 0x37);
    EXPECT_EQ(list[1].xflip, 0);
    EXPECT_EQ(list[1].yflip, 15);
    EXPECT_EQ(list[1].xstep, 0x100);
    // After the flip: mirrored position, and flip bits that match the screen flip cancel.
    EXPECT_EQ(list[2].x, 0x20000 - 16 * 0x100 - (200 << 8));
    // In pixels this is 256 - 16 - 100 = 140, and x is 512 - 16 - 200 = 296. The tile size comes
    // off because the position names the top left corner after mirroring too.
    EXPECT_EQ(list[2].y, 0x10000 - 16 * 0x100 - (100 << 8));
    EXPECT_EQ(list[2].xflip, 0);
    EXPECT_EQ(list[2].yflip, 15);
}

// Bands share the 224 lines from 31 up to, but not including, 255. One of eight bands has 28
// lines, so band 1 runs from 31 + 28 = 59 to 87.
TEST(VideoBands, LinesAndThreadCount) {
    int first, end;
    vexav_band_lines(0, 1, &first, &end);
    EXPECT_EQ(first, 31);
    EXPECT_EQ(end, 255);
    vexav_band_lines(1, 8, &first, &end);
    EXPECT_EQ(first, 59);
    EXPECT_EQ(end, 87);
    // Requests above 16 threads are cut to 16. Several threads get four bands apiece, 7 giving 28,
    // but a single thread gets one band.
    const struct {
        const char* env;
        int scale, threads, bands;
    } rows[] = {{"20", 2, 16, 64}, {"20", 1, 16, 64}, {"1", 4, 1, 1}, {"7", 1, 7, 28}, {"3", 3, 3, 12}};
    for (const auto& r : rows) {
        setenv("KZ_VIDEO_THREADS", r.env, 1);
        // The reset has to follow setenv, or the count cached from the previous row would be
        // returned.
        vexav_thread_config_reset();
        int t = vexav_thread_count(r.scale);
        EXPECT_EQ(t, r.threads) << "KZ_VIDEO_THREADS=" << r.env << " scale " << r.scale;
        EXPECT_EQ(vexav_band_count(t), r.bands) << "KZ_VIDEO_THREADS=" << r.env;
    }
    // Read once: a later change of the variable is not seen until the configuration is reset.
    setenv("KZ_VIDEO_THREADS", "5", 1);
    // The 3 is left from the last row of the table, so changing that row changes this value.
    EXPECT_EQ(vexav_thread_count(2), 3);
    unsetenv("KZ_VIDEO_THREADS");
    vexav_thread_config_reset();
    // Without the variable the count may depend on the machine, so bounds and order are checked
    // here, not exact numbers.
    int t1 = vexav_thread_count(1), t2 = vexav_thread_count(2);
    EXPECT_GE(t1, 1);
    EXPECT_LE(t2, VEXAV_MAX_CORES);
    EXPECT_LE(t1, t2) << "scale 1 never uses more threads than the larger scales";
}

} // namespace
