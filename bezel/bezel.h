// The 16:9 bezel around the game picture: side panels, control panel, status strip, CRT frame
// and scanlines.
#pragma once

#include "frontend/sdl/sdl_layer.h"
#include "bezel/telemetry.h"

#include <cstdint>
#include <vector>

// Which bezel parts are drawn; built from the settings for every frame.
struct BezelConfig {
    bool bezel = true;
    bool bezel_controls = true;
    bool bezel_status = true;
    int scanlines = 0; // 0 off, 1 subtle, 2 strong
};

// The few drawing operations the bezel needs. The real one draws with the SDL renderer; tests
// put a recorder in its place and check the geometry without a window.
class BezelCanvas {
  public:
    virtual ~BezelCanvas() = default;
    virtual void set_blend() = 0; // alpha blending for every draw that follows
    virtual void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
    virtual void fill_rect(const SDL_FRect& rect) = 0;
    virtual void line(float x1, float y1, float x2, float y2) = 0;
    virtual void set_scale(float sx, float sy) = 0;
    // One line of 8x8 text in the current colour and scale.
    virtual void text(float x, float y, const char* text) = 0;
    // A static ARGB8888 texture of w x h pixels (pitch w * 4) drawn without filtering; null on failure.
    virtual SDL_Texture* create_texture(const uint32_t* pixels, int w, int h) = 0;
    virtual void destroy_texture(SDL_Texture* texture) = 0;
    virtual void draw_texture(SDL_Texture* texture, const SDL_FRect& dst) = 0;
};

// The canvas over an SDL renderer, through the front end's SDL layer.
class SdlBezelCanvas final : public BezelCanvas {
  public:
    explicit SdlBezelCanvas(SDL_Renderer* renderer) : renderer_(renderer) {}
    void set_blend() override;
    void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void fill_rect(const SDL_FRect& rect) override;
    void line(float x1, float y1, float x2, float y2) override;
    void set_scale(float sx, float sy) override;
    void text(float x, float y, const char* text) override;
    SDL_Texture* create_texture(const uint32_t* pixels, int w, int h) override;
    void destroy_texture(SDL_Texture* texture) override;
    void draw_texture(SDL_Texture* texture, const SDL_FRect& dst) override;

  private:
    SDL_Renderer* renderer_;
};

class BezelRenderer {
  public:
    BezelRenderer() = default;
    BezelRenderer(const BezelRenderer&) = delete;
    BezelRenderer& operator=(const BezelRenderer&) = delete;
    // Calls no SDL: the renderer may already be gone. `release` must have run before.
    ~BezelRenderer();

    // True when the bezel is on and the output is wide enough for it (w / h at least 1.48).
    bool is_active(int w, int h, const BezelConfig& config) const;
    // Where the game picture goes in a w x h output.
    SDL_FRect compute_game_rect(int w, int h, const BezelConfig& config) const;
    // Height of the HUD plate at the top of a side panel of w x h.
    static float hud_plate_height(float w, float h);

    // Draws the bezel around the game rectangle (only the scanlines when it is not active).
    void render(SDL_Renderer* renderer, int w, int h, const SDL_FRect& game, const GameTelemetry& telemetry,
                const BezelConfig& config, float seconds);
    void render(BezelCanvas& canvas, int w, int h, const SDL_FRect& game, const GameTelemetry& telemetry,
                const BezelConfig& config, float seconds);
    // Destroys the textures and forgets the loaded art, so the object can serve a new renderer.
    void release();
    void release(BezelCanvas& canvas);

    // Loads the panel art once and (re)builds both side textures when their key changed.
    void ensure_textures(BezelCanvas& canvas, int pw, int ph, bool controls, bool status);
    // The drawn panel without an image.
    void bake_side_art(std::vector<uint32_t>& out, int pw, int ph, bool left) const;

    void draw_controls(BezelCanvas& canvas, const SDL_FRect& panel, const GameTelemetry& t,
                       float seconds) const;
    void draw_stats(BezelCanvas& canvas, const SDL_FRect& panel, const GameTelemetry& t, float seconds) const;
    void draw_scanlines(BezelCanvas& canvas, const SDL_FRect& game, int mode) const;
    void draw_crt_frame(BezelCanvas& canvas, const SDL_FRect& game) const;

    SDL_Texture* left_tex = nullptr;
    SDL_Texture* right_tex = nullptr;
    std::vector<uint32_t> left_art;
    std::vector<uint32_t> right_art;
    int left_art_w = 0, left_art_h = 0;
    int right_art_w = 0, right_art_h = 0;
    int tex_w = 0, tex_h = 0; // cache key: panel size the textures were built for
    bool tex_controls = false;
    bool tex_status = false;
    bool art_loaded = false;
    // Frames to wait before a texture that could not be created for the current key is tried
    // again (0: no failure pending). Baking both panels costs too much to repeat on every frame.
    int tex_retry_in = 0;
    static constexpr int TEXTURE_RETRY_FRAMES = 60;
};
