// The bezel's layout, its two cached side-panel textures and the order in which a frame is drawn.
#include "bezel/bezel.h"
#include "bezel/bezel_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Narrower outputs than this width-to-height ratio show no bezel.
constexpr float BEZEL_MIN_ASPECT = 1.48f;
// Share of the output height kept free at the sides for the panels.
constexpr float BEZEL_SIDE_SHARE = 0.2f;
constexpr float BEZEL_GAME_ASPECT = 1.3333334f;
} // namespace

BezelRenderer::~BezelRenderer() {
    // The SDL renderer that made the textures may be gone by now, so nothing is destroyed here;
    // the front end calls release() while the renderer still exists.
    if (left_tex || right_tex) std::fprintf(stderr, "bezel: textures not released before shut-down\n");
}

bool BezelRenderer::is_active(int w, int h, const BezelConfig& config) const {
    if (!config.bezel || w < 1 || h < 1) return false;
    return float(w) / float(h) >= BEZEL_MIN_ASPECT;
}

SDL_FRect BezelRenderer::compute_game_rect(int w, int h, const BezelConfig& config) const {
    float fw = float(w), fh = float(h);
    if (!is_active(w, h, config)) return SDL_FRect{0, 0, fw, fh};
    float gw = BEZEL_GAME_ASPECT * fh, gh = fh;
    float limit = fw - BEZEL_SIDE_SHARE * fh; // each side margin at least a tenth of the height
    if (gw > limit) {
        gw = limit;
        gh = 0.75f * gw;
    }
    return SDL_FRect{(fw - gw) * 0.5f, (fh - gh) * 0.5f, gw, gh};
}

float BezelRenderer::hud_plate_height(float w, float h) {
    return std::min(0.34f * h, std::max(110.0f, std::min(1.45f * w, 0.305f * h)));
}

void BezelRenderer::bake_side_art(std::vector<uint32_t>& out, int pw, int ph, bool left) const {
    bake_drawn_art(out, pw, ph, left);
}

void BezelRenderer::ensure_textures(BezelCanvas& canvas, int pw, int ph, bool controls, bool status) {
    if (!art_loaded) {
        art_loaded = true;
        left_art.clear();
        right_art.clear();
        left_art_w = left_art_h = right_art_w = right_art_h = 0;
        load_panel_pixels(BEZEL_LEFT_ART, left_art, left_art_w, left_art_h);
        load_panel_pixels(BEZEL_RIGHT_ART, right_art, right_art_w, right_art_h);
    }
    if (pw <= 0 || ph <= 0) return;
    const bool same_key = pw == tex_w && ph == tex_h && controls == tex_controls && status == tex_status;
    if (same_key && left_tex && right_tex) return;
    // A texture that failed for this key is tried again about a second later; a new key tries at
    // once.
    if (same_key && tex_retry_in > 0) {
        tex_retry_in--;
        return;
    }

    tex_w = pw;
    tex_h = ph;
    tex_controls = controls;
    tex_status = status;
    const float plate = hud_plate_height(float(pw), float(ph));

    struct Side {
        SDL_Texture*& tex;
        const std::vector<uint32_t>& art;
        int aw, ah;
        bool left, plate_on;
    } sides[2] = {
        {left_tex, left_art, left_art_w, left_art_h, true, controls},
        {right_tex, right_art, right_art_w, right_art_h, false, status},
    };
    for (Side& s : sides) {
        canvas.destroy_texture(s.tex);
        s.tex = nullptr;
        std::vector<uint32_t> px;
        if (!s.art.empty() && s.aw > 0 && s.ah > 0)
            build_panel_texture(s.art, s.aw, s.ah, pw, ph, s.left, s.plate_on, plate, px);
        else
            bake_side_art(px, pw, ph, s.left);
        s.tex = canvas.create_texture(px.data(), pw, ph);
    }
    tex_retry_in = (!left_tex || !right_tex) ? TEXTURE_RETRY_FRAMES : 0;
}

void BezelRenderer::render(SDL_Renderer* renderer, int w, int h, const SDL_FRect& game,
                           const GameTelemetry& t, const BezelConfig& config, float seconds) {
    if (!renderer) return;
    SdlBezelCanvas canvas(renderer);
    render(canvas, w, h, game, t, config, seconds);
}

void BezelRenderer::render(BezelCanvas& c, int w, int h, const SDL_FRect& game, const GameTelemetry& t,
                           const BezelConfig& config, float seconds) {
    c.set_blend();
    if (!is_active(w, h, config)) {
        draw_scanlines(c, game, config.scanlines);
        return;
    }
    const float fh = float(h);
    const SDL_FRect left{0, 0, game.x, fh};
    const SDL_FRect right{game.x + game.w, 0, float(w) - (game.x + game.w), fh};
    ensure_textures(c, int(lroundf(game.x)), h, config.bezel_controls, config.bezel_status);

    c.set_color(10, 13, 18, 255);
    if (std::ceil(left.w) > 0) c.fill_rect(SDL_FRect{0, 0, std::ceil(left.w), fh});
    if (std::ceil(right.w) > 0) c.fill_rect(SDL_FRect{std::floor(right.x), 0, std::ceil(right.w), fh});
    if (left_tex) c.draw_texture(left_tex, left);
    if (right_tex) c.draw_texture(right_tex, right);

    if (config.bezel_controls) draw_controls(c, left, t, seconds);
    if (config.bezel_status) draw_stats(c, right, t, seconds);
    draw_scanlines(c, game, config.scanlines);
    draw_crt_frame(c, game);
}

void BezelRenderer::release(BezelCanvas& canvas) {
    canvas.destroy_texture(left_tex);
    canvas.destroy_texture(right_tex);
    left_tex = right_tex = nullptr;
    tex_w = tex_h = 0;
    tex_retry_in = 0;
    art_loaded = false;
    left_art.clear();
    left_art.shrink_to_fit();
    right_art.clear();
    right_art.shrink_to_fit();
    left_art_w = left_art_h = right_art_w = right_art_h = 0;
}

void BezelRenderer::release() {
    // Destroying a texture needs no renderer, only the texture itself.
    SdlBezelCanvas canvas(nullptr);
    release(canvas);
}
