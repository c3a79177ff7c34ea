// Probe-pixel tables: small hand-made frames and the pixels they must show.
#include "tests/video/video_test_util.h"
#include "video/vexa_video_internal.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

constexpr int BG = 0x0123;

// The position counts output pixels after scaling, so at scale 2 the layer pixel (80, 0) is probed
// at x 160 and 161.
struct Probe {
    int x, y;
    uint32_t want;
};

// The builder runs on a new fixture, so it must set up whatever it needs, normally by calling
// base() first and then overriding parts of it. The name may hold spaces because it goes only into
// failure messages, while the picture file is named by the case's index.
struct ProbeCase {
    const char* name;
    int scale;
    std::function<void(VideoFixture&)> build;
    std::vector<Probe> probes;
};

// Common start: test palette, 1:1 zoom, opaque alpha pairs, background BG, every layer at its origin.
void base(VideoFixture& f) {
    // This must match the palette behind video_pc(), which takes an index and no fixture. A case
    // that changes an entry with colour() therefore has to state its wanted pixel through rgba()
    // instead.
    video_test_palette(f);
    f.standard_lines(BG);
    for (int p = 0; p < 4; ++p) f.pf_origin(p);
    f.pivot_origin();
    // Pixel 0 is transparent, so the test tiles start at 1. Tile 1 is solid, while tiles 2 and 3
    // encode the column and the row as position + 1, which lets a probe tell exactly which source
    // pixel was sampled.
    f.pf_tile(1, [](int, int) { return 1; });
    f.pf_tile(2, [](int x, int) { return x + 1; }); // needs attribute bit 10 for pixel 16
    f.pf_tile(3, [](int, int y) { return y + 1; });
    f.spr_tile(1, [](int, int) { return 1; });
    f.spr_tile(2, [](int, int) { return 2; });
    // Column 15 repeats 15 instead of going on to 16: sprite pixel bits 4-5 are masked off unless
    // a control entry lets them through, and 16 would then become the transparent 0.
    f.spr_tile(3, [](int x, int) { return x < 15 ? x + 1 : 15; });
    // The sprite list starts out empty. A case with sprites overwrites entry 0 and has to put a
    // new end after its last entry.
    f.sprite_end(0);
}

// Fills playfield p's whole map with one entry.
void fill_pf(VideoFixture& f, int p, uint16_t attr, uint16_t tile) {
    // 32 rows of 64 tiles make up the full 1024 x 512 pixel map, so scrolled or wrapped samples
    // cannot land on an unset entry.
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 64; ++c) f.pf_map(p, c, r, attr, tile);
}

// Palette index a playfield pixel shows: 16 colour + pixel.
constexpr int pfc(int colour, int pixel) {
    // The pixel is added, not ORed, so a 6-bit pixel carries into the colour: colour 2 with pixel
    // 16 is index 48, the same as colour 3 with pixel 0.
    return 16 * colour + pixel;
}
// Sprite framebuffer value (and palette index) of a sprite pixel.
constexpr int sprc(int colour, int pixel) {
    // Here the pixel is ORed into the shifted colour, so pixel bits 4-5 overlap the low colour
    // bits: colour 1 with pixel 0x31 gives 0x1031, where adding would give 0x1041.
    return 0x1000 + (colour << 4 | pixel);
}

// Expected blend of palette entries a and b with factors in eighths. The sum is formed before the
// shift, so there is one rounding down per channel: 100 at 5 and 50 at 3 give 650 >> 3 = 81.
// Results above 255 saturate, and the low byte stays 0xFF as in every rendered pixel.
uint32_t mixed(int a, int fa, int b, int fb) {
    uint32_t pa = video_pc(a), pb = video_pc(b), o = 0xFF;
    for (int sh = 24; sh >= 8; sh -= 8) {
        int v = ((pa >> sh & 0xFF) * fa + (pb >> sh & 0xFF) * fb) >> 3;
        o |= static_cast<uint32_t>(v > 255 ? 255 : v) << sh;
    }
    // Factors that add up to 8 on the same entry give that entry back unchanged, which some cases
    // use to state a plain colour as a mix.
    return o;
}

// Builds the table in a fixed order. The position of a case numbers its failure picture, so
// inserting a case in the middle renumbers the pictures of those after it.
std::vector<ProbeCase> cases() {
    std::vector<ProbeCase> t;
    t.push_back({"alpha levels 0 leave the background",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     // The alpha word holds four levels, lowest nibble first, and a nibble n
                     // stands for 15 - n limited to 8. So 0xFFFF is 0, 0, 0, 0, the standard
                     // 0x00FF is 0, 0, 8, 8, and 0xFADC is 3, 2, 5, 0.
                     f.line_set(LT_MISC, 1, 0, 0xFFFF);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                 },
                 {{0, 0, video_pc(BG)}, {160, 100, video_pc(BG)}, {319, 223, video_pc(BG)}}});
    t.push_back({"opaque layer with levels 8 and 0 shows its colour",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                 },
                 {{0, 0, video_pc(pfc(2, 1))}, {319, 223, video_pc(pfc(2, 1))}}});
    t.push_back({"opaque layer with levels 8 and 8 is twice as bright, saturating",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.line_set(LT_MISC, 1, 0, 0x0000);
                     // At levels 8 and 8 the layer's colour counts twice: 100 becomes 200, 200
                     // becomes 400 and is held at 255, and 20 becomes 40. The entry is set by hand
                     // to have one channel that saturates beside two that do not.
                     f.colour(pfc(2, 1), 100, 200, 20);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                 },
                 {{10, 10, VideoFixture::rgba(200, 255, 40)}}});
    t.push_back({"higher opaque playfield wins and the lower one keeps off the under colour",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     // With equal levels of 4, the winner's colour at 4 + 4 comes back at full
                     // strength. If playfield 0 were taken as the under colour, half of its colour
                     // 3 would show in the result, which the standard 0, 8 levels would hide.
                     f.line_set(LT_MISC, 1, 0, 0xBBBB); // all levels 4
                     fill_pf(f, 0, 3, 1);
                     fill_pf(f, 1, 2, 1);
                     f.pf_enable(0, 3);
                     f.pf_enable(1, 5);
                 },
                 {{50, 50, mixed(pfc(2, 1), 4, pfc(2, 1), 4)}}});
    t.push_back(
        {"blended layer over an opaque one mixes the two by their levels",
         1,
         [](VideoFixture& f) {
             base(f);
             f.line_set(LT_MISC, 1, 0, 0xFADC); // levels 3, 2, 5, 0
             // Attribute bit 9 picks the second level of a pair without changing the colour
             // number. Columns 10 and up start at x 160, so the probe at x 16 sees the under layer
             // at level 3 and the one at x 250 sees it at level 2, both with colour 5.
             for (int r = 0; r < 32; ++r)
                 for (int c = 0; c < 64; ++c) f.pf_map(0, c, r, c >= 10 ? 0x0205 : 0x0005, 1);
             fill_pf(f, 1, 7, 1);
             f.pf_enable(0, 3);
             f.pf_enable(1, 7, 1);
         },
         {{16, 16, mixed(pfc(7, 1), 5, pfc(5, 1), 3)}, {250, 16, mixed(pfc(7, 1), 5, pfc(5, 1), 2)}}});
    t.push_back({"sprite group 0 is in front of playfield 0 at equal priority",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                     f.sprites_enable(0x0005);
                     // Raster (146, 81) is output (146 - 46, 81 - 31) = (100, 50), so the sprite
                     // covers x 100-115 and y 50-65. The probes take its two opposite corners and
                     // the first pixel to its right.
                     f.sprite_at(0, 1, 146, 81, 3);
                     f.sprite_end(1);
                 },
                 // The playfield under the opaque sprite (mode 3, not the playfield's mode 0) at the same
                 // priority sets the under colour to entry 0 at level 8.
                 {{100, 50, mixed(sprc(3, 1), 8, 0, 8)},
                  {115, 65, mixed(sprc(3, 1), 8, 0, 8)},
                  {116, 50, video_pc(pfc(2, 1))}}});
    t.push_back({"a higher playfield covers sprite group 0",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     // Same scene as the previous case with the playfield raised from 5 to 6, so
                     // together the two cases fix both sides of the priority comparison.
                     f.pf_enable(0, 6);
                     f.sprites_enable(0x0005);
                     f.sprite_at(0, 1, 146, 81, 3);
                     f.sprite_end(1);
                 },
                 {{100, 50, video_pc(pfc(2, 1))}}});
    t.push_back({"sprite colour bits 6-7 pick the group, each with its own priority",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                     f.sprites_enable(0x4060); // group 1 priority 6 above, group 0 and 3 at 0 and 4 below
                     // Colour 0x43 has bits 6-7 equal to 1 and so uses the second nibble, priority
                     // 6; 0xC3 selects group 3 at priority 4, below the playfield's 5. The group
                     // bits also stay in the palette index: the first sprite shows entry 0x1431.
                     f.sprite_at(0, 1, 146, 81, 0x43);
                     f.sprite_at(1, 1, 186, 81, 0xC3);
                     f.sprite_end(2);
                 },
                 {{100, 50, video_pc(sprc(0x43, 1))}, {140, 50, video_pc(pfc(2, 1))}}});
    t.push_back({"inside window 101..202 shows screen columns 100-199",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     // The left edge is in the low byte and the right edge in the high byte. The
                     // window runs from left - 1 to right - 3, so 101 and 202 show raster columns
                     // 100-199, which are output 54-153 after taking off 46. The probes sit on
                     // either side of both borders.
                     f.line_set(LT_CLIP, 0, 0, 202 << 8 | 101);
                     f.line_set(LT_PF_CTL, 0, 0, 0x2000 | 0x0110 | 5);
                 },
                 {{53, 5, video_pc(BG)},
                  {54, 5, video_pc(pfc(2, 1))},
                  {153, 5, video_pc(pfc(2, 1))},
                  {154, 5, video_pc(BG)}}});
    t.push_back({"invert sense makes the same plane an inside window",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.line_set(LT_CLIP, 0, 0, 202 << 8 | 101);
                     // Bit 8 turns the plane on, and bits 4 and 12 each reverse its sense: alone,
                     // bit 8 hides the window's inside, while with either of the other two the
                     // inside is what shows.
                     f.line_set(LT_PF_CTL, 0, 0, 0x2000 | 0x1100 | 5);
                 },
                 {{53, 5, video_pc(BG)}, {54, 5, video_pc(pfc(2, 1))}, {154, 5, video_pc(BG)}}});
    t.push_back({"outside window 101..202 hides screen columns 100-199",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.line_set(LT_CLIP, 0, 0, 202 << 8 | 101);
                     f.line_set(LT_PF_CTL, 0, 0, 0x2000 | 0x0100 | 5);
                 },
                 {{53, 5, video_pc(pfc(2, 1))},
                  {54, 5, video_pc(BG)},
                  {153, 5, video_pc(BG)},
                  {154, 5, video_pc(pfc(2, 1))}}});
    t.push_back({"clip edge bit 8 from table 0x4400 widens the window",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.line_set(LT_CLIP, 0, 0, 0x20 << 8 | 101);       // right = 0x120 with bit 8
                     // Bit 13 of this word raises the right edge from 0x20 to 0x120 = 288. The
                     // last shown column is 288 - 3 = 285, or output 239. Without the bit the
                     // right edge would lie left of the left one.
                     f.line_set(LT_CLIP_HIGH, 2, 0, 0x2000);           // plane 0 right bit 8
                     f.line_set(LT_PF_CTL, 0, 0, 0x2000 | 0x0110 | 5); // inside: columns 100..285
                 },
                 {{239, 5, video_pc(pfc(2, 1))}, {240, 5, video_pc(BG)}}});
    t.push_back({"mosaic of 4 repeats columns in blocks tied to (x + 114) mod 432",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 0x0400, 2);
                     f.pf_enable(0, 5);
                     // The high nibble C gives a block of 16 - 12 = 4 columns and bit 0 selects
                     // playfield 0. Column x samples x - (x + 114) mod 4: x 0 and 1 go to -2,
                     // which wraps to column 14 of the map's last tile and shows 15, while x 2-5
                     // sample column 2 and show 3.
                     f.line_set(LT_MISC, 2, 0, 0x00C1);
                 },
                 {{0, 9, video_pc(15)},
                  {1, 9, video_pc(15)},
                  {2, 9, video_pc(3)},
                  {5, 9, video_pc(3)},
                  {6, 9, video_pc(7)},
                  {9, 9, video_pc(7)},
                  {10, 9, video_pc(11)}}});
    t.push_back({"row scroll written on line 40 alone holds on line 200",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 0x0400, 2);
                     f.pf_enable(0, 5);
                     f.line_set(LT_ROWSCROLL, 0, 40, 5 * 64); // five pixels
                 },
                 {{0, 8, video_pc(1)}, {0, 9, video_pc(6)}, {0, 169, video_pc(6)}, {12, 169, video_pc(2)}}});
    t.push_back({"palette addend shifts a playfield's colours",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     fill_pf(f, 0, 2, 1);
                     f.pf_enable(0, 5);
                     f.line_set(LT_PALADD, 0, 100, 0x0010);
                 },
                 {{0, 68, video_pc(pfc(2, 1))}, {0, 69, video_pc(pfc(2, 1) + 0x100)}}});
    t.push_back({"map attribute bits mirror tiles and A bit 10 lets pixel bit 4 through",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     // Four neighbouring tiles: unmirrored, mirrored in x (bit 14), without bit
                     // 10, and mirrored in y (bit 15). In the third one, column 15 holds pixel 16,
                     // whose bit 4 is dropped, leaving 0, and the background shows at x 47.
                     f.pf_map(0, 0, 0, 0x0400, 2);
                     f.pf_map(0, 1, 0, 0x4400, 2);
                     f.pf_map(0, 2, 0, 0x0000, 2);
                     f.pf_map(0, 3, 0, 0x8400, 3);
                     f.pf_enable(0, 5);
                 },
                 {{15, 0, video_pc(16)},
                  {16, 0, video_pc(16)},
                  {31, 0, video_pc(1)},
                  {47, 0, video_pc(BG)},
                  {46, 0, video_pc(15)},
                  {48, 0, video_pc(16)},
                  {48, 15, video_pc(1)}}});
    t.push_back({"playfield tiles beyond the graphics region are transparent",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     // The low bits of 0x4001 equal solid tile 1, so wrapping the number into the
                     // lower range would draw visible pixels where background is expected.
                     fill_pf(f, 0, 2, 0x4001);
                     f.pf_map(0, 0, 0, 2, 0x7FFF);
                     f.pf_map(0, 1, 0, 2, 0x8001); // bit 15 of the tile word is not part of the number
                     f.pf_enable(0, 5);
                 },
                 {{0, 0, video_pc(BG)}, {100, 100, video_pc(BG)}, {16, 0, video_pc(pfc(2, 1))}}});
    t.push_back({"at scale 2 a playfield samples half rows while the pivot layer repeats its row",
                 2,
                 [](VideoFixture& f) {
                     base(f);
                     // Replaces the vertical scroll set by pf_origin(), in units of 1/128 row. At
                     // scale 2, output rows 0-3 sample map rows 0.5, 1.0, 1.5 and 2.0, which show
                     // tile rows 0, 1, 1 and 2, or pixels 1, 2, 2 and 3.
                     f.vctrl_word(0x08, static_cast<uint16_t>(-30 * 128 - 0x80 + 64)); // half a row down
                     fill_pf(f, 0, 0x0400, 3);
                     f.pf_enable(0, 5);
                     for (int r = 0; r < 32; ++r) f.text_cell(r, 10, static_cast<uint16_t>(0x0400 | (r + 1)));
                     for (int c = 1; c <= 32; ++c)
                         for (int y = 0; y < 8; ++y)
                             for (int x = 0; x < 8; ++x) VideoFixture::cell_pixel(f.chr, c, x, y, 1 + y);
                     // Priority 9 puts the pivot layer over the playfield at 5. Its text word
                     // selects colour 2, so cell rows 0 and 1 show entries 33 and 34, each for two
                     // output rows.
                     f.line_set(LT_SPRITE_CTL, 1, 0, 0x2000 | 9);
                 },
                 {{0, 0, video_pc(1)},
                  {0, 1, video_pc(2)},
                  {0, 2, video_pc(2)},
                  {0, 3, video_pc(3)},
                  {160, 0, video_pc(33)},
                  {160, 1, video_pc(33)},
                  {160, 2, video_pc(34)},
                  {161, 3, video_pc(34)}}});
    t.push_back({"pivot layer from character RAM, with its mirror bit",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.text_cell(0, 0, 0x0405);
                     // The second cell differs from the first in bit 8 alone, the horizontal
                     // mirror. Output x 8 therefore shows the cell's last pixel, 32 + 8 = 40, and
                     // x 15 its first, 33.
                     f.text_cell(0, 1, 0x0505);
                     for (int y = 0; y < 8; ++y)
                         for (int x = 0; x < 8; ++x) VideoFixture::cell_pixel(f.chr, 5, x, y, x + 1);
                     f.line_set(LT_SPRITE_CTL, 1, 0, 0x2000 | 9);
                 },
                 {{0, 0, video_pc(33)},
                  {7, 3, video_pc(40)},
                  {8, 0, video_pc(40)},
                  {15, 7, video_pc(33)},
                  {16, 0, video_pc(BG)}}});
    t.push_back({"pivot layer from pivot RAM: cells run down the columns",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.text_cell(0, 1, 0x0600);
                     f.text_cell(1, 1, 0x0600);
                     // With the source switched to pivot RAM, the cell number comes from the
                     // position as 32 * column + row, and the text word supplies colour 3. Cells
                     // 32 and 33 are thus stacked in column 1, and pixel (4, 5) of the lower one
                     // appears at (8 + 4, 8 + 5) = (12, 13).
                     VideoFixture::cell_pixel(f.pivot, 1 * 32 + 0, 2, 3, 7);
                     VideoFixture::cell_pixel(f.pivot, 1 * 32 + 1, 4, 5, 9);
                     f.line_set(LT_MISC, 0, 0, 0x2000);
                     f.line_set(LT_SPRITE_CTL, 1, 0, 0x2000 | 9);
                 },
                 {{10, 3, video_pc(48 + 7)}, {12, 13, video_pc(48 + 9)}, {11, 3, video_pc(BG)}}});
    t.push_back({"a sprite list whose entry 0 jumps to itself draws nothing",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.sprites_enable(0x5555);
                     // The entry carries a solid tile at a visible place as well as the jump, so
                     // anything drawn before the jump is taken would show at the probe.
                     f.sprite(0, {1, 0, 146, 81, 3, 0, 0x8000, 0});
                 },
                 {{105, 55, video_pc(BG)}}});
    t.push_back({"tile 0 draws only with w5 bit 0 set",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.spr_tile(0, [](int, int) { return 4; });
                     f.sprites_enable(0x5555);
                     // Two entries alike except for position and bit 0 of w5. Tile 0 is given
                     // solid pixels first, so a missing sprite means the entry was skipped and not
                     // that its graphics were blank.
                     f.sprite(0, {0, 0, 146, 81, 3, 0, 0, 0});
                     f.sprite(1, {0, 0, 186, 81, 3, 1, 0, 0});
                     f.sprite_end(2);
                 },
                 {{105, 55, video_pc(BG)}, {145, 55, video_pc(sprc(3, 4))}}});
    t.push_back({"a sprite partly left of column 46 is clipped at the picture's edge",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.sprites_enable(0x5555);
                     // Raster 40 is output -6, so the first six tile columns fall outside and x 0
                     // shows column 6, pixel 7. The right end stays where an unclipped sprite
                     // would have it, at x 9.
                     f.sprite_at(0, 3, 40, 81, 0);
                     f.sprite_end(1);
                 },
                 {{0, 50, video_pc(sprc(0, 7))}, {9, 50, video_pc(sprc(0, 15))}, {10, 50, video_pc(BG)}}});
    t.push_back(
        {"the earlier of two overlapping sprites is in front",
         1,
         [](VideoFixture& f) {
             base(f);
             f.sprites_enable(0x5555);
             // The sprites cover output (54-69, 69-84) and (58-73, 73-88). The first two probes
             // lie in both, the last one in the second sprite alone, which proves that it is drawn
             // at all.
             f.sprite_at(0, 1, 100, 100, 1);
             f.sprite_at(1, 2, 104, 104, 2);
             f.sprite_end(2);
         },
         {{60, 75, video_pc(sprc(1, 1))}, {69, 84, video_pc(sprc(1, 1))}, {71, 86, video_pc(sprc(2, 2))}}});
    t.push_back({"zoom 0x80 halves a sprite; zero-width columns are dropped",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.sprites_enable(0x5555);
                     // Both zoom bytes are 0x80, so 16 source columns share 8 output columns.
                     // Output 54 + k shows source column 2k, pixel 2k + 1: 1 at x 54, 3 at x 55
                     // and 15 at x 61. The top edge stays at output row 100 - 31 = 69.
                     f.sprite_at(0, 3, 100, 100, 0, 0, 0x8080);
                     f.sprite_end(1);
                 },
                 {{53, 70, video_pc(BG)},
                  {54, 70, video_pc(sprc(0, 1))},
                  {55, 70, video_pc(sprc(0, 3))},
                  {61, 70, video_pc(sprc(0, 15))},
                  {62, 70, video_pc(BG)},
                  {54, 68, video_pc(BG)},
                  {54, 69, video_pc(sprc(0, 1))}}});
    t.push_back({"at scale 2 a zoom-0x80 sprite covers 16 x 16 output pixels",
                 2,
                 [](VideoFixture& f) {
                     base(f);
                     f.sprites_enable(0x5555);
                     // Origin (54, 69) doubles to (108, 138), and the halved sprite is as wide in
                     // output pixels as its tile, so the columns dropped at scale 1 appear again.
                     f.sprite_at(0, 3, 100, 100, 0, 0, 0x8080);
                     f.sprite_end(1);
                 },
                 {{108, 137, video_pc(BG)},
                  {108, 138, video_pc(sprc(0, 1))},
                  {123, 153, video_pc(sprc(0, 15))},
                  {124, 153, video_pc(BG)},
                  {123, 154, video_pc(BG)}}});
    t.push_back(
        {"a control entry's screen flip mirrors the sprite and inverts its flip bits",
         1,
         [](VideoFixture& f) {
             base(f);
             f.standard_lines(BG, 255); // with screen flip line 0 reads index 255
             f.sprites_enable(0x5555, 0xFF, 255);
             f.sprite(0, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
             // The entry's own flip bits are clear, yet tile 3 comes out right to left: pixel 15
             // at x 250 and pixel 1 at x 265.
             f.sprite_at(1, 3, 200, 100, 0);
             f.sprite_end(2);
         },
         // raster x 512 - 16 - 200 = 296, line 256 - 16 - 100 = 140: output (250, 109), mirrored
         {{250, 110, video_pc(sprc(0, 15))}, {265, 110, video_pc(sprc(0, 1))}, {249, 110, video_pc(BG)}}});
    t.push_back({"sprite tiles beyond the graphics region are transparent",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.sprites_enable(0x5555);
                     f.sprite_at(0, 0x4001, 100, 100, 1);
                     f.sprite_at(1, 0x7FFF, 140, 100, 1);
                     f.sprite_at(2, 0x8001, 180, 100, 1); // bit 15 ignored: tile 1
                     f.sprite_end(3);
                 },
                 {{60, 75, video_pc(BG)}, {100, 75, video_pc(BG)}, {140, 75, video_pc(sprc(1, 1))}}});
    t.push_back({"the pixel mask of a control entry lets sprite pixel bits 4-5 through",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.spr_tile(4, [](int, int) { return 0x31; });
                     // Pixel 0x31 has bits in both the low four and the top two, so dropping bits
                     // 4-5 would show entry 0x1001 instead of 0x1031.
                     f.sprites_enable(0x5555);
                     // One sprite stands before the control entry and one after it, to show that
                     // the mask does not depend on where in the list it is set.
                     f.sprite_at(0, 4, 100, 100, 0);
                     f.sprite(1, {0, 0, 0, 0x8000, 0, 0x0300, 0, 0});
                     f.sprite_at(2, 4, 140, 100, 0);
                     f.sprite_end(3);
                 },
                 // the mask in force at the end of the walk applies to every sprite
                 {{60, 75, video_pc(sprc(0, 0x31))}, {100, 75, video_pc(sprc(0, 0x31))}}});
    t.push_back({"background colour changes per line; with screen flip line L reads index 255 - L",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.line_set(LT_MISC, 3, 255, 0x0200);
                     f.line_set(LT_MISC, 3, 155, 0x0300);
                     f.sprite(0, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
                     f.sprite_end(1);
                 },
                 {{0, 68, video_pc(0x200)}, {0, 69, video_pc(0x300)}}});
    t.push_back({"without screen flip the same program changes colour at line 155",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.line_set(LT_MISC, 3, 255, 0x0200);
                     f.line_set(LT_MISC, 3, 155, 0x0300);
                 },
                 {{0, 123, video_pc(BG)}, {0, 124, video_pc(0x300)}}});
    // Levels 3, 2, 5, 0 as above. Mode 2 takes its factor from alpha[a], mode 1 from alpha[a + 2].
    t.push_back(
        {"blend mode 2 weighs the top by the first level of its pair",
         1,
         [](VideoFixture& f) {
             base(f);
             f.line_set(LT_MISC, 1, 0, 0xFADC);
             for (int r = 0; r < 32; ++r)
                 for (int c = 0; c < 64; ++c) f.pf_map(0, c, r, c >= 10 ? 0x0205 : 0x0005, 1);
             fill_pf(f, 1, 7, 1);
             f.pf_enable(0, 3);
             // Same layers and levels as the mode 1 case, but with the pairs swapped: the top now
             // takes 3, and the under layer takes 5 or, where attribute bit 9 is set, 0.
             f.pf_enable(1, 7, 2);
         },
         {{16, 16, mixed(pfc(7, 1), 3, pfc(5, 1), 5)}, {250, 16, mixed(pfc(7, 1), 3, pfc(5, 1), 0)}}});
    t.push_back({"a priority-0 layer under a blended top sets the under colour to entry 0",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.line_set(LT_MISC, 1, 0, 0xFADC);
                     fill_pf(f, 0, 5, 1);
                     fill_pf(f, 1, 7, 1);
                     // Priority 0 does not make the layer vanish: the under level 3 still applies,
                     // but to palette entry 0 instead of the layer's colour 5.
                     f.pf_enable(0, 0);
                     f.pf_enable(1, 7, 1);
                 },
                 {{40, 40, mixed(pfc(7, 1), 5, 0, 3)}}});
    t.push_back({"a layer below the under priority leaves the under colour alone",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.line_set(LT_MISC, 1, 0, 0xFADC);
                     fill_pf(f, 0, 3, 1);
                     fill_pf(f, 1, 5, 1);
                     fill_pf(f, 2, 7, 1);
                     f.pf_enable(0, 4);
                     f.pf_enable(1, 6);
                     f.pf_enable(2, 9, 1);
                 },
                 // pf 2 is the top (level 5); pf 1 the under (level 3, as the top is mode 1); pf 0,
                 // priority 4 below the under's 6, changes nothing
                 {{40, 40, mixed(pfc(7, 1), 5, pfc(5, 1), 3)}}});
    t.push_back({"playfield 2's y offset adds whole lines to the map row and wraps at 512",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     // Colour r + 1 labels each map row, so a probe reveals which row was sampled.
                     for (int r = 0; r < 32; ++r)
                         for (int c = 0; c < 64; ++c) f.pf_map(2, c, r, static_cast<uint16_t>(r + 1), 1);
                     f.pf_enable(2, 5);
                     f.line_set(LT_CLIP_HIGH, 2, 0, 0x01F0); // 496: map row 31 on output line 0
                 },
                 {{10, 0, video_pc(pfc(32, 1))},
                  {10, 15, video_pc(pfc(32, 1))},
                  {10, 16, video_pc(pfc(1, 1))},
                  {10, 40, video_pc(pfc(2, 1))}}});
    t.push_back({"screen flip mirrors a playfield within its 1024 x 512 map",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     for (int r = 0; r < 32; ++r)
                         for (int c = 0; c < 64; ++c)
                             f.pf_map(0, c, r, static_cast<uint16_t>(c + 64 * (r % 8)), 2);
                     f.standard_lines(BG, 255);
                     f.pf_enable(0, 5, 0, 255);
                     f.sprite(0, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
                     f.sprite_end(1);
                 },
                 // output (x, y) samples map pixel (1023 - x, 511 - y); tile 2's pixel is its column
                 // + 1, and pixel 16 (column 15) needs attribute bit 10
                 {{0, 0, video_pc(BG)},
                  {1, 0, video_pc(pfc(63 + 64 * 7, 15))},
                  {20, 40, video_pc(pfc(62 + 64 * 5, 12))},
                  {319, 223, video_pc(pfc(44 + 64 * 2, 1))}}});
    t.push_back({"screen flip mirrors the pivot layer within 512 x 512",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.text_cell(56, 54, 0x0405);
                     for (int y = 0; y < 8; ++y)
                         for (int x = 0; x < 8; ++x) VideoFixture::cell_pixel(f.chr, 5, x, y, x + 1);
                     f.standard_lines(BG, 255);
                     f.line_set(LT_SPRITE_CTL, 1, 255, 0x2000 | 9);
                     f.sprite(0, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
                     f.sprite_end(1);
                 },
                 // Flipped, the offsets are H - 12 = 29 and L = 31: output (x, y) on raster line
                 // 31 + y samples sx = NOT (x + 29 + 46) = 436 - x and sy = (62 + y) XOR 0x1FF =
                 // 449 - y, so cell (row 56, column 54) covers x 0-4, y 0-1, drawn right to left
                 {{0, 0, video_pc(37)}, {4, 1, video_pc(33)}, {5, 0, video_pc(BG)}, {0, 2, video_pc(BG)}}});
    t.push_back({"pivot mosaic of 4 repeats columns in blocks tied to (x + 114) mod 432",
                 1,
                 [](VideoFixture& f) {
                     base(f);
                     f.text_cell(0, 0, 0x0405);
                     // Column 63 is where the negative sample wraps to. Its cell is a flat 9, so
                     // entry 41 at x 0 and 1 can come from nowhere else in the scene.
                     f.text_cell(0, 63, 0x0406);
                     for (int y = 0; y < 8; ++y)
                         for (int x = 0; x < 8; ++x) {
                             VideoFixture::cell_pixel(f.chr, 5, x, y, x + 1);
                             VideoFixture::cell_pixel(f.chr, 6, x, y, 9);
                         }
                     f.line_set(LT_SPRITE_CTL, 1, 0, 0x2000 | 9);
                     f.line_set(LT_MISC, 2, 0, 0x02C0); // pivot mosaic, size 16 - 12
                 },
                 // x' = x - (x + 114) mod 4: columns 0-1 sample -2 (pivot column 510), 2-5 sample
                 // 2, 6-9 sample 6, 10 samples 10 (an empty cell)
                 {{0, 0, video_pc(41)},
                  {1, 0, video_pc(41)},
                  {2, 0, video_pc(35)},
                  {5, 0, video_pc(35)},
                  {6, 0, video_pc(39)},
                  {9, 0, video_pc(39)},
                  {10, 0, video_pc(BG)}}});
    return t;
}

// A new fixture per case keeps settings from leaking, since line_set() adds enable bits and does
// not clear them. Wrong pixels are collected and reported as one failure with a picture, after
// which the next case runs; a failed render ends the whole table through ASSERT_EQ.
TEST(VideoProbe, Table) {
    const std::vector<ProbeCase> table = cases();
    for (size_t ci = 0; ci < table.size(); ++ci) {
        const ProbeCase& c = table[ci];
        VideoFixture f;
        c.build(f);
        VideoFrame fr = video_render(f, c.scale);
        ASSERT_EQ(fr.rc, 0) << c.name;
        std::ostringstream diff;
        for (const Probe& p : c.probes) {
            uint32_t got = fr.at(p.x, p.y);
            if (got != p.want)
                diff << "  (" << p.x << ", " << p.y << "): got " << video_hex(got) << ", want "
                     << video_hex(p.want) << "\n";
        }
        if (!diff.str().empty()) {
            std::string pic = std::string("video_probe_") + std::to_string(ci) + ".ppm";
            video_write_ppm(pic, fr.px.data(), fr.w, fr.h);
            ADD_FAILURE() << c.name << " (picture " << pic << "):\n" << diff.str();
        }
    }
}

// Wrong scales and null pointers must give -1 and leave the output as it was. The view points into
// the fixture's memories, so the fixture has to outlive it.
TEST(VideoRender, RefusesWhatItCannotDraw) {
    VideoFixture f;
    base(f);
    vexav_view_t v = f.view();
    // Filled with a marker so that a stray write can be seen. An s-times frame has s * s times the
    // base pixels, so the factor 81 leaves room for one at scale 9.
    std::vector<uint32_t> out(VEXAV_WIDTH * VEXAV_HEIGHT * 81, 0x12345678u);
    const int refused[] = {0, -1, VEXAV_MAX_SCALE + 1, 6391321, 0x7FFFFFFF};
    for (int s : refused) EXPECT_EQ(vexav_render(&v, out.data(), s), -1) << "scale " << s;
    EXPECT_EQ(vexav_render(&v, nullptr, 1), -1);
    EXPECT_EQ(vexav_render(nullptr, out.data(), 1), -1);
    // A copy with a single pointer removed, so the null pivot memory is the sole reason left to
    // refuse.
    vexav_view_t missing = v;
    missing.pivot = nullptr;
    EXPECT_EQ(vexav_render(&missing, out.data(), 1), -1);
    for (uint32_t p : out) ASSERT_EQ(p, 0x12345678u) << "a refused render wrote the buffer";
}

// No layer is enabled, so the whole frame must be background at each scale. Differing pixels are
// counted and reported once per scale, which avoids a message per pixel when a row or column is
// left out.
TEST(VideoRender, EveryScaleWritesEveryPixel) {
    VideoFixture f;
    base(f);
    for (int s = VEXAV_MIN_SCALE; s <= VEXAV_MAX_SCALE; ++s) {
        VideoFrame fr = video_render(f, s);
        ASSERT_EQ(fr.rc, 0) << "scale " << s;
        size_t unwritten = 0;
        for (uint32_t p : fr.px) unwritten += p != video_pc(BG);
        EXPECT_EQ(unwritten, 0u) << "scale " << s << ": " << fr.w << " x " << fr.h;
    }
}

} // namespace
