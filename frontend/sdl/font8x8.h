// The program's own 8x8 bitmap font for ASCII 32-126, used for all debug text on screen.
#pragma once

#include <cstdint>

constexpr int FONT8X8_FIRST = 32;
constexpr int FONT8X8_LAST = 126;
constexpr int FONT8X8_SIZE = 8;
// Glyphs in the atlas: FONT8X8_FIRST..FONT8X8_LAST and one blank spare cell.
constexpr int FONT8X8_COUNT = 96;

// Eight rows, top first, of the glyph for character c; bit 7 is the leftmost pixel. Characters
// outside FONT8X8_FIRST..FONT8X8_LAST give the glyph of '?'.
const uint8_t* font8x8_glyph(int c);
