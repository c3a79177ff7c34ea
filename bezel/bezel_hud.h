// Drawing primitives of the HUD plates and the layout both plates share.
#pragma once

#include "bezel/bezel.h"

#include <cstdint>

void fill_arrow(BezelCanvas& c, float cx, float cy, float size, int dir, uint8_t r, uint8_t g, uint8_t b,
                uint8_t a);
void draw_rect_outline(BezelCanvas& c, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b,
                       uint8_t a);
void draw_hud_plate(BezelCanvas& c, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b);
void draw_text_shadow(BezelCanvas& c, float x, float y, float scale, uint8_t r, uint8_t g, uint8_t b,
                      const char* text);
// A filled disc and a ring outline in the current draw colour.
void fill_disc(BezelCanvas& c, float cx, float cy, float r);
void draw_ring(BezelCanvas& c, float cx, float cy, float r, int segments);

// The HUD plate at the top of a side panel, in output pixels.
struct HudPlateLayout {
    int bw;   // the panel's trim width
    float px; // plate left, top, width, height
    float py;
    float pw;
    float ph;
    float m;  // margin
    float iw; // inner width
    float ts; // text scale
    float hh; // header height
};
HudPlateLayout hud_plate_layout(const SDL_FRect& panel, bool left);
