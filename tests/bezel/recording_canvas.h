// A drawing layer that records every call of the bezel, with the colour and scale in force.
#pragma once

#include "bezel/bezel.h"

#include <cstdint>
#include <string>
#include <vector>

// Each drawing call appends one record to ops, stamped by op() with the colour and scale last set,
// so a test can check what was drawn, in which order and in what state. set_color leaves no
// record; it shows only in the records that follow it. Textures are made-up handles to compare,
// not to dereference, and live_textures balances creations against destructions.
struct CanvasOp {
    enum Kind { Blend, Fill, Line, Text, Scale, Create, Destroy, Texture } kind;
    float x = 0, y = 0, w = 0, h = 0; // fill rect, line end points (x, y)-(w, h), text position
    uint8_t r = 0, g = 0, b = 0, a = 0;
    float scale = 1;
    std::string text;
    SDL_Texture* tex = nullptr;
};

class RecordingCanvas final : public BezelCanvas {
  public:
    std::vector<CanvasOp> ops;
    // While set, create_texture returns null but still records the call and its pixels, so
    // counting Create operations counts attempts.
    bool fail_create = false;
    int live_textures = 0;

    void set_blend() override { ops.push_back(op(CanvasOp::Blend)); }
    void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override { r_ = r, g_ = g, b_ = b, a_ = a; }
    void fill_rect(const SDL_FRect& f) override {
        CanvasOp o = op(CanvasOp::Fill);
        o.x = f.x, o.y = f.y, o.w = f.w, o.h = f.h;
        ops.push_back(o);
    }
    void line(float x1, float y1, float x2, float y2) override {
        CanvasOp o = op(CanvasOp::Line);
        o.x = x1, o.y = y1, o.w = x2, o.h = y2;
        ops.push_back(o);
    }
    void set_scale(float sx, float) override {
        // Stored before op() runs, so the Scale record already carries the new value; the vertical
        // factor is dropped.
        scale_ = sx;
        ops.push_back(op(CanvasOp::Scale));
    }
    void text(float x, float y, const char* s) override {
        CanvasOp o = op(CanvasOp::Text);
        o.x = x, o.y = y, o.text = s;
        ops.push_back(o);
    }
    SDL_Texture* create_texture(const uint32_t* pixels, int w, int h) override {
        CanvasOp o = op(CanvasOp::Create);
        o.w = float(w), o.h = float(h);
        // Copies w * h tightly packed pixels, so tests can read them after the caller's buffer is
        // gone.
        last_pixels.assign(pixels, pixels + size_t(w) * size_t(h));
        created.push_back(last_pixels);
        if (!fail_create) {
            // next_ is raised first, so handles run 0x1001, 0x1002 and so on; none is null or
            // reused.
            o.tex = reinterpret_cast<SDL_Texture*>(uintptr_t(++next_));
            live_textures++;
        }
        ops.push_back(o);
        return o.tex;
    }
    void destroy_texture(SDL_Texture* t) override {
        // The null from a failed creation can be passed back without driving live_textures below
        // zero.
        if (!t) return;
        CanvasOp o = op(CanvasOp::Destroy);
        o.tex = t;
        live_textures--;
        ops.push_back(o);
    }
    void draw_texture(SDL_Texture* t, const SDL_FRect& d) override {
        CanvasOp o = op(CanvasOp::Texture);
        o.tex = t, o.x = d.x, o.y = d.y, o.w = d.w, o.h = d.h;
        ops.push_back(o);
    }

    int count(CanvasOp::Kind k) const {
        int n = 0;
        for (const CanvasOp& o : ops) n += o.kind == k;
        return n;
    }
    // Fills drawn in exactly this colour.
    std::vector<CanvasOp> fills(uint8_t r, uint8_t g, uint8_t b, uint8_t a) const {
        std::vector<CanvasOp> out;
        for (const CanvasOp& o : ops)
            if (o.kind == CanvasOp::Fill && o.r == r && o.g == g && o.b == b && o.a == a) out.push_back(o);
        return out;
    }
    std::vector<uint32_t> last_pixels;
    std::vector<std::vector<uint32_t>> created; // pixels of every texture made, in order

  private:
    CanvasOp op(CanvasOp::Kind k) const {
        CanvasOp o;
        o.kind = k, o.r = r_, o.g = g_, o.b = b_, o.a = a_, o.scale = scale_;
        return o;
    }
    uint8_t r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    float scale_ = 1;
    uintptr_t next_ = 0x1000;
};
