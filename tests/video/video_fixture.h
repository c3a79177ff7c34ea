// Builds board-video views from zeroed memories plus hand-made tiles, palette entries, sprite
// lists and line-RAM programs, and writes frames as PPM pictures. Shared by tests and benchmark.
#pragma once

#include "video/vexa_video.h"

#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Line-RAM tables by enable table e (0..7, at 0x200 e) and data table n (0..3).
enum VideoLineTable : int {
    LT_CLIP_HIGH = 0,  // n 2, 3: yoffset and bit 8 of clip edges
    LT_CLIP = 1,       // clip plane n edges
    LT_MISC = 2,       // n 0 pivot source / sprite modes, 1 alpha, 2 mosaic, 3 background
    LT_SPRITE_CTL = 3, // n 1 pivot control, 2 sprite control bits 4-13, 3 sprite priorities
    LT_ZOOM = 4,
    LT_PALADD = 5,
    LT_ROWSCROLL = 6,
    LT_PF_CTL = 7,
};

struct VideoFixture {
    std::vector<uint8_t> pf_gfx4, pf_gfx2, spr_gfx4, spr_gfx2, pal, spr, pf, text, chr, line, pivot;
    std::array<uint32_t, VEXAV_VCTRL_WORDS> vctrl{};

    VideoFixture()
        : pf_gfx4(VEXAV_PF_GFX4_SIZE), pf_gfx2(VEXAV_PF_GFX2_SIZE), spr_gfx4(VEXAV_SPR_GFX4_SIZE),
          spr_gfx2(VEXAV_SPR_GFX2_SIZE), pal(VEXAV_PAL_SIZE), spr(VEXAV_SPR_SIZE), pf(VEXAV_PF_SIZE),
          text(VEXAV_TEXT_SIZE), chr(VEXAV_CHR_SIZE), line(VEXAV_LINE_SIZE), pivot(VEXAV_PIVOT_SIZE) {}

    vexav_view_t view() const {
        return {pf_gfx4.data(), pf_gfx2.data(), spr_gfx4.data(), spr_gfx2.data(), pal.data(),   spr.data(),
                pf.data(),      text.data(),    chr.data(),      line.data(),     pivot.data(), vctrl.data()};
    }

    static void put16(std::vector<uint8_t>& m, uint32_t at, uint16_t w) {
        m[at] = static_cast<uint8_t>(w >> 8);
        m[at + 1] = static_cast<uint8_t>(w);
    }
    static uint16_t get16(const std::vector<uint8_t>& m, uint32_t at) {
        return static_cast<uint16_t>(m[at] << 8 | m[at + 1]);
    }

    // Palette entry c as red, green, blue; rgba() gives the pixel the renderer writes for it.
    void colour(int c, uint8_t r, uint8_t g, uint8_t b) {
        pal[4 * c + 1] = r;
        pal[4 * c + 2] = g;
        pal[4 * c + 3] = b;
    }
    static uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) {
        return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 |
               static_cast<uint32_t>(b) << 8 | 0xFF;
    }
    uint32_t rgba_of(int c) const { return rgba(pal[4 * c + 1], pal[4 * c + 2], pal[4 * c + 3]); }

    // A 6-bit pixel of playfield tile t: four bits in the 4-bit part, one bit in each 2-bit plane.
    void pf_pixel(int t, int x, int y, int v) {
        uint32_t row = 16u * t + y;
        uint8_t& lo = pf_gfx4[8 * row + x / 2];
        int sh = 4 * (x & 1);
        lo = static_cast<uint8_t>((lo & ~(15 << sh)) | (v & 15) << sh);
        for (int b = 0; b < 2; ++b) {
            uint8_t& p = pf_gfx2[64u * t + 4 * y + 2 * (x >> 3) + b];
            p = static_cast<uint8_t>((p & ~(1 << (x & 7))) | ((v >> (4 + b)) & 1) << (x & 7));
        }
    }
    template <class F> void pf_tile(int t, F pixel_at) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) pf_pixel(t, x, y, pixel_at(x, y));
    }
    // A 6-bit pixel of sprite tile t: low four bits in the 4-bit part, the top two in the 2-bit part.
    void spr_pixel(int t, int x, int y, int v) {
        uint32_t row = 16u * t + y;
        uint8_t& lo = spr_gfx4[8 * row + x / 2];
        int sh = 4 * (x & 1);
        lo = static_cast<uint8_t>((lo & ~(15 << sh)) | (v & 15) << sh);
        uint8_t& hi = spr_gfx2[4 * row + x / 4];
        int sh2 = 2 * (x & 3);
        hi = static_cast<uint8_t>((hi & ~(3 << sh2)) | ((v >> 4) & 3) << sh2);
    }
    template <class F> void spr_tile(int t, F pixel_at) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) spr_pixel(t, x, y, pixel_at(x, y));
    }
    // A 4-bit pixel of an 8 x 8 cell of character RAM or pivot RAM.
    static void cell_pixel(std::vector<uint8_t>& m, int cell, int x, int y, int v) {
        uint8_t& b = m[4 * (8 * cell + y) + 3 - (x >> 1)];
        int sh = 4 * (x & 1);
        b = static_cast<uint8_t>((b & ~(15 << sh)) | (v & 15) << sh);
    }

    // Map entry of playfield p at tile column col, row row: attribute word then tile word.
    void pf_map(int p, int col, int row, uint16_t attr, uint16_t tile) {
        uint32_t at = 0x2000u * p + 4u * (64 * row + col);
        put16(pf, at, attr);
        put16(pf, at + 2, tile);
    }
    void text_cell(int row, int col, uint16_t w) { put16(text, 2u * (64 * row + col), w); }

    // Sprite RAM entry i, eight words.
    void sprite(int i, std::array<uint16_t, 8> w, uint32_t bank = 0) {
        for (int k = 0; k < 8; ++k) put16(spr, bank + 16u * i + 2 * k, w[k]);
    }
    // A plain 16 x 16 sprite at raster position (x, y) (column 46 and line 31 are the first visible).
    void sprite_at(int i, uint16_t tile, int x, int y, uint8_t colour, uint16_t w4_flags = 0,
                   uint16_t zoom = 0) {
        sprite(i, {tile, zoom, static_cast<uint16_t>(x & 0xFFF), static_cast<uint16_t>(y & 0xFFF),
                   static_cast<uint16_t>(colour | w4_flags), 0, 0, 0});
    }
    // Ends the sprite list at entry i with a jump to itself.
    void sprite_end(int i, uint32_t bank = 0) {
        sprite(i, {0, 0, 0, 0, 0, 0, static_cast<uint16_t>(0x8000 | i), 0}, bank);
    }

    // Writes data word w of table (e, n) for line index l and sets its enable bit.
    void line_set(int e, int n, int l, uint16_t w, bool alt = false) {
        uint32_t en = 0x200u * e + 2 * l;
        put16(line, en, static_cast<uint16_t>(get16(line, en) | (alt ? 0x10 : 0x01) << n));
        put16(line, 0x4000u + 0x1000 * e + 0x200 * n + (alt ? 0x800 : 0) + 2 * l, w);
    }
    // The 16-bit video control word at 0x660000 + offset.
    void vctrl_word(int offset, uint16_t w) {
        uint32_t& v = vctrl[offset >> 2];
        v = (offset & 2) ? ((v & 0xFFFF0000u) | w) : ((v & 0xFFFFu) | static_cast<uint32_t>(w) << 16);
    }

    // Playfield p scrolled so that map pixel (0, 0) is output pixel (0, 0) at 1:1 zoom.
    void pf_origin(int p) {
        static const int addend[4] = {0xA00, 0x900, 0x800, 0x700};
        vctrl_word(2 * p, static_cast<uint16_t>(-addend[p]));
        vctrl_word(8 + 2 * p, static_cast<uint16_t>(-30 * 128 - 0x80));
    }
    // Pivot layer scrolled so that its pixel (0, 0) is output pixel (0, 0).
    void pivot_origin() {
        vctrl_word(0x18, 41);
        vctrl_word(0x1A, VEXAV_FIRST_LINE_REG);
    }
    static constexpr uint16_t VEXAV_FIRST_LINE_REG = 31;

    // Latched from line 0 on: 1:1 zoom for every playfield, opaque alpha pairs (levels 0, 0, 8, 8:
    // an opaque layer shows its colour unchanged with either selector), background colour bg.
    // Written at line index l (255 is the first line drawn with screen flip).
    void standard_lines(uint16_t bg = 0, int l = 0) {
        for (int n = 0; n < 4; ++n) line_set(LT_ZOOM, n, l, 0x0080);
        line_set(LT_MISC, 1, l, 0x00FF);
        line_set(LT_MISC, 3, l, bg);
    }
    void pf_enable(int p, int prio, int mode = 0, int l = 0) {
        line_set(LT_PF_CTL, p, l, static_cast<uint16_t>(0x2000 | mode << 14 | prio));
    }
    // Enables all four sprite groups with the given modes and priorities (one nibble each).
    void sprites_enable(uint16_t prios, uint8_t modes = 0xFF, int l = 0) {
        line_set(LT_MISC, 0, l, modes);
        line_set(LT_SPRITE_CTL, 2, l, 0x0200);
        line_set(LT_SPRITE_CTL, 3, l, prios);
    }
};

// Writes a frame as a binary PPM; returns false when the file cannot be written.
inline bool video_write_ppm(const std::string& path, const uint32_t* px, int w, int h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        rgb[3 * i] = static_cast<uint8_t>(px[i] >> 24);
        rgb[3 * i + 1] = static_cast<uint8_t>(px[i] >> 16);
        rgb[3 * i + 2] = static_cast<uint8_t>(px[i] >> 8);
    }
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    return std::fclose(f) == 0 && ok;
}

// A busy synthetic frame: four scrolled and zoomed playfields, several hundred sprites in all
// four groups, the pivot layer, and per-line row scroll, zoom, clip windows, blending and mosaic.
// With vzoom false nothing is zoomed vertically and the vertical scrolls are whole lines, as in
// most game screens; horizontal zoom, row scroll, windows, blending and mosaic stay.
inline void video_busy_frame(VideoFixture& f, int sprites = 600, bool flip = false, bool vzoom = true) {
    uint32_t seed = 0x2545F491u;
    auto rnd = [&seed]() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int c = 0; c < VEXAV_PALETTE_ENTRIES; ++c)
        f.colour(c, static_cast<uint8_t>(rnd()), static_cast<uint8_t>(rnd()), static_cast<uint8_t>(rnd()));
    for (int t = 1; t < 64; ++t) {
        uint32_t k = rnd();
        f.pf_tile(t,
                  [&](int x, int y) { return ((x * (k & 7) + y * ((k >> 3) & 7) + (k >> 8)) % 80) & 0x3F; });
        f.spr_tile(t, [&](int x, int y) {
            int dx = x - 8, dy = y - 8;
            return dx * dx + dy * dy < 60 ? static_cast<int>((k >> (x & 15)) & 0x3F) | 1 : 0;
        });
    }
    for (int p = 0; p < 4; ++p) {
        f.pf_origin(p);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 64; ++c) {
                uint32_t v = rnd();
                if (p == 3 && (v & 3) == 0) continue; // a sparse top playfield
                f.pf_map(p, c, r, static_cast<uint16_t>(v & 0xFFFF),
                         static_cast<uint16_t>(1 + (v >> 16) % 63));
            }
    }
    f.vctrl_word(0x00, 0x1234);
    f.vctrl_word(0x0A, vzoom ? 0x0456 : 0x0400);
    f.pivot_origin();
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c)
            if (rnd() & 1) f.text_cell(r, c, static_cast<uint16_t>(rnd() & 0xFFFF) | 1);
    for (int i = 0; i < 0x2000; ++i) f.chr[i] = static_cast<uint8_t>(rnd() & rnd());
    for (int i = 0; i < 0x10000; ++i) f.pivot[i] = static_cast<uint8_t>(rnd() & rnd() & rnd());

    int i = 0;
    if (flip) f.sprite(i++, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
    for (; i < sprites; ++i) {
        uint32_t v = rnd();
        uint16_t zoom = (v & 1) ? static_cast<uint16_t>(rnd() & (vzoom ? 0x7F7F : 0x007F)) : 0;
        f.sprite_at(i, static_cast<uint16_t>(1 + v % 63), 20 + static_cast<int>((v >> 8) % 360),
                    10 + static_cast<int>((v >> 17) % 250), static_cast<uint8_t>(rnd()),
                    static_cast<uint16_t>(v & 0x0300), zoom);
    }
    f.sprite_end(i);

    // The latched state goes on the first line drawn: line index 0, or 255 with screen flip,
    // which draws the line indexes from 255 down.
    const int first = flip ? 255 : 0;
    f.standard_lines(0x0123, first);
    f.pf_enable(0, 2, 0, first);
    f.pf_enable(1, 4, 1, first);
    f.pf_enable(2, 6, 0, first);
    f.pf_enable(3, 9, 2, first);
    f.sprites_enable(0xA853, 0xDF, first);
    f.line_set(LT_SPRITE_CTL, 1, first, 0x2000 | 12);
    f.line_set(LT_MISC, 1, first, 0x3A1F);
    for (int l = 0; l < 256; ++l) {
        int wave = (l * 37) % 64;
        f.line_set(LT_ROWSCROLL, l & 3, l, static_cast<uint16_t>(wave * 3));
        if (l % 16 == 0)
            f.line_set(LT_ZOOM, (l / 16) & 3, l,
                       static_cast<uint16_t>((l & 0x70) << 8 | (vzoom ? 0x60 + l % 64 : 0x80)));
        if (l == 100) f.line_set(LT_MISC, 2, l, 0x0135); // mosaic on playfields 0, 2 and sprites
        if (l == 160) f.line_set(LT_MISC, 2, l, 0x0200);
        if (l == 60) {
            f.line_set(LT_CLIP, 0, l, 0xC040);
            f.line_set(LT_CLIP, 1, l, 0x8020);
            f.line_set(LT_PF_CTL, 2, l, 0x2000 | 0x0100 | 6);
            f.line_set(LT_PF_CTL, 1, l, 0x6000 | 0x0210 | 4);
        }
        if (l == 200) f.line_set(LT_PALADD, 0, l, 0x0040);
    }
}

// A structured scene whose picture can be checked by eye: a checkered back playfield, a wavy
// band, a blended window, round sprites in two groups (some zoomed), and pivot-layer boxes.
inline void video_scene_frame(VideoFixture& f, bool flip = false) {
    // Palette: block c >> 4 picks a hue, the pixel value the brightness.
    for (int c = 0; c < VEXAV_PALETTE_ENTRIES; ++c) {
        int hue = (c >> 4) % 6, v = 40 + 13 * (c & 15);
        uint8_t hi = static_cast<uint8_t>(v), lo = static_cast<uint8_t>(v / 4);
        const uint8_t rgb[6][3] = {{hi, lo, lo}, {lo, hi, lo}, {lo, lo, hi},
                                   {hi, hi, lo}, {lo, hi, hi}, {hi, lo, hi}};
        f.colour(c, rgb[hue][0], rgb[hue][1], rgb[hue][2]);
    }
    f.pf_tile(1, [](int x, int y) { return 4 + ((x + y) & 8) / 2; });
    f.pf_tile(2, [](int x, int y) { return ((x + y) & 3) ? 8 : 15; });
    f.pf_tile(3, [](int x, int y) { return (x == 0 || y == 0) ? 15 : 10; });
    f.spr_tile(1, [](int x, int y) {
        int dx = 2 * x - 15, dy = 2 * y - 15;
        int d = dx * dx + dy * dy;
        return d < 200 ? 15 - d / 20 : 0;
    });
    int l = flip ? 255 : 0;
    for (int p = 0; p < 4; ++p) f.pf_origin(p);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 64; ++c) f.pf_map(0, c, r, static_cast<uint16_t>(((r + c) & 1) ? 2 : 3), 1);
    for (int r = 4; r < 8; ++r)
        for (int c = 0; c < 64; ++c) f.pf_map(1, c, r, 0x0004, 2);
    for (int r = 6; r < 11; ++r)
        for (int c = 6; c < 14; ++c) f.pf_map(2, c, r, 0x0001, 3);
    // Pivot boxes from character RAM: cell 1 is an outlined square.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            VideoFixture::cell_pixel(f.chr, 1, x, y, (x == 0 || y == 0 || x == 7 || y == 7) ? 15 : 0);
    f.pivot_origin();
    for (int c = 2; c < 38; c += 2) {
        f.text_cell(1, c, 0x0A01);
        f.text_cell(26, c, 0x0801);
    }
    int i = 0;
    if (flip) f.sprite(i++, {0, 0, 0, 0x8000, 0, 0x2000, 0, 0});
    for (int k = 0; k < 24; ++k) {
        uint16_t zoom = (k % 3 == 0) ? 0x6060 : 0;
        uint8_t colour = static_cast<uint8_t>((k % 4 == 0 ? 0x40 : 0) | (k % 6));
        f.sprite_at(i++, 1, 60 + 13 * k, 40 + (k * 37) % 180, colour, 0, zoom);
    }
    f.sprite_end(i);
    f.standard_lines(0x0201, l);
    f.pf_enable(0, 2, 0, l);
    f.pf_enable(1, 4, 0, l);
    f.pf_enable(2, 8, 1, l);
    f.line_set(LT_MISC, 1, l, 0xAACC); // levels 3, 3, 5, 5: opaque 5 + 3, blended 5 over 3
    f.sprites_enable(0x00A6, 0x0F, l);
    f.line_set(LT_SPRITE_CTL, 1, l, 0x2000 | 12);
    for (int k = 0; k < 256; ++k) {
        int idx = flip ? 255 - k : k;
        int wave = 64 * (std::abs(k % 24 - 12) - 6); // a triangle of six pixels either way
        f.line_set(LT_ROWSCROLL, 1, idx, static_cast<uint16_t>(wave));
    }
    // An inside window on the wavy band, from line 140 to 180.
    f.line_set(LT_CLIP, 0, flip ? 255 - 140 : 140, 250 << 8 | 120);
    f.line_set(LT_PF_CTL, 1, flip ? 255 - 140 : 140, 0x2000 | 0x0110 | 4);
    f.line_set(LT_PF_CTL, 1, flip ? 255 - 180 : 180, 0x2000 | 4);
}
