// The bezel's geometry and frame order, recorded through a canvas that draws nothing.
#include "bezel/bezel.h"
#include "bezel/bezel_hud.h"
#include "bezel/recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A disc is a run of consecutive one-row fills in one colour; its widest row gives the centre.
struct Disc {
    // half starts at -1, so the first row of a run is taken as the widest even when its width is
    // 0. cy is the top of that row, not its middle, which is why the checks on it allow 0.6 of a
    // pixel.
    float cx, cy, half;
    int rows;
};
// Any operation that does not match ends the run, be it another colour, another height or a line.
// Two discs of the same colour are therefore told apart only if something else is recorded between
// them; drawn back to back they would count as one.
std::vector<Disc> discs(const RecordingCanvas& c, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<Disc> out;
    bool in = false;
    for (const CanvasOp& o : c.ops) {
        bool match = o.kind == CanvasOp::Fill && o.h == 1 && o.r == r && o.g == g && o.b == b && o.a == a;
        if (!match) {
            in = false;
            continue;
        }
        if (!in) out.push_back({0, 0, -1, 0});
        in = true;
        Disc& d = out.back();
        d.rows++;
        // The strict comparison keeps the first of several equally wide rows, so cy comes from the
        // upper one when a disc has two widest rows.
        if (o.w / 2 > d.half) d.half = o.w / 2, d.cx = o.x + o.w / 2, d.cy = o.y;
    }
    return out;
}
// Shadow copies are included, so a string drawn with draw_text_shadow appears twice here. Use this
// to ask whether a text was drawn, not how often.
std::vector<std::string> texts(const RecordingCanvas& c) {
    std::vector<std::string> t;
    for (const CanvasOp& o : c.ops)
        if (o.kind == CanvasOp::Text) t.push_back(o.text);
    return t;
}
// The colour tells the text itself from its shadow, which holds the same string. The result points
// into c.ops, so it must not be used after more is recorded on that canvas or its ops are cleared.
const CanvasOp* find_text(const RecordingCanvas& c, const std::string& s, uint8_t r, uint8_t g, uint8_t b) {
    for (const CanvasOp& o : c.ops)
        if (o.kind == CanvasOp::Text && o.text == s && o.r == r && o.g == g && o.b == b) return &o;
    return nullptr;
}

// The two side panels of a 1280 x 720 window: a 4:3 picture 720 high is 960 wide, which leaves
// (1280 - 960) / 2 = 160 on either side.
const SDL_FRect kLeft160{0, 0, 160, 720};
const SDL_FRect kRight160{1120, 0, 160, 720};

// 1280 x 1024 has a ratio of 1.25, narrower than 4:3, so the game gets the whole window. At 1480 x
// 1000 a full-height picture would be 1333.3 wide and leave 73.3 a side; the expected 1280 x 960
// is still 4:3 but leaves 100. Sizes of zero or less are inactive and come back unchanged, with no
// division by the height showing up as a bad number.
TEST(BezelLayout, ActiveTestGameRectangleAndPlateHeight) {
    BezelRenderer br;
    BezelConfig on;
    struct Case {
        int w, h;
        bool active;
        SDL_FRect game;
    } cases[] = {
        {1280, 720, true, {160, 0, 960, 720}},    {1920, 1080, true, {240, 0, 1440, 1080}},
        {2560, 1080, true, {560, 0, 1440, 1080}}, {1280, 1024, false, {0, 0, 1280, 1024}},
        {1480, 1000, true, {100, 20, 1280, 960}}, {0, 720, false, {0, 0, 0, 720}},
        {1280, 0, false, {0, 0, 1280, 0}},        {-5, 10, false, {0, 0, -5, 10}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(br.is_active(c.w, c.h, on), c.active) << c.w << "x" << c.h;
        SDL_FRect g = br.compute_game_rect(c.w, c.h, on);
        EXPECT_NEAR(g.x, c.game.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(g.y, c.game.y, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(g.w, c.game.w, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(g.h, c.game.h, 0.01) << c.w << "x" << c.h;
    }
    BezelConfig off;
    off.bezel = false;
    EXPECT_FALSE(br.is_active(1920, 1080, off));
    // The first two heights are 0.305 of the panel height: 0.305 x 720 = 219.6 and 0.305 x 1080 =
    // 329.4. The 100 x 1000 panel is far narrower for its height, and its 145 is 1.45 times the
    // width instead.
    EXPECT_NEAR(BezelRenderer::hud_plate_height(160, 720), 219.6, 1e-3);
    EXPECT_NEAR(BezelRenderer::hud_plate_height(240, 1080), 329.4, 1e-3);
    EXPECT_NEAR(BezelRenderer::hud_plate_height(100, 1000), 145, 1e-3);
    EXPECT_NEAR(BezelRenderer::hud_plate_height(20, 200), 68, 1e-3); // capped at 0.34 h
}

TEST(BezelHud, PlateLayoutOfA160By720Panel) {
    // The two plates mirror each other. The left one ends at 4 + 143 = 147, leaving 13 = bw + 4
    // pixels towards the game; the right one starts at 1120 + 9 + 4 = 1133, leaving the same 13.
    // The inner width is the plate less both margins: 143 - 2 x 6.435 = 130.13.
    HudPlateLayout l = hud_plate_layout(kLeft160, true), r = hud_plate_layout(kRight160, false);
    EXPECT_EQ(l.bw, 9);
    EXPECT_FLOAT_EQ(l.px, 4);
    EXPECT_NEAR(l.py, 8.64, 1e-4);
    EXPECT_FLOAT_EQ(l.pw, 143);
    EXPECT_NEAR(l.ph, 219.6, 1e-4);
    EXPECT_NEAR(l.m, 6.435, 1e-4);
    EXPECT_NEAR(l.iw, 130.13, 1e-3);
    EXPECT_EQ(l.ts, 1);
    EXPECT_EQ(l.hh, 22);
    EXPECT_FLOAT_EQ(r.px, 1133);
}

TEST(BezelHud, PrimitiveShapes) {
    // The expected numbers follow a whole size n, with n + 1 strips and a base 1 + 1.7n wide. Size
    // 6 gives 7 strips and 11.2; 2.6 counts as 3, giving 4 strips and 6.1; 0.4 is raised to 2,
    // giving 3 strips and 4.4.
    struct ArrowCase {
        float size;
        int strips;
        float widest;
    } arrows[] = {{0.4f, 3, 4.4f}, {6, 7, 11.2f}, {2.6f, 4, 6.1f}};
    for (const ArrowCase& a : arrows) {
        for (int dir = 0; dir < 4; dir++) {
            RecordingCanvas c;
            fill_arrow(c, 50, 50, a.size, dir, 1, 2, 3, 4);
            ASSERT_EQ(c.count(CanvasOp::Fill), a.strips) << a.size;
            const CanvasOp& tip = c.ops.front();
            const CanvasOp& base = c.ops.back();
            // Directions 0 and 1 are stacked from rows, so the span across the arrow is the width;
            // 2 and 3 are built from columns, so it is the height. The tip is recorded first and
            // the base last in all four.
            float tip_span = dir < 2 ? tip.w : tip.h, base_span = dir < 2 ? base.w : base.h;
            EXPECT_FLOAT_EQ(tip_span, 1) << a.size << " dir " << dir;
            EXPECT_NEAR(base_span, a.widest, 1e-4) << a.size << " dir " << dir;
            EXPECT_EQ(tip.a, 4);
        }
    }
    // Up: the tip is the top strip; right: the tip is the rightmost column.
    RecordingCanvas up, right;
    fill_arrow(up, 50, 50, 6, 0, 0, 0, 0, 255);
    fill_arrow(right, 50, 50, 6, 3, 0, 0, 0, 255);
    // The arrow is centred on the given point: with size 6 the tip lies 3 pixels from 50, at 47
    // going up and at 53 going right.
    EXPECT_FLOAT_EQ(up.ops.front().y, 47);
    EXPECT_FLOAT_EQ(right.ops.front().x, 53);

    RecordingCanvas o1, o2, o3;
    draw_rect_outline(o1, 0, 0, 10, 2, 1, 1, 1, 1);
    EXPECT_EQ(o1.count(CanvasOp::Fill), 2);
    draw_rect_outline(o2, 0, 0, 0, 10, 1, 1, 1, 1);
    ASSERT_EQ(o2.count(CanvasOp::Fill), 2);
    EXPECT_EQ(o2.ops[0].w, 1);
    draw_rect_outline(o3, 0, 0, 10, 10, 1, 1, 1, 1);
    EXPECT_EQ(o3.count(CanvasOp::Fill), 4);

    // A row at distance dy from the centre is 2 * sqrt(r * r - dy * dy) wide. For r = 2.5 that is
    // 3 at dy = 2, 4.583 at dy = 1 and 5 in the middle.
    struct DiscCase {
        float r;
        std::vector<float> widths;
    } ds[] = {{2.5f, {3, 4.583f, 5, 4.583f, 3}}, {0.05f, {}}};
    for (const DiscCase& d : ds) {
        RecordingCanvas c;
        fill_disc(c, 10, 10, d.r);
        ASSERT_EQ(c.ops.size(), d.widths.size()) << d.r;
        for (size_t i = 0; i < d.widths.size(); i++) EXPECT_NEAR(c.ops[i].w, d.widths[i], 1e-3) << d.r;
    }
    // Rows -5 to 5 would be 11, but the two at dy = 5 and -5 have no width and are left out, so 9
    // remain.
    RecordingCanvas five;
    fill_disc(five, 0, 0, 5);
    EXPECT_EQ(five.count(CanvasOp::Fill), 9);

    RecordingCanvas ring;
    draw_ring(ring, 10, 20, 4, 8);
    ASSERT_EQ(ring.count(CanvasOp::Line), 8);
    EXPECT_FLOAT_EQ(ring.ops[0].x, 14);                             // starts right of the centre
    EXPECT_NEAR(ring.ops[1].y, 20 + 4 * std::sin(0.785398f), 1e-4); // then clockwise (down on screen)

    // Under a render scale the canvas receives coordinates divided by that scale, so multiplying
    // the recorded x and y by it gives screen pixels again. The shadow comes first and the text
    // over it, and the last operation puts the scale back to 1; without that, whatever is drawn
    // next would be enlarged too.
    for (float scale : {1.0f, 2.0f}) {
        RecordingCanvas t;
        draw_text_shadow(t, 10, 20, scale, 9, 9, 9, "HI");
        std::vector<CanvasOp> txt;
        for (const CanvasOp& o : t.ops)
            if (o.kind == CanvasOp::Text) txt.push_back(o);
        ASSERT_EQ(txt.size(), 2u);
        float off = scale == 2 ? 1.3f : 1.0f;
        EXPECT_NEAR(txt[0].x * scale, 10 + off, 1e-4);
        EXPECT_NEAR(txt[0].y * scale, 20 + off, 1e-4);
        EXPECT_EQ(txt[0].a, 210);
        EXPECT_FLOAT_EQ(txt[1].x * scale, 10);
        EXPECT_EQ(txt[1].scale, scale);
        EXPECT_EQ(t.ops.back().kind, CanvasOp::Scale);
        EXPECT_EQ(t.ops.back().scale, 1);
    }
    // Empty text, a scale close to zero and a null pointer must leave no operation at all, not
    // even a change of scale.
    RecordingCanvas none;
    draw_text_shadow(none, 0, 0, 1, 1, 1, 1, "");
    draw_text_shadow(none, 0, 0, 0.005f, 1, 1, 1, "X");
    draw_text_shadow(none, 0, 0, 1, 1, 1, 1, nullptr);
    EXPECT_TRUE(none.ops.empty());
}

TEST(BezelHud, PlateShape) {
    RecordingCanvas c;
    draw_hud_plate(c, 4, 8.64f, 143, 219.6f, 68, 232, 140);
    auto shadow = c.fills(0, 0, 0, 115);
    ASSERT_EQ(shadow.size(), 1u);
    // The shadow reaches one pixel past the plate on both sides: x is 4 - 1 = 3 and the width 143
    // + 2 = 145.
    EXPECT_FLOAT_EQ(shadow[0].x, 3);
    EXPECT_FLOAT_EQ(shadow[0].w, 145);
    EXPECT_EQ(c.fills(13, 20, 29, 234).size(), 1u); // top band
    EXPECT_EQ(c.fills(7, 11, 17, 234).size(), 1u);  // bottom band
    auto header = c.fills(68, 232, 140, 24);
    ASSERT_EQ(header.size(), 1u);
    EXPECT_FLOAT_EQ(header[0].h, 22);
    EXPECT_EQ(c.fills(130, 155, 175, 130).size(), 2u); // rivets
    // A plate too narrow for its body keeps only the outline and the rivets.
    RecordingCanvas thin;
    draw_hud_plate(thin, 0, 0, -3, 50, 1, 2, 3);
    EXPECT_EQ(thin.fills(0, 0, 0, 115).size(), 0u);
    EXPECT_EQ(thin.fills(130, 155, 175, 130).size(), 2u);
}

TEST(BezelControls, GeometryOfThe160By720Panel) {
    BezelRenderer br;
    GameTelemetry t;
    RecordingCanvas c;
    br.draw_controls(c, kLeft160, t, 0);
    // Rings: two of 24 segments for the joystick, one of 16 for each released button.
    EXPECT_EQ(c.count(CanvasOp::Line), 24 + 24 + 2 + 3 + 4 * 16);
    const float jr = 27.17f;
    const CanvasOp* inner = nullptr;
    // Keeping the first matching segment matters: a ring starts right of its centre, so that
    // segment's x is the centre plus the radius and its y is the centre's own. The centre 75.5 is
    // the middle of the plate, 4 + 143 / 2.
    for (const CanvasOp& o : c.ops)
        if (o.kind == CanvasOp::Line && o.r == 62 && o.g == 175 && !inner) inner = &o;
    ASSERT_TRUE(inner);
    EXPECT_NEAR(inner->x, 75.5 + jr, 0.01);
    EXPECT_NEAR(inner->y, 89.89, 0.01);

    // Knob at rest in the centre, radius 10.05.
    auto body = discs(c, 26, 130, 85, 255);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_NEAR(body[0].cx, 75.5, 0.01);
    EXPECT_NEAR(body[0].cy, 89.89, 0.6);
    EXPECT_NEAR(body[0].half, 10.05, 0.05);

    // Released button rings start at (bx + br, by).
    const float bxs[4] = {29.03f, 60.01f, 91.0f, 121.99f};
    int k = 0;
    for (size_t i = 0; i < c.ops.size(); i++) {
        const CanvasOp& o = c.ops[i];
        // All 16 segments of a ring share the alpha, so a ring's start is recognised as a line
        // that does not follow another line. The test on i keeps ops[i - 1] inside the vector, and
        // the assertion below keeps k inside bxs.
        if (o.kind == CanvasOp::Line && o.a == 185 && (i == 0 || c.ops[i - 1].kind != CanvasOp::Line)) {
            ASSERT_LT(k, 4);
            EXPECT_NEAR(o.x, bxs[k] + 13.59, 0.02) << "button " << k;
            EXPECT_NEAR(o.y, 156.87, 0.02) << "button " << k;
            k++;
        }
    }
    EXPECT_EQ(k, 4);

    // Unlit pills 62.57 x 25.25 at y 195.55; START at 10.44, COIN at 78.0; no halos.
    auto pills = c.fills(12, 19, 26, 225);
    // Together the pills fill the inner width of the plate: 62.57 + 5 + 62.57 is about 130.13,
    // starting at 4 + 6.435 = 10.44.
    ASSERT_EQ(pills.size(), 2u);
    EXPECT_NEAR(pills[0].x, 10.44, 0.01);
    EXPECT_NEAR(pills[1].x, 78.0, 0.01);
    EXPECT_NEAR(pills[0].y, 195.55, 0.01);
    EXPECT_NEAR(pills[0].w, 62.57, 0.01);
    EXPECT_NEAR(pills[0].h, 25.25, 0.01);
    EXPECT_EQ(discs(c, 70, 255, 150, 70).size(), 0u) << "no input: the LED has no glow";
    EXPECT_EQ(discs(c, 35, 95, 65, 255).size(), 1u);
    EXPECT_TRUE(find_text(c, "P1 CONTROLS", 185, 255, 210));
    EXPECT_TRUE(find_text(c, "START", 155, 175, 185));
}

TEST(BezelControls, StickAndLightsFollowTheInputs) {
    BezelRenderer br;
    const float jx = 75.5f, jy = 89.89f, jr = 27.17f;
    // Opposite directions cancel: left with right leaves the knob in the centre in its resting
    // colour, and up with down and right leans purely right. A full lean is 0.56 * jr, about 15.2
    // pixels; on a diagonal it is divided by the square root of 2, about 10.8 on both axes, so the
    // knob travels no further than on a straight push.
    struct Case {
        bool up, down, left, right;
        float dx, dy; // expected lean of the knob
        bool pushed;
    } cases[] = {
        {true, false, true, false, -0.56f * jr / std::sqrt(2.0f), -0.56f * jr / std::sqrt(2.0f), true},
        {false, false, true, true, 0, 0, false},
        {false, true, false, false, 0, 0.56f * jr, true},
        {true, true, false, true, 0.56f * jr, 0, true},
    };
    for (const Case& k : cases) {
        GameTelemetry t;
        t.joy_up = k.up, t.joy_down = k.down, t.joy_left = k.left, t.joy_right = k.right;
        RecordingCanvas c;
        br.draw_controls(c, kLeft160, t, 0);
        auto body = k.pushed ? discs(c, 42, 195, 115, 255) : discs(c, 26, 130, 85, 255);
        ASSERT_EQ(body.size(), 1u);
        EXPECT_NEAR(body[0].cx, jx + k.dx, 0.02);
        EXPECT_NEAR(body[0].cy, jy + k.dy, 0.6);
        // Counts the inputs, not the resulting lean, so left with right expects two arrow glows
        // and a lit LED although the knob does not move.
        int held = k.up + k.down + k.left + k.right;
        EXPECT_EQ(int(discs(c, 60, 255, 150, 72).size()), held) << "one glow per held arrow";
        EXPECT_EQ(discs(c, 70, 255, 150, 70).size(), 1u) << "status LED glows";
    }

    // COIN's halo pulses between (int)(0.1 * 85) = 8 and 85; pressed buttons glow in their colour.
    GameTelemetry t;
    t.coin = true;
    t.button[2] = true;
    // The two times are a quarter turn either side of zero for a wave of 5 radians a second, which
    // puts them at its trough and its crest.
    for (auto [sec, alpha] : {std::pair{-float(M_PI) / 10, 8}, std::pair{float(M_PI) / 10, 85}}) {
        RecordingCanvas c;
        br.draw_controls(c, kLeft160, t, sec);
        auto halo = c.fills(255, 205, 70, uint8_t(alpha));
        ASSERT_EQ(halo.size(), 1u) << sec;
        // The halo starts one pixel left of the COIN pill at 78.0.
        EXPECT_NEAR(halo[0].x, 77.0, 0.01);
        EXPECT_EQ(c.fills(80, 245, 145, uint8_t(alpha)).size(), 0u) << "START is not lit";
        EXPECT_EQ(discs(c, 255, 196, 62, 75).size(), 1u);
        EXPECT_TRUE(find_text(c, "C", 8, 18, 16));
        EXPECT_TRUE(find_text(c, "COIN", 245, 255, 245));
    }
}

TEST(BezelStats, TextsAndRowsOfTheStatusStrip) {
    BezelRenderer br;
    GameTelemetry t;
    t.score = 123456780;
    t.high_score = 999;
    t.frame = 12345678;
    t.lives = 7;
    t.world = 30;
    t.stage = 4;
    t.in_game = true;
    t.fps = 58.94f;
    t.render_scale = 3;
    t.hd = true;
    t.native = true;
    RecordingCanvas c;
    br.draw_stats(c, kRight160, t, 0);
    // Values too long for their place are shortened: the score keeps its last seven digits, the
    // frame number its last six, and 58.94 is rounded to 59. Seven lives become five icons and
    // "+2". World 30 lies beyond the 26 letters and shows as Z.
    std::vector<std::string> want = {"ARCADE HUD", "1UP", "3456780", "HIGH",  "999",    "LIVES",  "+2",
                                     "ROUND",      "Z-4", "59 FPS",  "x3 HD", "NATIVE", "F345678"};
    std::vector<std::string> got = texts(c);
    for (const std::string& w : want)
        EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << "missing text " << w;
    EXPECT_EQ(discs(c, 58, 225, 132, 255).size(), 5u) << "five life icons";

    // Rows start at yr = 36.64; the 1UP label sits one pixel below, 16-pixel digits in the box.
    const CanvasOp* up = find_text(c, "1UP", 95, 245, 155);
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->y, 37.64, 0.01);
    EXPECT_NEAR(up->x, 1133 + 6.435, 0.01);
    const CanvasOp* score = find_text(c, "3456780", 215, 255, 228);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->scale, 2);
    // The score is right-aligned. From the plate's right edge at 1276 go the margin 6.435, 4
    // pixels inside the box and seven digits of 8 x 2 = 16 pixels, which gives 1153.565. The
    // recorded x is in scaled units, hence the factor 2.
    EXPECT_NEAR(score->x * 2, 1133 + 143 - 6.435 - 4 - 7 * 16, 0.01);
    // Footer separator at yb = 193.4; its lines at yb + 4 and yb + 14 at scale 1.
    auto sep = c.fills(72, 188, 255, 70);
    ASSERT_EQ(sep.size(), 1u);
    EXPECT_NEAR(sep[0].y, 193.4, 0.01);
    const CanvasOp* f = find_text(c, "F345678", 115, 140, 155);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->y, 207.4, 0.01);
    // Also right-aligned, at scale 1: seven characters of 8 pixels take 56.
    EXPECT_NEAR(f->x, 1133 + 143 - 6.435 - 56, 0.01);

    // The opposite state: no game running, a negative life count, and the remaining fields at
    // their defaults. The negative count must yield no life icons.
    GameTelemetry idle;
    idle.lives = -2;
    RecordingCanvas d;
    br.draw_stats(d, kRight160, idle, 0);
    EXPECT_TRUE(find_text(d, "--", 115, 130, 145));
    EXPECT_TRUE(find_text(d, "0", 110, 125, 135));
    EXPECT_TRUE(find_text(d, "INTERP", 240, 185, 85));
    EXPECT_TRUE(find_text(d, "x1", 135, 165, 185));
    EXPECT_EQ(discs(d, 40, 85, 115, 255).size(), 1u) << "dim LED out of a game";
    EXPECT_EQ(discs(d, 58, 225, 132, 255).size(), 0u);
}

TEST(BezelOverlay, ScanlineCountsAndCrtFrame) {
    BezelRenderer br;
    // Mode 1 darkens every second row up to a height of 480 and every third above it: 480 / 2 =
    // 240, while 481 gives rows 0, 3, ... 480, which are 161. Mode 2 takes every second row of
    // 720, so 360, and is darker. Zero and negative modes draw nothing.
    struct Case {
        SDL_FRect game;
        int mode;
        int lines;
        uint8_t alpha;
    } cases[] = {
        {{160, 0, 960, 720}, 1, 240, 38}, {{160, 0, 960, 720}, 2, 360, 84}, {{0, 0, 640, 480}, 1, 240, 38},
        {{0, 0, 640, 481}, 1, 161, 38},   {{0, 0, 640, 480}, 0, 0, 0},      {{0, 0, 640, 480}, -1, 0, 0},
    };
    for (const Case& k : cases) {
        RecordingCanvas c;
        br.draw_scanlines(c, k.game, k.mode);
        EXPECT_EQ(c.count(CanvasOp::Fill), k.lines) << k.game.h << " mode " << k.mode;
        if (k.lines) {
            EXPECT_EQ(c.fills(0, 0, 0, k.alpha).size(), size_t(k.lines));
        }
    }

    RecordingCanvas c;
    br.draw_crt_frame(c, SDL_FRect{160, 0, 960, 720});
    // The top and bottom strips are fainter, 0.65 of the side alpha cut to a whole number: 82
    // gives 53. The value 36 occurs in both lists, so a search by alpha can find strips of two
    // rings; that is why the checks below ask for at least two and not exactly two.
    const int side[6] = {82, 56, 36, 20, 9, 2}, top[6] = {53, 36, 23, 13, 5, 1};
    for (int i = 0; i < 6; i++) {
        auto cols = c.fills(0, 2, 6, uint8_t(side[i]));
        auto rows = c.fills(0, 2, 6, uint8_t(top[i]));
        EXPECT_GE(cols.size(), 2u) << "ring " << i;
        EXPECT_GE(rows.size(), 2u) << "ring " << i;
    }
    auto corners = c.fills(5, 7, 11, 255);
    ASSERT_EQ(corners.size(), 24u) << "six rows of four corner strips";
    // These widths fit a corner radius of 8: row j covers 8 - sqrt(64 - (7.5 - j)^2), so row 0 is
    // 8 - sqrt(7.75) = 5.22. Row 6 would be just 0.14 wide and is not drawn, which leaves six rows
    // out of eight.
    const float widths[6] = {5.22f, 3.34f, 2.19f, 1.39f, 0.81f, 0.40f};
    for (int j = 0; j < 6; j++) EXPECT_NEAR(corners[4 * j].w, widths[j], 0.01) << "row " << j;

    for (auto [h, rings, radius] : {std::tuple{200.0f, 4, 4}, std::tuple{2000.0f, 8, 9}}) {
        RecordingCanvas k;
        br.draw_crt_frame(k, SDL_FRect{0, 0, h * 4 / 3, h});
        int ring_fills = 0;
        // A red value of 0 separates the ring strips, four to a ring, from the corner strips,
        // whose red is 5.
        for (const CanvasOp& o : k.ops) ring_fills += o.kind == CanvasOp::Fill && o.r == 0;
        EXPECT_EQ(ring_fills, 4 * rings) << h;
        int strips = int(k.fills(5, 7, 11, 255).size());
        // The innermost corner rows are too thin to be drawn, so the number of rows may fall short
        // of the radius, but by fewer than three.
        EXPECT_LE(strips, 4 * radius) << h;
        EXPECT_GT(strips, 4 * (radius - 3)) << h;
    }
}

TEST(BezelRender, FrameOrderAndTextureCache) {
    BezelRenderer br;
    GameTelemetry t;
    BezelConfig cfg;
    cfg.scanlines = 1;
    RecordingCanvas c;
    SDL_FRect game = br.compute_game_rect(1280, 720, cfg);
    br.render(c, 1280, 720, game, t, cfg, 1.4f);
    ASSERT_EQ(c.count(CanvasOp::Create), 2);
    // Blending has to be set before the first fill, since scanlines, halos and shadows rely on
    // their alpha.
    EXPECT_EQ(c.ops.front().kind, CanvasOp::Blend);
    // Background fills, then the textures stretched over both panels.
    auto bg = c.fills(10, 13, 18, 255);
    ASSERT_EQ(bg.size(), 2u);
    EXPECT_FLOAT_EQ(bg[1].x, 1120);
    std::vector<CanvasOp> tex;
    for (const CanvasOp& o : c.ops)
        if (o.kind == CanvasOp::Texture) tex.push_back(o);
    ASSERT_EQ(tex.size(), 2u);
    EXPECT_FLOAT_EQ(tex[0].w, 160);
    EXPECT_FLOAT_EQ(tex[1].x, 1120);
    for (const CanvasOp& o : c.ops) {
        if (o.kind != CanvasOp::Create) continue;
        EXPECT_EQ(o.w, 160);
        EXPECT_EQ(o.h, 720);
    }
    EXPECT_EQ(c.fills(0, 0, 0, 38).size(), 240u);
    EXPECT_EQ(c.ops.back().r, 5) << "the CRT corners come last";

    // The same size again builds nothing; a plate switch rebuilds both.
    c.ops.clear();
    br.render(c, 1280, 720, game, t, cfg, 1.5f);
    EXPECT_EQ(c.count(CanvasOp::Create), 0);
    cfg.bezel_status = false;
    // Emptying the record makes the counts below those of one frame; the textures held by br are
    // unaffected.
    c.ops.clear();
    br.render(c, 1280, 720, game, t, cfg, 1.5f);
    EXPECT_EQ(c.count(CanvasOp::Create), 2);
    // Replacing the textures must destroy the old pair, or each switch would leave two behind and
    // live_textures could not return to 0 at the end.
    EXPECT_EQ(c.count(CanvasOp::Destroy), 2);
    std::vector<std::string> drawn = texts(c);
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "ARCADE HUD"), drawn.end()) << "status strip off";

    // Not active: only the scanlines, nothing built.
    RecordingCanvas n;
    BezelRenderer fresh;
    SDL_FRect whole = fresh.compute_game_rect(1280, 1024, cfg);
    fresh.render(n, 1280, 1024, whole, t, cfg, 0);
    EXPECT_EQ(n.count(CanvasOp::Create), 0);
    // Rows 0, 3, ... 1023 make 342 = 1024 / 3 + 1. Being the total number of fills, this also
    // shows that no panel background was drawn.
    EXPECT_EQ(n.count(CanvasOp::Fill), 1024 / 3 + 1);
    EXPECT_FALSE(fresh.art_loaded);

    br.release(c);
    EXPECT_EQ(c.live_textures, 0);
    EXPECT_FALSE(br.left_tex || br.right_tex);
    EXPECT_EQ(br.tex_w, 0);
    EXPECT_FALSE(br.art_loaded);
}

TEST(BezelRender, FailedTextureIsTriedAgainOnALaterFrame) {
    BezelRenderer br;
    GameTelemetry t;
    BezelConfig cfg;
    RecordingCanvas c;
    c.fail_create = true;
    SDL_FRect game = br.compute_game_rect(1280, 720, cfg);
    br.render(c, 1280, 720, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 2);
    EXPECT_EQ(c.count(CanvasOp::Texture), 0);
    EXPECT_EQ(c.fills(10, 13, 18, 255).size(), 2u) << "the background shows instead";
    // The wait is counted in rendered frames, not in time: seconds stays 0 throughout. Failed
    // attempts are recorded as Create too, so an unchanged count means none was made.
    for (int i = 0; i < BezelRenderer::TEXTURE_RETRY_FRAMES; i++) br.render(c, 1280, 720, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 2) << "not rebuilt every frame";
    // A later frame tries again: still failing, then succeeding.
    br.render(c, 1280, 720, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 4);
    c.fail_create = false;
    // One pass more than the wait: TEXTURE_RETRY_FRAMES frames go by without an attempt and the
    // last one builds both textures.
    for (int i = 0; i <= BezelRenderer::TEXTURE_RETRY_FRAMES; i++) br.render(c, 1280, 720, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 6);
    EXPECT_TRUE(br.left_tex && br.right_tex) << "the same size recovers without a resize";
    // Two draws in total means that just the final frame of the loop drew the panels, the same
    // frame that created them.
    EXPECT_EQ(c.count(CanvasOp::Texture), 2) << "drawn from the frame it was made";
    br.render(c, 1280, 720, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 6) << "built once";
    // A new size builds at once.
    game = br.compute_game_rect(1920, 1080, cfg);
    br.render(c, 1920, 1080, game, t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 8);
    EXPECT_TRUE(br.left_tex && br.right_tex);
    br.release(c);
    EXPECT_EQ(c.live_textures, 0);
}

TEST(BezelRender, TinyPanelsBuildNothingOrSmallTextures) {
    BezelRenderer br;
    GameTelemetry t;
    BezelConfig cfg;
    RecordingCanvas c;
    // 3 x 2: active (ratio 1.5), game 2.6 wide, panels 0.2 wide: lroundf gives 0, nothing built.
    br.render(c, 3, 2, br.compute_game_rect(3, 2, cfg), t, cfg, 0);
    EXPECT_EQ(c.count(CanvasOp::Create), 0);
    // 16 x 10: panels of 1 pixel; the textures are 1 wide and still opaque.
    br.render(c, 16, 10, br.compute_game_rect(16, 10, cfg), t, cfg, 0);
    // The record was not cleared in between, so this total covers both sizes and both textures
    // belong to the 16 x 10 window.
    EXPECT_EQ(c.count(CanvasOp::Create), 2);
    for (uint32_t p : c.last_pixels) EXPECT_EQ(p >> 24, 0xFFu);
    br.release(c);
}

} // namespace
