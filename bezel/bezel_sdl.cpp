// The bezel's only contact with SDL: the canvas over a renderer and the BMP loader. Drawing goes
// through the front end's SDL layer; the few texture and surface calls the layer has no word for
// are made here.
#include "bezel/bezel.h"
#include "bezel/bezel_art.h"

#include <cstring>

void SdlBezelCanvas::set_blend() {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlBezelCanvas::set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    sdl2::set_render_draw_color(renderer_, r, g, b, a);
}

void SdlBezelCanvas::fill_rect(const SDL_FRect& rect) {
    sdl2::render_fill_rect(renderer_, &rect);
}

void SdlBezelCanvas::line(float x1, float y1, float x2, float y2) {
    sdl2::render_line(renderer_, x1, y1, x2, y2);
}

void SdlBezelCanvas::set_scale(float sx, float sy) {
    sdl2::set_render_scale(renderer_, sx, sy);
}

void SdlBezelCanvas::text(float x, float y, const char* s) {
    sdl2::render_debug_text(renderer_, x, y, s);
}

SDL_Texture* SdlBezelCanvas::create_texture(const uint32_t* pixels, int w, int h) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    if (!sdl2::update_texture(t, nullptr, pixels, w * 4)) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    sdl2::set_texture_linear(t, false);
    return t;
}

void SdlBezelCanvas::destroy_texture(SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

void SdlBezelCanvas::draw_texture(SDL_Texture* texture, const SDL_FRect& dst) {
    sdl2::render_texture(renderer_, texture, nullptr, &dst);
}

bool bezel_load_bmp(FILE* f, std::vector<uint32_t>& out, int& w, int& h) {
    // The stream stays the caller's: the reader SDL wraps around it does not close it.
    SDL_RWops* rw = SDL_RWFromFP(f, SDL_FALSE);
    SDL_Surface* loaded = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (!loaded) return false;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!conv) return false;
    bool ok = conv->w > 0 && conv->h > 0 && conv->w <= BEZEL_ART_MAX_SIDE && conv->h <= BEZEL_ART_MAX_SIDE &&
              SDL_LockSurface(conv) == 0;
    if (ok) {
        size_t cw = size_t(conv->w), chh = size_t(conv->h);
        out.resize(cw * chh);
        const unsigned char* src = static_cast<const unsigned char*>(conv->pixels);
        for (size_t y = 0; y < chh; y++)
            std::memcpy(out.data() + y * cw, src + y * size_t(conv->pitch), cw * 4);
        w = conv->w;
        h = conv->h;
        SDL_UnlockSurface(conv);
    }
    SDL_FreeSurface(conv);
    return ok;
}

bool load_panel_pixels(const char* name, std::vector<uint32_t>& out, int& w, int& h) {
    char* base = SDL_GetBasePath();
    bool ok = load_panel_pixels_from(name, base, out, w, h);
    SDL_free(base);
    return ok;
}
