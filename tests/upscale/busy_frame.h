// A busy 320 x 224 style test picture for the upscaler: flat backdrop bands, tile-sized blocks,
// textured tiles, outlined blobs, diagonal lines and dithered patches, all from a fixed seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Red goes in the top byte and alpha, fixed at opaque, in the lowest. Each argument has to be 0 to
// 255, because the parts are ORed together without masking.
inline uint32_t upscale_rgba(uint32_t r, uint32_t g, uint32_t b) {
    return r << 24 | g << 16 | b << 8 | 0xFF;
}

// Later layers paint over earlier ones, and one generator drives them in sequence, so adding or
// dropping a draw changes what is painted after it. Both w and h must be above zero because
// positions are taken modulo them.
inline std::vector<uint32_t> upscale_busy_frame(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    uint32_t palette[16];
    // Entries 0 to 3 colour the bands, 4 to 7 the blocks, 8 to 11 the blob fills, 12 the outlines
    // and 13 to 15 the lines and dither; textured tiles pick from the whole palette.
    for (uint32_t& c : palette) c = upscale_rgba(rng() & 0xFF, rng() & 0xFF, rng() & 0xFF);
    // Backdrop: horizontal bands.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) px[static_cast<size_t>(y) * w + x] = palette[(y / 28) % 4];
    // Blocks of 8 x 8 like playfield tiles.
    for (int n = 0; n < w * h / 400; n++) {
        // Clearing the low three bits snaps to a multiple of 8, so 13 becomes 8; the loops clip
        // tiles that cross the frame's edge.
        const int bx = static_cast<int>(rng() % static_cast<uint32_t>(w)) & ~7;
        const int by = static_cast<int>(rng() % static_cast<uint32_t>(h)) & ~7;
        const uint32_t c = palette[4 + rng() % 4];
        for (int y = by; y < by + 8 && y < h; y++)
            for (int x = bx; x < bx + 8 && x < w; x++) px[static_cast<size_t>(y) * w + x] = c;
    }
    // Textured 8 x 8 tiles: a pattern of three colours, as in detailed background art.
    for (int n = 0; n < w * h / 300; n++) {
        const int bx = static_cast<int>(rng() % static_cast<uint32_t>(w)) & ~7;
        const int by = static_cast<int>(rng() % static_cast<uint32_t>(h)) & ~7;
        const uint32_t c[3] = {palette[rng() % 16], palette[rng() % 16], palette[rng() % 16]};
        // The shift taken from it stays within 0 to 29: x = 9, y = 2 gives 37 % 30 = 7.
        const uint32_t pattern = rng();
        for (int y = by; y < by + 8 && y < h; y++)
            for (int x = bx; x < bx + 8 && x < w; x++)
                px[static_cast<size_t>(y) * w + x] = c[(pattern >> ((x * 3 + y * 5) % 30)) % 3];
    }
    // Outlined round blobs like sprites.
    for (int n = 0; n < w * h / 2000; n++) {
        const int cx = static_cast<int>(rng() % static_cast<uint32_t>(w));
        const int cy = static_cast<int>(rng() % static_cast<uint32_t>(h));
        const int r = 3 + static_cast<int>(rng() % 9);
        const uint32_t fill = palette[8 + rng() % 4], edge = palette[12];
        for (int y = cy - r; y <= cy + r; y++)
            for (int x = cx - r; x <= cx + r; x++) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // With r = 3, squared distances 4 to 9 take the edge colour and 0 to 3 the fill.
                if (d2 <= r * r) px[static_cast<size_t>(y) * w + x] = d2 >= (r - 1) * (r - 1) ? edge : fill;
            }
    }
    // Diagonal lines and dithered patches.
    for (int n = 0; n < 12; n++) {
        const int x0 = static_cast<int>(rng() % static_cast<uint32_t>(w));
        const int y0 = static_cast<int>(rng() % static_cast<uint32_t>(h));
        const int dx = (rng() & 1) ? 1 : -1;
        const uint32_t c = palette[13 + n % 3];
        for (int k = 0; k < 40; k++) {
            // Even n drops one row per column, odd n one row for every two columns.
            const int x = x0 + dx * k, y = y0 + k / (1 + n % 2);
            if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y) * w + x] = c;
        }
        const int ox = static_cast<int>(rng() % static_cast<uint32_t>(w));
        const int oy = static_cast<int>(rng() % static_cast<uint32_t>(h));
        for (int y = oy; y < oy + 10 && y < h; y++)
            for (int x = ox; x < ox + 10 && x < w; x++)
                if ((x + y) & 1) px[static_cast<size_t>(y) * w + x] = c;
    }
    return px;
}
