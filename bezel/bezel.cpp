// The bezel's layout; drawing comes with the bezel art, until then render() draws nothing.
#include "bezel/bezel.h"

namespace {
// Narrower outputs than this width-to-height ratio show no bezel.
constexpr float BEZEL_MIN_ASPECT = 1.48f;
// Share of the output height kept free at the sides for the panels.
constexpr float BEZEL_SIDE_SHARE = 0.2f;
} // namespace

bool BezelRenderer::is_active(int w, int h, const BezelConfig& config) const {
    if (!config.bezel || w < 1 || h < 1) return false;
    return float(w) / float(h) >= BEZEL_MIN_ASPECT;
}

SDL_FRect BezelRenderer::compute_game_rect(int w, int h, const BezelConfig& config) const {
    float fw = float(w), fh = float(h);
    if (!is_active(w, h, config)) return SDL_FRect{0, 0, fw, fh};
    float gw = fh * 4.0f / 3.0f, gh = fh;
    float limit = fw - BEZEL_SIDE_SHARE * fh;
    if (gw > limit) {
        gw = limit;
        gh = 0.75f * gw;
    }
    return SDL_FRect{(fw - gw) * 0.5f, (fh - gh) * 0.5f, gw, gh};
}

void BezelRenderer::render(SDL_Renderer*, int, int, const SDL_FRect&, const GameTelemetry&,
                           const BezelConfig&, float) {}

void BezelRenderer::release() {}
