// The HUD drawn every frame over the side panels: plate primitives, the animated control panel,
// the status strip, and the scanlines and CRT frame over the game picture.
#include "bezel/bezel_hud.h"
#include "bezel/bezel_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831855f;
// Both the width and the height of a glyph cell: widths multiply it by the string length, and
// vertical centring subtracts it as the text height.
constexpr float kGlyph = 8; // the debug font's cell in pixels at scale 1
constexpr float kMinDisc = 0.25f;

struct Col {
    uint8_t r, g, b;
};

// The colour stays set on the canvas for the draws that follow, so one call can serve several
// fills, and each new shape must set its own.
void colour(BezelCanvas& c, Col k, uint8_t a) {
    c.set_color(k.r, k.g, k.b, a);
}

void disc(BezelCanvas& c, float cx, float cy, float r, Col k, uint8_t a) {
    colour(c, k, a);
    fill_disc(c, cx, cy, r);
}

// A disc that most call sites leave out when it would be under a quarter pixel.
void disc_if(BezelCanvas& c, float cx, float cy, float r, Col k, uint8_t a) {
    if (r > kMinDisc) disc(c, cx, cy, r, k, a);
}

void fill(BezelCanvas& c, float x, float y, float w, float h) {
    c.fill_rect(SDL_FRect{x, y, w, h});
}

// The small status light at the right end of a plate's header.
void status_led(BezelCanvas& c, const HudPlateLayout& p, bool lit, Col glow, uint8_t glow_a, Col on,
                Col off) {
    // The centre sits 3.5 left of the margin, so the 2.5 lamp ends one pixel inside it while the
    // glow of radius 5 reaches 1.5 past it. Vertically it is the middle of the header strip, which
    // draw_hud_plate starts two pixels below the plate's top.
    float cx = p.px + p.pw - p.m - 3.5f, cy = p.py + 2 + p.hh * 0.5f;
    if (lit) {
        disc(c, cx, cy, 5, glow, glow_a);
        disc(c, cx, cy, 2.5f, on, 255);
    } else {
        disc(c, cx, cy, 2.5f, off, 255);
    }
}

// The plate goes first because its fills would cover the title. The title is centred in a header
// of height p.hh, which matches the strip only while hud_plate_layout and draw_hud_plate compute
// that height alike.
void plate_with_title(BezelCanvas& c, const HudPlateLayout& p, Col accent, Col title_col, const char* title) {
    draw_hud_plate(c, p.px, p.py, p.pw, p.ph, accent.r, accent.g, accent.b);
    draw_text_shadow(c, p.px + p.m, p.py + 2 + (p.hh - kGlyph * p.ts) * 0.5f, p.ts, title_col.r, title_col.g,
                     title_col.b, title);
}

// Counts bytes, one cell each, so it holds for single-byte characters only.
float text_width(const char* s, float scale) {
    return float(std::strlen(s)) * kGlyph * scale;
}

// Footer text at scale 1 without shadow.
void plain_text(BezelCanvas& c, float x, float y, Col k, const char* s) {
    if (!s[0]) return;
    c.set_scale(1, 1);
    colour(c, k, 255);
    c.text(x, y, s);
    c.set_scale(1, 1);
}

} // namespace

// Builds a triangle from n + 1 one-pixel strips, starting at the tip. The direction codes are 0
// up, 1 down, 2 left and anything else right. A size of 3.5 rounds to n = 4, giving five strips
// from cy - 2 to cy + 2 with lengths 1, 2.7, 4.4, 6.1 and 7.8.
void fill_arrow(BezelCanvas& c, float cx, float cy, float size, int dir, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a) {
    int n = std::max(2, int(lroundf(size)));
    float half = float(n) * 0.5f;
    c.set_color(r, g, b, a);
    for (int i = 0; i <= n; i++) {
        float fi = float(i);
        float span = 2 * 0.85f * fi + 1;
        switch (dir) {
            case 0: fill(c, cx - 0.85f * fi, cy - half + fi, span, 1); break;
            case 1: fill(c, cx - 0.85f * fi, cy + half - fi, span, 1); break;
            case 2: fill(c, cx - half + fi, cy - 0.85f * fi, 1, span); break;
            default: fill(c, cx + half - fi, cy - 0.85f * fi, 1, span); break;
        }
    }
}

void draw_rect_outline(BezelCanvas& c, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a) {
    c.set_color(r, g, b, a);
    if (w > 0) {
        fill(c, x, y, w, 1);
        fill(c, x, y + h - 1, w, 1);
    }
    // The vertical sides leave out the top and bottom rows, which are already drawn. Covering the
    // corners again would blend a translucent colour twice and make them darker or brighter than
    // the rest.
    if (h - 2 > 0) {
        fill(c, x, y + 1, 1, h - 2);
        fill(c, x + w - 1, y + 1, 1, h - 2);
    }
}

// Paints from back to front: shadow, body bands, header tint, outline, accent edges and two corner
// dots. Nearly all of the colours are translucent, so changing the order changes the result.
void draw_hud_plate(BezelCanvas& c, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b) {
    if (w + 2 > 0 && h + 2 > 0) {
        c.set_color(0, 0, 0, 115);
        fill(c, x - 1, y + 2, w + 2, h + 2);
    }
    // Rounded up so that neighbouring bands overlap by less than a pixel instead of leaving gaps.
    // With h = 150 the bands start 18.75 apart and are 19 high.
    float band = std::ceil(h * 0.125f);
    if (w > 0 && band > 0) {
        // Eight bands from (13, 20, 29) at the top to (7, 11, 17) at the bottom.
        for (int i = 0; i < 8; i++) {
            float t = float(i) / 7;
            c.set_color(uint8_t(13 - 6 * t), uint8_t(20 - 9 * t), uint8_t(29 - 12 * t), 234);
            fill(c, x, y + float(i) * 0.125f * h, w, band);
        }
    }
    // The same formula gives HudPlateLayout::hh; change both together, or titles and status lights
    // drift off the header strip.
    float hh = std::clamp(h * 0.115f, 14.0f, 22.0f);
    if (w - 2 > 0) {
        c.set_color(r, g, b, 24);
        fill(c, x + 1, y + 2, w - 2, hh);
        c.set_color(r, g, b, 75);
        fill(c, x + 1, y + 2 + hh, w - 2, 1);
    }
    draw_rect_outline(c, x, y, w, h, 80, 105, 125, 115);
    if (w > 0) {
        c.set_color(r, g, b, 235);
        fill(c, x, y, w, 2);
        c.set_color(r, g, b, 55);
        fill(c, x, y + 2, w, 2);
        if (w - 2 > 0) {
            c.set_color(r, g, b, 95);
            fill(c, x + 1, y + h - 2, w - 2, 2);
        }
    }
    c.set_color(130, 155, 175, 130);
    fill(c, x + 4, y + h - 6, 2, 2);
    fill(c, x + w - 6, y + h - 6, 2, 2);
}

void draw_text_shadow(BezelCanvas& c, float x, float y, float scale, uint8_t r, uint8_t g, uint8_t b,
                      const char* text) {
    // The scale test also protects the divisions below from zero.
    if (!text || !text[0] || scale <= 0.01f) return;
    float o = std::max(1.0f, 0.65f * scale);
    // The canvas scale multiplies positions as well as glyphs, so output positions are divided by
    // it first: x = 100 at scale 2 is passed as 50. The shadow offset o is in output pixels, 1 at
    // scale 1 and 1.3 at scale 2. The scale is put back to 1 at the end, which the fills and lines
    // of the callers rely on.
    c.set_scale(scale, scale);
    c.set_color(2, 5, 9, 210);
    c.text((x + o) / scale, (y + o) / scale, text);
    c.set_scale(1, 1);
    c.set_scale(scale, scale);
    c.set_color(r, g, b, 255);
    c.text(x / scale, y / scale, text);
    c.set_scale(1, 1);
}

// Draws one strip per row, its half width being sqrt(r * r - dy * dy). For r = 2.5 the rows run
// from -3 to 3: the outer two have no width and are skipped, rows at 2 are 3 wide and the middle
// row is 5 wide. Strips meet without overlapping, so a translucent disc keeps an even tone.
void fill_disc(BezelCanvas& c, float cx, float cy, float r) {
    // An infinite or NaN radius must stop here, since its conversion to int below would be
    // undefined.
    if (!std::isfinite(r)) return;
    float big = 8388608.0f; // 2^23: beyond it ceil is the value itself
    float rr = std::fabs(r) >= big ? r : std::ceil(r);
    // No output is this large; the limit only keeps a wild radius from looping for ever.
    rr = std::min(rr, 65536.0f);
    int n = int(rr);
    for (int dy = -n; dy <= n; dy++) {
        float fdy = float(dy);
        float half = std::sqrt(std::max(0.0f, r * r - fdy * fdy));
        if (half > 0.1f) fill(c, cx - half, cy + fdy, 2 * half, 1);
    }
}

// A polygon of straight chords starting at the right-hand point; the last chord ends at a full
// turn and closes it. With zero or fewer segments nothing is drawn.
void draw_ring(BezelCanvas& c, float cx, float cy, float r, int segments) {
    for (int k = 1; k <= segments; k++) {
        float a0 = kTwoPi * float(k - 1) / float(segments), a1 = kTwoPi * float(k) / float(segments);
        c.line(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1));
    }
}

// Places the plate over the art and clear of the trim. For a panel of 240 x 1080 the trim is 12,
// so pw = 220, ph = 329.4, m = 9.9, iw = 200.2, ts = 2 and hh = 22. The examples further down use
// these numbers.
HudPlateLayout hud_plate_layout(const SDL_FRect& panel, bool left) {
    HudPlateLayout p;
    // Rounded as render() rounds the texture width, so the plate keeps clear of the trim baked
    // into the texture.
    p.bw = bezel_bevel_width(int(lroundf(panel.w)));
    // The floor of 40 keeps pw at 32 or more and iw at 24 or more, even where the panel itself is
    // narrower and the plate runs past it.
    float u = std::max(40.0f, panel.w - float(p.bw));
    p.pw = u - 8;
    p.ph = BezelRenderer::hud_plate_height(panel.w, panel.h);
    p.py = panel.y + 0.012f * panel.h;
    // The trim lies next to the game picture, on the right of the left panel and on the left of
    // the right one, so only the right plate has to step over it.
    p.px = left ? panel.x + 4 : panel.x + float(p.bw) + 4;
    p.m = std::max(4.0f, 0.045f * p.pw);
    p.iw = p.pw - 2 * p.m;
    // A whole number, so each font pixel becomes a square block of output pixels. It stays at 1
    // until iw reaches 184.
    p.ts = std::max(1.0f, std::floor(p.iw / 92));
    p.hh = std::clamp(p.ph * 0.115f, 14.0f, 22.0f);
    return p;
}

void BezelRenderer::draw_controls(BezelCanvas& c, const SDL_FRect& panel, const GameTelemetry& t,
                                  float seconds) const {
    const HudPlateLayout p = hud_plate_layout(panel, true);
    plate_with_title(c, p, {68, 232, 140}, {185, 255, 210}, "P1 CONTROLS");

    // The order up, down, left, right is shared with kVec and with the direction codes of
    // fill_arrow; index i is used for all three.
    const bool dirs[4] = {t.joy_up, t.joy_down, t.joy_left, t.joy_right};
    bool any = t.start || t.coin;
    for (bool d : dirs) any = any || d;
    for (bool b : t.button) any = any || b;
    status_led(c, p, any, {70, 255, 150}, 70, {110, 255, 170}, {35, 95, 65});

    // Joystick.
    const float jr = std::min(p.ph * 0.145f, p.pw * 0.19f);
    // The centre and the radius are fractions of the plate, with the radius limited by both height
    // and width so that the stick fits a narrow plate too. In the 240 x 1080 example the width
    // decides: jr = 41.8.
    const float jx = p.px + p.pw * 0.5f, jy = p.py + p.ph * 0.37f;
    disc_if(c, jx, jy, jr + 2.5f, {4, 8, 12}, 215);
    c.set_color(38, 82, 62, 175);
    draw_ring(c, jx, jy, jr + 2, 24);
    c.set_color(62, 175, 118, 215);
    draw_ring(c, jx, jy, jr, 24);
    c.set_color(40, 105, 76, 110);
    c.line(jx - jr + 2, jy, jx + jr - 2, jy);
    c.line(jx, jy - jr + 2, jx, jy + jr - 2);

    static constexpr float kVec[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    // The arrows stand outside the ring by at least 7.5 pixels; with jr = 41.8 their centres are
    // about 56 from the middle.
    const float dist = jr + std::max(7.5f, jr * 0.34f);
    const float size = std::max(3.5f, jr * 0.21f);
    for (int i = 0; i < 4; i++) {
        float ax = jx + kVec[i][0] * dist, ay = jy + kVec[i][1] * dist;
        if (dirs[i]) {
            disc(c, ax, ay, 1.55f * size, {60, 255, 150}, 72);
            fill_arrow(c, ax, ay, size, i, 145, 255, 195, 255);
        } else {
            fill_arrow(c, ax, ay, size, i, 65, 105, 92, 170);
        }
    }

    // Opposite directions cancel: with left and right both held the stick stays centred, although
    // both arrows and the status light are lit.
    float sx = float(t.joy_right) - float(t.joy_left);
    float sy = float(t.joy_down) - float(t.joy_up);
    float len = std::sqrt(sx * sx + sy * sy);
    // Also keeps the normalising below from dividing by zero when the stick is centred.
    const bool pushed = len > 0.01f;
    if (pushed) sx /= len, sy /= len; // a diagonal leans as far as a straight push
    // The knob moves 0.56 of the ring radius and is usually 0.37 of it in size, so it stays inside
    // the ring; only the 5.5 floor on small plates can push it further.
    const float hx = jx + sx * jr * 0.56f, hy = jy + sy * jr * 0.56f;
    const float kr = std::max(5.5f, jr * 0.37f);
    // The shaft is drawn before the knob, which then hides its end.
    c.set_color(55, 78, 72, 230);
    c.line(jx - 1, jy, hx - 1, hy);
    c.line(jx + 1, jy, hx + 1, hy);
    c.set_color(170, 220, 195, 255);
    c.line(jx, jy, hx, hy);
    if (pushed) disc(c, hx, hy, 1.55f * kr, {65, 255, 155}, 65);
    disc(c, hx + 1.5f, hy + 2, kr, {0, 0, 0}, 120);
    disc(c, hx, hy, kr, pushed ? Col{42, 195, 115} : Col{26, 130, 85}, 255);
    disc(c, hx - 0.12f * kr, hy - 0.14f * kr, 0.72f * kr, pushed ? Col{105, 250, 165} : Col{58, 185, 122},
         255);
    disc(c, hx - 0.3f * kr, hy - 0.32f * kr, 0.28f * kr, {235, 255, 245}, 235);

    // Buttons.
    static constexpr const char* kLabels[4] = {"Z", "X", "C", "V"};
    static constexpr Col kButton[4] = {{58, 228, 138}, {68, 188, 255}, {255, 196, 62}, {245, 102, 180}};
    const float br = std::min(p.ph * 0.075f, p.pw * 0.095f);
    const float by = p.py + p.ph * 0.675f;
    for (int i = 0; i < 4; i++) {
        const Col k = kButton[i];
        // Centres at about 17.5, 39.2, 60.8 and 82.5 percent of the width, evenly spread around
        // the middle. With pw = 220 they are 47.7 apart, against a button diameter of 41.8.
        const float bx = p.px + (0.175f + 0.2167f * float(i)) * p.pw;
        if (!t.button[i]) {
            if (br + 1.5f > kMinDisc) {
                disc(c, bx + 1, by + 1.5f, br + 1.5f, {0, 0, 0}, 120);
                disc(c, bx, by, br + 1.5f, {10, 16, 22}, 245);
            }
            // The channel sums cannot overflow a byte: here the largest possible is 255 / 5 + 16 =
            // 67, and for the label below 255 / 2 + 120 = 247.
            disc_if(c, bx, by, br, {uint8_t(k.r / 5 + 10), uint8_t(k.g / 5 + 12), uint8_t(k.b / 5 + 16)},
                    245);
            colour(c, k, 185);
            draw_ring(c, bx, by, br, 16);
            disc_if(c, bx, by - 0.28f * br, 0.45f * br, {255, 255, 255}, 22);
            draw_text_shadow(c, bx - 4 * p.ts, by - 4 * p.ts, p.ts, uint8_t(k.r / 2 + 120),
                             uint8_t(k.g / 2 + 120), uint8_t(k.b / 2 + 120), kLabels[i]);
        } else {
            disc_if(c, bx, by, 1.55f * br, k, 75);
            disc_if(c, bx, by, br + 1.5f, {8, 14, 18}, 245);
            disc_if(c, bx, by, br, k, 255);
            disc_if(c, bx, by - 0.18f * br, 0.62f * br, {240, 255, 250}, 95);
            // A dark label without a shadow on the bright cap, so the position is divided by the
            // scale here and the scale restored by hand.
            c.set_color(8, 18, 16, 255);
            c.set_scale(p.ts, p.ts);
            c.text((bx - 4 * p.ts) / p.ts, (by - 4 * p.ts) / p.ts, kLabels[i]);
            c.set_scale(1, 1);
        }
    }

    // START and COIN pills.
    const float pulse = 0.55f + 0.45f * std::sin(5 * seconds);
    // Two pills and the gap of 5 between them fill the inner width exactly: (200.2 - 5) / 2 = 97.6
    // each.
    const float pwid = (p.iw - 5) * 0.5f;
    const float pillh = std::max(15.0f, p.ph * 0.115f);
    const float y = p.py + p.ph - p.m - pillh - 1;
    struct Pill {
        const char* label;
        bool lit;
        float x;
        Col lit_col, lit_fill;
    } pills[2] = {
        {"START", t.start, p.px + p.m, {80, 245, 145}, {26, 81, 48}},
        {"COIN", t.coin, p.px + p.m + pwid + 5, {255, 205, 70}, {85, 68, 23}},
    };
    for (const Pill& q : pills) {
        if (q.lit) {
            if (pwid + 2 > 0) {
                // The pulse swings between 0.1 and 1, so the halo's alpha runs from about 8 to 85,
                // once in roughly 1.26 seconds.
                colour(c, q.lit_col, uint8_t(int(pulse * 85) % 256));
                fill(c, q.x - 1, y - 1, pwid + 2, pillh + 2);
            }
            if (pwid > 0) {
                colour(c, q.lit_fill, 235);
                fill(c, q.x, y, pwid, pillh);
            }
            draw_rect_outline(c, q.x, y, pwid, pillh, q.lit_col.r, q.lit_col.g, q.lit_col.b, 240);
        } else {
            if (pwid > 0) {
                c.set_color(12, 19, 26, 225);
                fill(c, q.x, y, pwid, pillh);
            }
            draw_rect_outline(c, q.x, y, pwid, pillh, 58, 78, 92, 165);
        }
        const float lr = pillh * 0.17f;
        const float lx = q.x + lr + 4.5f, ly = y + pillh * 0.5f;
        if (q.lit) {
            disc(c, lx, ly, 1.8f * lr, q.lit_col, 100);
            disc(c, lx, ly, lr, q.lit_col, 255);
        } else {
            disc(c, lx, ly, lr, {45, 62, 70}, 255);
        }
        Col tc = q.lit ? Col{245, 255, 245} : Col{155, 175, 185};
        draw_text_shadow(c, lx + lr + 4, y + (pillh - kGlyph * p.ts) * 0.5f, p.ts, tc.r, tc.g, tc.b, q.label);
    }
}

// Stacks two score rows, lives, round and footer between yr, just below the header, and yb, the
// footer's rule. With ph = 329.4 these are 250.6 apart: each score row gets 76.8 and lives and
// round get about 41 each. The minimum heights win on a small plate.
void BezelRenderer::draw_stats(BezelCanvas& c, const SDL_FRect& panel, const GameTelemetry& t,
                               float seconds) const {
    const HudPlateLayout p = hud_plate_layout(panel, false);
    const float ts = p.ts;
    // Seven digits take 56 pixels per scale step, so a step for every 60 keeps a full score inside
    // its box once iw reaches 68. With iw = 200.2 the scale is 3 and a digit is 24 wide.
    const float ts2 = std::max(1.0f, std::floor((p.iw - 8) / 60));
    const float dig = kGlyph * ts2;
    const float yr = p.py + p.hh + 6;
    // The two footer lines start 4 and 14 below yb and are 8 high, so they need the 22 reserved
    // here; the further 3 keep them off the plate's lower edge.
    const float yb = p.py + p.ph - std::max(22.0f, p.ph * 0.145f) - 3;
    const float rowh = std::max(40.0f, yb - yr - 3) * 0.31f;
    const float xr = p.px + p.pw - p.m;
    const float x = p.px + p.m;
    char buf[64];

    plate_with_title(c, p, {72, 188, 255}, {185, 232, 255}, "ARCADE HUD");
    status_led(c, p, t.in_game, {72, 188, 255},
               uint8_t(int((0.65f + 0.35f * std::sin(3.5f * seconds)) * 85) % 256), {120, 225, 255},
               {40, 85, 115});

    // Score and high score: a label, a dark box, the value right-aligned in big digits.
    auto score_row = [&](float label_y, const char* label, Col lc, Col vc, unsigned long long value) {
        draw_text_shadow(c, x, label_y, ts, lc.r, lc.g, lc.b, label);
        float by1 = label_y + kGlyph * ts + 3;
        // The box is between 4 and 9 pixels taller than the digits, depending on what the row
        // leaves after its label.
        float bh = std::min(dig + 9, std::max(rowh - kGlyph * ts - 6, dig + 4));
        if (p.iw > 0 && bh > 0) {
            c.set_color(4, 8, 13, 220);
            fill(c, x, by1, p.iw, bh);
        }
        draw_rect_outline(c, x, by1, p.iw, bh, lc.r, lc.g, lc.b, 65);
        // Limits the text to the seven digits that ts2 allows for; a larger value loses its
        // leading digits, so 12345678 shows as 2345678.
        std::snprintf(buf, sizeof buf, "%llu", value % 10000000ull);
        draw_text_shadow(c, xr - 4 - float(std::strlen(buf)) * dig, by1 + (bh - dig) * 0.5f, ts2, vc.r, vc.g,
                         vc.b, buf);
    };
    score_row(yr + 1, "1UP", {95, 245, 155}, {215, 255, 228}, (unsigned long long)t.score);
    score_row(yr + rowh + 5, "HIGH", {255, 120, 200}, {255, 215, 238}, (unsigned long long)t.high_score);

    // Lives.
    const float yl = yr + 2 * (rowh + 5) + 1;
    const float lh = std::max(14.0f, (yb - yl - 4) * 0.5f);
    const float lives_y = yl + (lh - kGlyph * ts) * 0.5f;
    draw_text_shadow(c, x, lives_y, ts, 185, 205, 215, "LIVES");
    if (t.lives >= 1) {
        int n = std::min(5, t.lives);
        float ir = std::max(5.0f, lh * 0.27f);
        // Counts back from the right so that the last icon's edge touches xr whatever the number.
        // Centres are 2.5 radii apart: three icons of radius 11 start at xr - 66.
        float x0 = xr - ir - float(n - 1) * 2.5f * ir;
        float iy = yl + lh * 0.5f;
        for (int i = 0; i < n; i++) {
            float ix = x0 + float(i) * 2.5f * ir;
            disc(c, ix, iy, 1.4f * ir, {68, 232, 140}, 65);
            disc(c, ix, iy, ir, {58, 225, 132}, 255);
            disc(c, ix - 0.3f * ir, iy - 0.3f * ir, 0.32f * ir, {235, 255, 245}, 235);
        }
        // At most five icons are drawn and the rest become a number to their left, so seven lives
        // show five icons and +2.
        if (t.lives > 5) {
            std::snprintf(buf, sizeof buf, "+%d", t.lives - 5);
            draw_text_shadow(c, x0 - ir - text_width(buf, ts) - 3, lives_y, ts, 130, 255, 180, buf);
        }
    } else {
        draw_text_shadow(c, xr - kGlyph * ts, lives_y, ts, 110, 125, 135, "0");
    }

    // Round badge.
    const float yo = yl + lh + 1;
    draw_text_shadow(c, x, yo + (lh - kGlyph * ts) * 0.5f, ts, 185, 205, 215, "ROUND");
    // World 0 is A and 25 is Z; values outside are limited so the character stays a letter. World
    // 2 with stage 4 reads C-4.
    if (t.in_game)
        std::snprintf(buf, sizeof buf, "%c-%d", 'A' + std::clamp(t.world, 0, 25), t.stage);
    else
        std::snprintf(buf, sizeof buf, "--");
    const float bh2 = std::max(lh - 2, kGlyph * ts + 4);
    // The badge is sized from the text just written to buf, so it must be measured and drawn
    // before the footer reuses the buffer.
    const float bw2 = text_width(buf, ts) + 8;
    const float bx = xr - bw2, bty = yo + (lh - bh2) * 0.5f;
    if (t.in_game)
        c.set_color(38, 30, 12, 225);
    else
        c.set_color(14, 20, 28, 225);
    fill(c, bx, bty, bw2, bh2);
    if (t.in_game)
        draw_rect_outline(c, bx, bty, bw2, bh2, 255, 200, 72, 185);
    else
        draw_rect_outline(c, bx, bty, bw2, bh2, 70, 90, 110, 110);
    Col rc = t.in_game ? Col{255, 225, 115} : Col{115, 130, 145};
    draw_text_shadow(c, bx + 4, bty + (bh2 - kGlyph * ts) * 0.5f, ts, rc.r, rc.g, rc.b, buf);

    // Footer: the technical status in small plain text.
    if (p.iw > 0) {
        c.set_color(72, 188, 255, 70);
        fill(c, x, yb, p.iw, 1);
    }
    std::snprintf(buf, sizeof buf, "%.0f FPS", double(t.fps));
    plain_text(c, x, yb + 4, {155, 195, 215}, buf);
    std::snprintf(buf, sizeof buf, "x%d%s", t.render_scale, t.hd ? " HD" : "");
    plain_text(c, xr - kGlyph * float(std::strlen(buf)), yb + 4,
               t.hd ? Col{130, 245, 255} : Col{135, 165, 185}, buf);
    if (t.native)
        plain_text(c, x, yb + 14, {105, 235, 155}, "NATIVE");
    else
        plain_text(c, x, yb + 14, {240, 185, 85}, "INTERP");
    // The remainder keeps the counter to six digits, so its width stays bounded; it starts again
    // from 0 after 999999.
    std::snprintf(buf, sizeof buf, "F%llu", (unsigned long long)(t.frame % 1000000ull));
    plain_text(c, xr - kGlyph * float(std::strlen(buf)), yb + 14, {115, 140, 155}, buf);
}

// Mode 2 darkens every second row at alpha 84. Any other positive mode uses alpha 38, on every
// second row up to a height of 480 and every third above it: 360 lines for a picture 1080 high.
void BezelRenderer::draw_scanlines(BezelCanvas& c, const SDL_FRect& game, int mode) const {
    if (mode <= 0) return;
    uint8_t alpha = mode == 2 ? 84 : 38;
    float step = (mode == 2 || game.h <= 480) ? 2.0f : 3.0f;
    c.set_blend();
    c.set_color(0, 0, 0, alpha);
    for (float y0 = game.y; y0 < game.y + game.h; y0 += step) fill(c, game.x, y0, game.w, 1);
}

// Shades the picture's edges inward, then rounds its corners. It runs after the scanlines so that
// the opaque corner masks cover them too.
void BezelRenderer::draw_crt_frame(BezelCanvas& c, const SDL_FRect& g) const {
    const int n = std::clamp(int(lroundf(0.008f * g.h)), 4, 8);
    for (int i = 0; i < n; i++) {
        float t = 1 - float(i) / float(n);
        // For g.h = 1080 there are 8 steps: alpha 82 at i = 0, 20 at i = 4 and 1 at i = 7. The top
        // and bottom strips use 0.65 of it, so 53 at the edge.
        int a = int(t * 82 * t); // 82 at the edge, falling quadratically
        float fi = float(i);
        if (g.h > 0) {
            c.set_color(0, 2, 6, uint8_t(a));
            fill(c, g.x + fi, g.y, 1, g.h);
            fill(c, g.x + g.w - 1 - fi, g.y, 1, g.h);
        }
        // Each strip is also shortened by fi at both ends, giving the top and bottom shading
        // slanted ends; the test drops strips that have no width left.
        if (g.w - 2 * fi > 0) {
            c.set_color(0, 2, 6, uint8_t(int(float(a) * 0.65f)));
            fill(c, g.x + fi, g.y + fi, g.w - 2 * fi, 1);
            fill(c, g.x + fi, g.y + g.h - 1 - fi, g.w - 2 * fi, 1);
        }
    }
    // Mask each corner outside a quarter circle with an almost black, opaque colour.
    const int r = std::clamp(int(lroundf(0.011f * g.h)), 4, 9);
    const float fr = float(r);
    for (int j = 0; j < r; j++) {
        // Measured at the middle of the row. With r = 9, row 0 has dy = 8.5 and masks 6.04 pixels,
        // row 4 masks 1.2, and rows 7 and 8 fall under the 0.2 limit and are skipped.
        float dy = fr - float(j) - 0.5f;
        float d = fr - std::sqrt(std::max(0.0f, fr * fr - dy * dy));
        if (d <= 0.2f) continue;
        float fj = float(j);
        c.set_color(5, 7, 11, 255);
        // One width serves all four corners, mirrored left to right and top to bottom.
        fill(c, g.x, g.y + fj, d, 1);
        fill(c, g.x + g.w - d, g.y + fj, d, 1);
        fill(c, g.x, g.y + g.h - 1 - fj, d, 1);
        fill(c, g.x + g.w - d, g.y + g.h - 1 - fj, d, 1);
    }
}
