// Panel pictures baked on the CPU: background, trim, image fitting, drawn art.
#include "bezel/bezel_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Px {
    int r, g, b;
};
Px at(const std::vector<uint32_t>& v, int pw, int x, int y) {
    uint32_t p = v[size_t(y) * size_t(pw) + size_t(x)];
    return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}
std::string str(Px p) {
    char b[40];
    std::snprintf(b, sizeof b, "(%d, %d, %d)", p.r, p.g, p.b);
    return b;
}
#define EXPECT_PX(v, pw, x, y, R, G, B)                                                                      \
    EXPECT_EQ(str(at(v, pw, x, y)), str(Px{R, G, B})) << "pixel " << x << "," << y

bool all_opaque(const std::vector<uint32_t>& v) {
    for (uint32_t p : v)
        if ((p >> 24) != 0xFF) return false;
    return true;
}

std::vector<uint32_t> solid(int w, int h, uint32_t c) {
    return std::vector<uint32_t>(size_t(w) * size_t(h), c);
}

TEST(BezelArt, BevelWidthIsAFractionOfThePanelWithinLimits) {
    struct Case {
        int pw, bw;
    } cases[] = {{160, 9}, {1, 6}, {50, 6}, {100, 6}, {120, 7}, {218, 12}, {560, 12}, {236, 12}};
    for (const Case& c : cases) EXPECT_EQ(bezel_bevel_width(c.pw), c.bw) << c.pw;
}

TEST(BezelArt, ChassisBackgroundSpotValues) {
    std::vector<uint32_t> l, r;
    fill_cabinet_chassis(l, 160, 720, true);
    fill_cabinet_chassis(r, 160, 720, false);
    ASSERT_EQ(l.size(), 160u * 720u);
    EXPECT_TRUE(all_opaque(l));
    EXPECT_PX(l, 160, 159, 0, 22, 39, 42); // inner edge: green glow, even row, no hatch
    EXPECT_PX(l, 160, 0, 1, 12, 16, 22);   // outer edge: no shade, odd row
    EXPECT_PX(l, 160, 3, 1, 17, 21, 27);   // hatch +5 where (x + y) mod 4 = 0
    EXPECT_PX(r, 160, 0, 360, 28, 42, 58); // right inner edge: blue glow
    EXPECT_PX(r, 160, 80, 100, 21, 26, 34);
}

TEST(BezelArt, TrimAndOuterEdgeSpotValues) {
    std::vector<uint32_t> l;
    fill_cabinet_chassis(l, 160, 720, true);
    bake_cabinet_bevels(l, 160, 720, true);
    // Row 0 has the weakest pulse (0.72); trim columns counted from the inner edge x = 159.
    EXPECT_PX(l, 160, 159, 0, 5, 7, 11);
    EXPECT_PX(l, 160, 158, 0, 5, 7, 11);
    EXPECT_PX(l, 160, 157, 0, 16, 22, 30);
    EXPECT_PX(l, 160, 156, 0, 65, 222, 134); // accent lit
    EXPECT_PX(l, 160, 155, 0, 46, 160, 96);  // accent dimmed
    EXPECT_PX(l, 160, 154, 0, 21, 23, 28);   // k = 5
    EXPECT_PX(l, 160, 152, 0, 16, 19, 22);   // k = 7
    EXPECT_PX(l, 160, 151, 0, 8, 11, 16);    // k = bw - 1
    EXPECT_PX(l, 160, 150, 0, 26, 65, 53);   // first glow column beyond the trim
    EXPECT_PX(l, 160, 0, 1, 8, 11, 15);      // outermost column pulled toward (4, 6, 9)

    std::vector<uint32_t> r;
    fill_cabinet_chassis(r, 160, 720, false);
    bake_cabinet_bevels(r, 160, 720, false);
    EXPECT_PX(r, 160, 0, 0, 5, 7, 11);
    EXPECT_PX(r, 160, 8, 0, 8, 11, 16);
    EXPECT_TRUE(all_opaque(r));
}

TEST(BezelArt, ShortImageIsCentredAndFeathered) {
    const int pw = 160, ph = 720;
    std::vector<uint32_t> out, bg;
    build_panel_texture(solid(120, 60, 0xFF'C8'64'32), 120, 60, pw, ph, true, false, 0, out);
    fill_cabinet_chassis(bg, pw, ph, true);
    ASSERT_EQ(out.size(), size_t(pw) * ph);
    EXPECT_TRUE(all_opaque(out));
    // 151 art columns: 60 rows become lround(75.5) = 76, centred in rows 8..713: rows 323..398.
    // The feather is 76 / 8 = 9 rows, so row 332 is the first at full strength.
    EXPECT_EQ(str(at(out, pw, 50, 322)), str(at(bg, pw, 50, 322)));
    EXPECT_EQ(str(at(out, pw, 50, 399)), str(at(bg, pw, 50, 399)));
    EXPECT_PX(out, pw, 50, 332, 200, 100, 50);
    EXPECT_PX(out, pw, 50, 389, 200, 100, 50);
    Px edge = at(out, pw, 50, 323), in = at(out, pw, 50, 327);
    EXPECT_LT(edge.r, 40) << "first row only 2.8% art";
    EXPECT_GT(in.r, edge.r);
    EXPECT_LT(in.r, 200);
    // The rule two rows above the art is tinted toward the accent, strongest in the middle.
    Px rule_mid = at(out, pw, 75, 321), rule_end = at(out, pw, 5, 321), plain = at(bg, pw, 75, 321);
    EXPECT_GT(rule_mid.g, plain.g + 30);
    EXPECT_LT(rule_end.g, rule_mid.g);
}

TEST(BezelArt, TallImageIsCroppedEvenlyBelowThePlate) {
    const int pw = 160, ph = 720;
    // Row r of the image has red = r / 4, so the rows shown tell where the crop fell.
    std::vector<uint32_t> img(100 * 1000);
    for (int y = 0; y < 1000; y++)
        for (int x = 0; x < 100; x++) img[size_t(y) * 100 + x] = 0xFF000000u | uint32_t(y / 4) << 16 | 0x40;
    std::vector<uint32_t> out;
    build_panel_texture(img, 100, 1000, pw, ph, false, true, 219.6f, out);
    // Art starts at ceil(8.64 + 219.6 + 6) = 235 and ends at 714; x0 is the trim width 9.
    // 479 rows of 1.51 scale show source rows 341.4 .. 658.6: the middle of the image.
    Px mid = at(out, pw, 60, 235 + 240);
    EXPECT_NEAR(mid.r, (341.4 + 240 / 1.51) / 4, 1.5);
    EXPECT_EQ(mid.b, 0x40);
    Px top = at(out, pw, 60, 235 + 12), first = at(out, pw, 60, 235);
    EXPECT_NEAR(top.r, (341.4 + 12 / 1.51) / 4, 1.5);
    EXPECT_LT(first.b, 0x40) << "12-row feather starts faint";
}

TEST(BezelArt, PanelsNarrowerThanTheTrimAreSafe) {
    // Room under one pixel: the image is not fitted at all, the panel is background and trim.
    for (int pw : {1, 3, 5, 6, 7, 12, 14}) {
        for (bool left : {true, false}) {
            std::vector<uint32_t> out, drawn;
            build_panel_texture(solid(8, 8, 0xFFFFFFFF), 8, 8, pw, 40, left, true, 30, out);
            ASSERT_EQ(out.size(), size_t(pw) * 40) << pw;
            EXPECT_TRUE(all_opaque(out)) << pw;
            bake_drawn_art(drawn, pw, 40, left);
            ASSERT_EQ(drawn.size(), size_t(pw) * 40) << pw;
            EXPECT_TRUE(all_opaque(drawn)) << pw;
        }
    }
    // One pixel of room: exactly the column next to the trim takes the image on the right panel.
    std::vector<uint32_t> one;
    build_panel_texture(solid(8, 8, 0xFFFFFFFF), 8, 8, 7, 400, false, false, 0, one);
    EXPECT_EQ(one.size(), 7u * 400u);
}

TEST(BezelArt, DrawnArtIsDeterministicOpaqueAndThemedPerSide) {
    std::vector<uint32_t> a, b, r;
    bake_drawn_art(a, 160, 720, true);
    bake_drawn_art(b, 160, 720, true);
    bake_drawn_art(r, 160, 720, false);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(all_opaque(a));
    EXPECT_NE(a, r);
    // The glow brightens the middle of the panel beyond the plain background.
    std::vector<uint32_t> bg;
    fill_cabinet_chassis(bg, 160, 720, true);
    EXPECT_GT(at(a, 160, 80, 418).g, at(bg, 160, 80, 418).g);
    // Sphere 0 sits at row (int)(0.34 * 720) = 244, column (int)((0.48 + 0.25 sin 0.3) * 160) = 88
    // on the left panel; its rim (not its middle) carries most of the colour.
    Px centre = at(a, 160, 88, 244);
    EXPECT_GT(centre.g, at(bg, 160, 88, 244).g);
}

// The drawn art over a given background, written out from its description: the glow, then the
// sixteen spheres with their rims and highlights, each blend rounding to the nearest level.
std::vector<uint32_t> described_drawn_art(std::vector<uint32_t> v, int pw, int ph, bool left) {
    const float k[3] = {left ? 56.0f : 64.0f, left ? 225.0f : 170.0f, left ? 155.0f : 250.0f};
    const float phase = left ? 0.3f : 1.7f;
    auto blend = [](uint32_t& c, const float* to, float a) {
        uint32_t o = 0xFF000000u;
        for (int ch = 0; ch < 3; ch++) {
            const int sh = 16 - 8 * ch;
            const float was = float(c >> sh & 0xFF);
            const int n = std::clamp(int(was * (1 - a) + to[ch] * a + 0.5f), 0, 255);
            o |= uint32_t(n) << sh;
        }
        c = o;
    };
    const float white[3] = {245, 255, 255};
    for (int y = 0; y < ph; y++)
        for (int x = 0; x < pw; x++) {
            const float a = std::max(0.0f, 1 - std::fabs(float(x) / float(pw - 1) - 0.5f) * 1.9f) *
                            std::max(0.0f, 1 - std::fabs(float(y) / float(ph - 1) - 0.58f) * 1.8f) * 0.16f;
            if (a > 0.005f) blend(v[size_t(y) * size_t(pw) + size_t(x)], k, a);
        }
    for (int i = 0; i < 16; i++) {
        const float r = (0.065f + 0.018f * float(i % 5)) * float(pw);
        const int cy = int((0.34f + 0.041f * float(i) + 0.018f * std::sin(1.9f * float(i))) * float(ph));
        const int cx = int((0.48f + 0.25f * std::sin(2.4f * float(i) + phase)) * float(pw));
        for (int y = 0; y < ph; y++)
            for (int x = 0; x < pw; x++) {
                const float dx = float(x - cx), dy = float(y - cy);
                const float q = (dx * dx + dy * dy) / (r * r);
                if (q > 1) continue;
                uint32_t& c = v[size_t(y) * size_t(pw) + size_t(x)];
                blend(c, k, std::clamp((0.62f * std::pow(std::sqrt(q), 2.8f) + 0.08f) * 0.65f, 0.0f, 1.0f));
                const float hx = dx / r + 0.36f, hy = dy / r + 0.36f;
                const float g = 1 - 3.4f * std::sqrt(hx * hx + hy * hy);
                if (g > 0) blend(c, white, std::min(1.0f, 0.85f * g * g));
            }
    }
    return v;
}

TEST(BezelArt, DrawnArtFollowsItsDescriptionAwayFromTheTrim) {
    for (bool left : {true, false}) {
        for (int pw : {160, 237}) {
            const int ph = 720;
            std::vector<uint32_t> art, bg;
            bake_drawn_art(art, pw, ph, left);
            fill_cabinet_chassis(bg, pw, ph, left);
            const std::vector<uint32_t> want = described_drawn_art(bg, pw, ph, left);
            // The trim and its glow sit along the inner edge (the right side of the left panel),
            // the outer edge darkening along the other three.
            const int x0 = left ? 12 : 48, x1 = left ? pw - 48 : pw - 12;
            int wrong = 0;
            for (int y = 12; y < ph - 12; y++)
                for (int x = x0; x < x1; x++) {
                    const size_t i = size_t(y) * size_t(pw) + size_t(x);
                    if (art[i] == want[i]) continue;
                    if (wrong++ < 5)
                        ADD_FAILURE()
                            << (left ? "left " : "right ") << pw << " wide: pixel " << x << "," << y << " is "
                            << str(at(art, pw, x, y)) << ", described " << str(at(want, pw, x, y));
                }
            EXPECT_EQ(wrong, 0) << (left ? "left " : "right ") << pw;
        }
    }
}

} // namespace
