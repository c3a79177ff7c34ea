// The 16:9 bezel around the game picture: side panels, control panel, status strip, CRT frame
// and scanlines.
#pragma once

#include "frontend/sdl_layer.h"
#include "frontend/telemetry.h"

// Which bezel parts are drawn; built from the settings for every frame.
struct BezelConfig {
    bool bezel = true;
    bool bezel_controls = true;
    bool bezel_status = true;
    int scanlines = 0; // 0 off, 1 subtle, 2 strong
};

class BezelRenderer {
  public:
    // True when the bezel is on and the output is wide enough for it (w / h at least 1.48).
    bool is_active(int w, int h, const BezelConfig& config) const;
    // Where the game picture goes in a w x h output.
    SDL_FRect compute_game_rect(int w, int h, const BezelConfig& config) const;
    // Draws the bezel around the game rectangle (only the scanlines when it is not active).
    void render(SDL_Renderer* renderer, int w, int h, const SDL_FRect& game, const GameTelemetry& telemetry,
                const BezelConfig& config, float seconds);
    // Forgets every texture, so the object can be used with another renderer.
    void release();
};
