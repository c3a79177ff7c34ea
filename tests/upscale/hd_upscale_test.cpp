// HD upscaler: colour distance, corner rule, tile blends and contrast step, argument checks, and a
// comparison with a test-only upscaler built from the per-corner tables.
#include "upscale/hd_upscale.h"
#include "upscale/hd_upscale_internal.h"
#include "upscale_reference.h"
#include "busy_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t BLACK = 0x000000FFu;
// Fills output buffers before a call so that unwritten pixels show up. Its low byte is 0xEF, so it
// cannot equal an opaque output pixel.
constexpr uint32_t SENTINEL = 0xDEADBEEFu;

// The level has to be 0 to 255, or the shifted copies would overlap.
uint32_t grey(int level) {
    const uint32_t g = static_cast<uint32_t>(level);
    return g << 24 | g << 16 | g << 8 | 0xFF;
}

// Passes the exact capacity for scale s. The check is an EXPECT because gtest's ASSERT macros need
// a function returning void; if the call fails without writing, the returned sentinels make the
// caller's comparison fail too.
std::vector<uint32_t> run(const std::vector<uint32_t>& src, int w, int h, int s) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * s * h * s, SENTINEL);
    EXPECT_EQ(kz_hd_upscale(src.data(), w, h, out.data(), s, out.size()), 0);
    return out;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

std::string picture(const std::vector<uint32_t>& px, int w, int h) {
    std::string text;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) text += hex(px[static_cast<size_t>(y) * w + x]) + " ";
        text += "\n";
    }
    return text;
}

// First differing output pixel, or an empty string when the two frames agree.
std::string first_difference(const std::vector<uint32_t>& want, const std::vector<uint32_t>& got, int ow) {
    // The loop is bounded by want alone, so got must hold at least as many pixels.
    for (size_t k = 0; k < want.size(); k++)
        if (want[k] != got[k])
            return "output (" + std::to_string(k % ow) + "," + std::to_string(k / ow) + ") want " +
                   hex(want[k]) + " got " + hex(got[k]);
    return "";
}

// Pins the weights one channel at a time. Pure red gives 76 for y, 43 for u and 127 for v after
// the division by 1000, so 48 * 76 + 7 * 43 + 6 * 127 = 4711. The 0x12345600 row shows that alpha
// adds nothing to the distance.
TEST(HdColorDist, Examples) {
    struct Case {
        uint32_t a, b, want;
    } cases[] = {
        {BLACK, WHITE, 12240},         {0xFF0000FFu, BLACK, 4711},    {0x00FF00FFu, BLACK, 8376},
        {0x0000FFFFu, BLACK, 2401},    {0x010101FFu, BLACK, 48},      {0x12345600u, 0x123456FFu, 0},
        {0x80402000u, 0x80402000u, 0}, {0x20C080FFu, 0x9010F0FFu, 0},
    };
    // The last row's distance is worked out by hand from the weights.
    {
        // The differences are -112, 176 and -112, which give y = 57056, u = -95328 and v =
        // -120672. The u and v weights each sum to zero, which is why greys differ in y alone.
        const int dr = 0x20 - 0x90, dg = 0xC0 - 0x10, db = 0x80 - 0xF0;
        const int y = 299 * dr + 587 * dg + 114 * db, u = -169 * dr - 331 * dg + 500 * db,
                  v = 500 * dr - 419 * dg - 81 * db;
        // Each term is made positive and cut to whole thousands before it is weighted: 48 * 57 + 7
        // * 95 + 6 * 120 = 4121. Index 7 must keep pointing at the last row of the table.
        cases[7].want = 48 * (std::abs(y) / 1000) + 7 * (std::abs(u) / 1000) + 6 * (std::abs(v) / 1000);
    }
    for (const Case& c : cases) {
        EXPECT_EQ(color_dist(c.a, c.b), c.want) << hex(c.a) << " vs " << hex(c.b);
        EXPECT_EQ(color_dist(c.b, c.a), c.want) << hex(c.b) << " vs " << hex(c.a) << " (swapped)";
    }
}

// The corner rule on the bottom-right roles. Greys keep distances simple: 48 per level.
TEST(HdCornerRule, Cases) {
    // Two unlike colours are enough for the rows that turn on equality. With E = X and the rest Y,
    // the sum across the corner is twice their distance against four times for the other diagonal,
    // so the corner fires.
    const uint32_t X = 0x3060C0FFu, Y = 0xF0E010FFu;
    struct Case {
        const char* name;
        // Same order as the arguments of hd_classify_corner, so a row reads like a call. In the
        // threshold rows F = 100 and G = 60 give ke = 40 levels; C = 20 gives ki = 80, and 2 * 40
        // still counts as along H, while C = 21 gives 79 and falls back to type 1.
        uint32_t E, F, H, I, B, D, C, G, F4, H5, I4, I5;
        int type;
        uint32_t px;
    } cases[] = {
        {"isolated pixel fires with the background", X, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, 1, Y},
        {"E equal to F", X, X, Y, Y, Y, Y, Y, Y, Y, Y, Y, Y, 0, 0},
        {"E equal to H", X, Y, X, Y, Y, Y, Y, Y, Y, Y, Y, Y, 0, 0},
        {"checkerboard: equal sums do not blend", X, Y, Y, X, Y, Y, X, X, X, X, Y, Y, 0, 0},
        // Pixels that differ only in alpha are at distance 0 but unequal: F is not E, and G is
        // neither E nor D, so the corner blends towards F along H.
        {"alpha-only difference is not equality in the first and last tests", grey(0), grey(0) & ~0xFFu,
         grey(100), grey(100), grey(100), grey(0), grey(0) & ~0xFFu, grey(0) & ~0xFFu, grey(100), grey(100),
         grey(100), grey(0), 2, grey(0) & ~0xFFu},
        // C equal to E but for alpha does not give type 1 at once.
        {"alpha-only difference is not equality to C", grey(0), grey(100), grey(100), grey(100), grey(0),
         grey(0), grey(0) & ~0xFFu, grey(60), grey(100), grey(100), grey(100), grey(100), 2, grey(100)},
        {"px is H when nearer, along H", grey(0), grey(100), grey(90), grey(100), grey(0), grey(0), grey(100),
         grey(100), grey(100), grey(100), grey(100), grey(100), 2, grey(90)},
        {"E equal to C gives type 1 at once", grey(0), grey(100), grey(100), grey(100), grey(0), grey(0),
         grey(0), grey(60), grey(100), grey(100), grey(100), grey(100), 1, grey(100)},
        {"2 ke equal to ki runs along H", grey(0), grey(100), grey(100), grey(100), grey(0), grey(0),
         grey(20), grey(60), grey(100), grey(100), grey(100), grey(100), 2, grey(100)},
        {"2 ke just above ki is a corner blend", grey(0), grey(100), grey(100), grey(100), grey(0), grey(0),
         grey(21), grey(60), grey(100), grey(100), grey(100), grey(100), 1, grey(100)},
        {"along H needs D unlike G", grey(0), grey(100), grey(100), grey(100), grey(0), grey(60), grey(20),
         grey(60), grey(100), grey(100), grey(100), grey(100), 1, grey(100)},
        {"ke equal to 2 ki runs along F", grey(0), grey(100), grey(100), grey(100), grey(0), grey(0),
         grey(60), grey(20), grey(100), grey(100), grey(100), grey(100), 3, grey(100)},
        {"along F needs B unlike C", grey(0), grey(100), grey(100), grey(100), grey(60), grey(0), grey(60),
         grey(20), grey(100), grey(100), grey(100), grey(100), 1, grey(100)},
        {"both along conditions give type 1", grey(0), grey(100), grey(100), grey(100), grey(0), grey(0),
         grey(100), grey(100), grey(100), grey(100), grey(100), grey(100), 1, grey(100)},
    };
    for (const Case& c : cases) {
        uint32_t px = 0;
        const int type =
            hd_classify_corner(c.E, c.F, c.H, c.I, c.B, c.D, c.C, c.G, c.F4, c.H5, c.I4, c.I5, &px);
        EXPECT_EQ(type, c.type) << c.name;
        // Rows that expect no blend carry px 0 only as a filler, so the colour is compared only
        // when both types are nonzero.
        if (type != 0 && c.type != 0) {
            EXPECT_EQ(px, c.px) << c.name << ": px " << hex(px);
        }
    }
}

// An isolated black pixel on white: the centre tile of a 5 x 5 frame at each scale.
TEST(HdTileBlend, IsolatedBlackOnWhite) {
    // At scale 3 a corner cell takes 224/256 of white over black, 223, and the contrast step adds
    // 223 / 16 = 13, giving 236 or 0xEC. A middle edge cell is blended at a quarter by two
    // corners, 63 and then 111, and ends at 117 or 0x75. At scale 2 a cell goes from 127 to 134,
    // or 0x86.
    const uint32_t K = 0xECECECFFu, M = 0x757575FFu, O = BLACK, W = WHITE, J = 0xCACACAFFu, N = 0x424242FFu;
    struct Case {
        int s;
        std::vector<uint32_t> tile;
    } cases[] = {
        {2, {0x868686FFu, 0x868686FFu, 0x868686FFu, 0x868686FFu}},
        {3, {K, M, K, M, O, M, K, M, K}},
        {4, {W, J, J, W, J, N, N, J, J, N, N, J, W, J, J, W}},
    };
    // In a 5 x 5 frame the centre pixel has its whole neighbourhood, two pixels each way, inside
    // the picture, so edge clamping plays no part.
    std::vector<uint32_t> src(25, WHITE);
    src[12] = BLACK;
    for (const Case& c : cases) {
        const std::vector<uint32_t> out = run(src, 5, 5, c.s);
        const int ow = 5 * c.s;
        for (int row = 0; row < c.s; row++)
            for (int col = 0; col < c.s; col++)
                EXPECT_EQ(hex(out[static_cast<size_t>(2 * c.s + row) * ow + 2 * c.s + col]),
                          hex(c.tile[row * c.s + col]))
                    << "scale " << c.s << " cell (" << col << "," << row << ")";
    }
}

// A one-pixel black diagonal across a white 6 x 6 frame at scale 2.
TEST(HdTileBlend, DiagonalLine) {
    const int n = 6;
    std::vector<uint32_t> src(n * n, WHITE);
    for (int k = 0; k < n; k++) src[k * n + k] = BLACK;
    std::vector<uint32_t> want(4 * n * n, WHITE);
    // Sets one cell of the 2 x 2 tile that belongs to source pixel (x, y), where col and row are 0
    // or 1.
    auto put = [&](int x, int y, int col, int row, uint32_t v) {
        want[(2 * y + row) * 2 * n + 2 * x + col] = v;
    };
    for (int k = 0; k < n; k++) {
        // At both ends of the line, clamping makes a neighbour outside the frame repeat the end
        // pixel itself. That pixel then equals one side neighbour at its top-right and bottom-left
        // corners, so neither fires and the tile stays black.
        const bool end = k == 0 || k == n - 1;
        put(k, k, 0, 0, BLACK);
        put(k, k, 1, 1, BLACK);
        put(k, k, 1, 0, end ? BLACK : 0x868686FFu);
        put(k, k, 0, 1, end ? BLACK : 0x868686FFu);
        // Half black over white is 127, and the contrast step moves it a sixteenth of the
        // difference of -128 further from white: 127 - 8 = 119, or 0x77.
        if (k > 0) put(k - 1, k, 1, 0, 0x777777FFu);     // left of the line: its top-right corner
        if (k < n - 1) put(k + 1, k, 0, 1, 0x777777FFu); // right of the line: its bottom-left corner
    }
    const std::vector<uint32_t> got = run(src, n, n, 2);
    EXPECT_EQ(first_difference(want, got, 2 * n), "") << picture(got, 2 * n, 2 * n);
}

// Alpha: unblended tiles keep the source alpha bit for bit; blended tiles are opaque.
TEST(HdTileBlend, AlphaRule) {
    std::vector<uint32_t> src(9, 0xFFFFFF00u);
    // The dot differs from its neighbours on all sides, so its four corners fire and at scale 2
    // cover its four cells. A background pixel has at most one side neighbour that is the dot, so
    // each of its corners still finds an equal neighbour and stays unblended.
    src[4] = 0x00000010u;
    const std::vector<uint32_t> out = run(src, 3, 3, 2);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            const uint32_t v = out[y * 6 + x];
            if (x / 2 == 1 && y / 2 == 1) {
                EXPECT_EQ(v & 0xFF, 0xFFu) << "dot cell (" << x << "," << y << ") " << hex(v);
            } else {
                EXPECT_EQ(v, 0xFFFFFF00u) << "background (" << x << "," << y << ") " << hex(v);
            }
        }
}

// Frames where no corner can fire are plain copies, alpha included: uniform frames, a one-pixel
// checkerboard, and frames one pixel wide or high whatever their content.
TEST(HdPlainCopy, NoCornerFires) {
    std::mt19937 rng(7);
    // Alpha is random as well, so the copy is checked on all four bytes. In a frame one pixel wide
    // the clamped left and right neighbours equal the pixel itself, and in one a pixel high the
    // upper and lower ones do; each corner needs both of its side neighbours to differ.
    auto random_frame = [&](int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (uint32_t& p : px) p = rng();
        return px;
    };
    struct Case {
        const char* name;
        int w, h;
        std::vector<uint32_t> src;
    } cases[] = {
        {"uniform opaque", 9, 7, std::vector<uint32_t>(63, 0x336699FFu)},
        {"uniform translucent", 4, 5, std::vector<uint32_t>(20, 0x11223344u)},
        {"one pixel", 1, 1, {0xABCDEF01u}},
        {"one pixel wide", 1, 40, random_frame(1, 40)},
        {"one pixel high", 40, 1, random_frame(40, 1)},
        {"checkerboard", 8, 8, {}},
    };
    // Fills the empty checkerboard row, which has to remain at index 5. Away from the frame's
    // edges both corner sums are zero there, and equal sums do not fire.
    for (int k = 0; k < 64; k++) cases[5].src.push_back(((k % 8) + (k / 8)) % 2 ? WHITE : BLACK);
    for (const Case& c : cases)
        for (int s = 2; s <= 4; s++) {
            std::vector<uint32_t> want(static_cast<size_t>(c.w) * s * c.h * s);
            // Builds the plain enlargement by mapping each output index back to its source pixel.
            // With width 9 and scale 2, k = 40 is output row 2, column 4, which is source row 1,
            // column 2, or src[11].
            for (size_t k = 0; k < want.size(); k++)
                want[k] = c.src[(k / (c.w * s)) / s * c.w + (k % (c.w * s)) / s];
            EXPECT_EQ(first_difference(want, run(c.src, c.w, c.h, s), c.w * s), "")
                << c.name << " at scale " << s;
        }
}

// The 16 x 4 source needs 256 pixels at scale 2, 576 at 3 and 1024 at 4. Scale 1 is raised to 2,
// so a capacity of 64 is still too small. In the huge case the full product is 2^64, which wraps
// to 0 in 64 bits, so a check on the wrapped product would let it through.
TEST(HdEntry, RejectedArgumentsWriteNothing) {
    const std::vector<uint32_t> src(16 * 4, BLACK);
    struct Case {
        const char* name;
        bool null_src, null_dst;
        int w, h, scale;
        size_t capacity;
    } cases[] = {
        {"null source", true, false, 16, 4, 2, 256},
        {"null destination", false, true, 16, 4, 2, 256},
        {"zero width", false, false, 0, 4, 2, 256},
        {"zero height", false, false, 16, 0, 2, 256},
        {"negative width", false, false, -1, 4, 2, 256},
        {"negative height", false, false, 16, -4, 2, 256},
        {"one pixel short", false, false, 16, 4, 2, 255},
        {"sized for scale 1", false, false, 16, 4, 1, 64},
        {"sized for scale 3 at 4", false, false, 16, 4, 4, 576},
        {"huge size", false, false, 1 << 30, 1 << 30, 4, 256},
    };
    for (const Case& c : cases) {
        // Room for the 16 x 4 picture at scale 4, the largest, and refilled for each case so that
        // a stray write is blamed on the right row.
        std::vector<uint32_t> dst(1024, SENTINEL);
        const int rc = kz_hd_upscale(c.null_src ? nullptr : src.data(), c.w, c.h,
                                     c.null_dst ? nullptr : dst.data(), c.scale, c.capacity);
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_EQ(dst, std::vector<uint32_t>(1024, SENTINEL)) << c.name;
    }
}

TEST(HdEntry, ScaleIsClamped) {
    const std::vector<uint32_t> src = upscale_busy_frame(12, 9, 3);
    struct Case {
        int asked, used;
    } cases[] = {{1, 2}, {0, 2}, {-5, 2}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {9, 4}};
    for (const Case& c : cases) {
        const size_t size = static_cast<size_t>(12) * 9 * c.used * c.used;
        // The eight extra pixels are a guard behind the output; the call is told only about the
        // first size pixels.
        std::vector<uint32_t> got(size + 8, SENTINEL);
        ASSERT_EQ(kz_hd_upscale(src.data(), 12, 9, got.data(), c.asked, size), 0) << "scale " << c.asked;
        for (size_t k = size; k < got.size(); k++)
            EXPECT_EQ(got[k], SENTINEL) << "past the end, scale " << c.asked;
        got.resize(size);
        EXPECT_EQ(first_difference(upscale_ref::upscale(src, 12, 9, c.used), got, 12 * c.used), "")
            << "scale " << c.asked;
    }
}

// The production code against the test-only per-corner tables on small random pictures of two
// and three colours (a third of them with a colour that differs from another only in alpha).
TEST(HdReference, RandomFewColourPictures) {
    const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 5}, {5, 4}, {8, 8}, {11, 7}};
    std::mt19937 rng(2024);
    // Indexed by scale - 2, corner and type; type 0 counts corners that did not fire.
    long seen[3][4][4] = {};
    // Declared outside both loops, so three differing pictures end the comparison at the remaining
    // scales too and keep the failure log short.
    int mismatches = 0;
    for (int s = 2; s <= 4; s++)
        for (int round = 0; round < 600 && mismatches < 3; round++) {
            const int w = sizes[round % 8][0], h = sizes[round % 8][1];
            const int colours = 2 + round % 2;
            uint32_t palette[3];
            for (uint32_t& c : palette) c = rng() | 0xFF;
            // The last colour in use becomes the first one with alpha 0: unequal, yet at distance
            // 0. With two colours every distance in the picture is then zero, no corner sum can be
            // smaller than the other, and the result must be a copy.
            if (round % 3 == 0) palette[colours - 1] = palette[0] & ~0xFFu;
            std::vector<uint32_t> src(static_cast<size_t>(w) * h);
            for (uint32_t& p : src) p = palette[rng() % colours];
            const std::vector<uint32_t> want = upscale_ref::upscale(src, w, h, s, seen[s - 2]);
            const std::string diff = first_difference(want, run(src, w, h, s), w * s);
            if (!diff.empty()) mismatches++;
            EXPECT_EQ(diff, "") << "scale " << s << ", " << w << " x " << h << " picture:\n"
                                << picture(src, w, h);
        }
    // Every scale, corner and edge type must have come up, or the comparison proves little.
    const char* corner_names[] = {"bottom-right", "bottom-left", "top-right", "top-left"};
    // Type 0 is left out, since only the three blending types have cell rules to cover.
    for (int s = 0; s < 3; s++)
        for (int corner = 0; corner < 4; corner++)
            for (int type = 1; type <= 3; type++)
                EXPECT_GT(seen[s][corner][type], 0) << "scale " << s + 2 << " " << corner_names[corner]
                                                    << " type " << type << " never came up";
}

TEST(HdReference, BusyFrame) {
    const std::vector<uint32_t> src = upscale_busy_frame(64, 48, 11);
    for (int s = 2; s <= 4; s++)
        EXPECT_EQ(first_difference(upscale_ref::upscale(src, 64, 48, s), run(src, 64, 48, s), 64 * s), "")
            << "scale " << s;
}

TEST(HdRows, SubRangeWritesOnlyItsRows) {
    const int w = 10, h = 13;
    const std::vector<uint32_t> src = upscale_busy_frame(w, h, 5);
    for (int s = 2; s <= 4; s++) {
        const std::vector<uint32_t> whole = run(src, w, h, s);
        std::vector<uint32_t> part(whole.size(), SENTINEL);
        // The job is filled in by hand so that upscale_rows runs on its own, without the entry's
        // argument checks.
        hd_job_t job{src.data(), part.data(), w, h, s, {0}};
        // Source rows 5 to 8, the end being exclusive, so at scale 3 output rows 15 to 26 are
        // written. Comparing them with the whole frame also shows that rows at the border of the
        // range still read their neighbours outside it.
        upscale_rows(&job, 5, 9);
        for (size_t k = 0; k < part.size(); k++) {
            const int row = static_cast<int>(k / (w * s));
            if (row >= 5 * s && row < 9 * s) {
                ASSERT_EQ(part[k], whole[k]) << "scale " << s << " written row " << row;
            } else {
                ASSERT_EQ(part[k], SENTINEL) << "scale " << s << " row " << row << " should be untouched";
            }
        }
    }
}

} // namespace
