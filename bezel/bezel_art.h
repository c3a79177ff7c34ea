// The side-panel pictures baked on the CPU: cabinet background, trim, fitted images, drawn art,
// and the search for the user's panel images. Pixels are 0xAARRGGBB words, rows packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Width of the trim along the panel's inner edge.
int bezel_bevel_width(int pw);

// Resizes to pw x ph and fills with the shaded, hatched cabinet background.
void fill_cabinet_chassis(std::vector<uint32_t>& px, int pw, int ph, bool left);
// Darkens the outer edge and draws the inner-edge trim with its glow.
void bake_cabinet_bevels(std::vector<uint32_t>& px, int pw, int ph, bool left);
// A panel from an image of aw x ah fitted to the art width, feathered at top and bottom.
void build_panel_texture(const std::vector<uint32_t>& art, int aw, int ah, int pw, int ph, bool left,
                         bool plate, float plate_h, std::vector<uint32_t>& out);
// The drawn panel: background, a soft glow and sixteen translucent spheres.
void bake_drawn_art(std::vector<uint32_t>& out, int pw, int ph, bool left);

// Longest path the image search builds; a longer one is skipped rather than cut.
constexpr size_t BEZEL_PATH_MAX = 1200;
// Images larger than this on either side, or in total, are refused before loading.
constexpr int BEZEL_ART_MAX_SIDE = 16384;
constexpr size_t BEZEL_ART_MAX_PIXELS = size_t(1) << 26;

// The names of the two panels' images, looked for in the folders below.
constexpr const char* BEZEL_LEFT_ART = "bezel-left.bmp";
constexpr const char* BEZEL_RIGHT_ART = "bezel-right.bmp";

// The folders looked in, in order; `base` is the executable's folder (ending in a separator) or
// null when unknown.
std::vector<std::string> bezel_art_folders(const char* base);
// Checks the header of the BMP file open at its start: true when it names a size within the limits
// above.
bool bezel_bmp_size_ok(FILE* f);
// Loads the BMP file open at its start as ARGB8888; false (nothing changed) when it does not load.
bool bezel_load_bmp(FILE* f, std::vector<uint32_t>& out, int& w, int& h);
// Looks for `name` in the folders in order; the first file that loads is used and named on
// standard error. False and nothing changed when none loads.
bool load_panel_pixels_from(const char* name, const char* base, std::vector<uint32_t>& out, int& w, int& h);
// The same with the executable's folder as SDL reports it.
bool load_panel_pixels(const char* name, std::vector<uint32_t>& out, int& w, int& h);
