// Rendering helpers for the board-video tests: a frame record, a pixel printer and a
// deterministic palette in which every entry is a different colour.
#pragma once

#include "tests/video/video_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

struct VideoFrame {
    int w = 0, h = 0, rc = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

inline VideoFrame video_render(const VideoFixture& f, int scale) {
    VideoFrame fr;
    fr.w = VEXAV_WIDTH * scale;
    fr.h = VEXAV_HEIGHT * scale;
    fr.px.assign(static_cast<size_t>(fr.w) * fr.h, 0x12345678u);
    vexav_view_t v = f.view();
    fr.rc = vexav_render(&v, fr.px.data(), scale);
    return fr;
}

inline std::string video_hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// FNV-1a over the pixels.
inline uint64_t video_checksum(const VideoFrame& fr) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t p : fr.px)
        for (int k = 0; k < 4; ++k) {
            h ^= (p >> (8 * k)) & 0xFF;
            h *= 0x100000001B3ull;
        }
    return h;
}

// Test palette: red = index bits 0-7, green = index bits 8-12 times 8, blue 0x55.
inline uint32_t video_pc(int c) {
    return VideoFixture::rgba(static_cast<uint8_t>(c), static_cast<uint8_t>((c >> 8) << 3), 0x55);
}
inline void video_test_palette(VideoFixture& f) {
    for (int c = 0; c < VEXAV_PALETTE_ENTRIES; ++c)
        f.colour(c, static_cast<uint8_t>(c), static_cast<uint8_t>((c >> 8) << 3), 0x55);
}
