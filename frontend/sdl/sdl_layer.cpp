// The SDL 2 layer: SDL 2 reports success as 0 (or a non-null object) and failure as a negative
// number; every wrapper here turns that into true or false once, so callers never see SDL 2's
// convention.
#include "frontend/sdl/sdl_layer.h"

#include "text/visible_text.h"
#include "files/file_save.h"
#include "frontend/sdl/font8x8.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace sdl2 {

void set_main_ready() {
    SDL_SetMainReady();
}

bool init(uint32_t flags) {
    return SDL_Init(flags) == 0;
}

void quit() {
    SDL_Quit();
}

const char* error() {
    // SDL's text quotes what it was given as it was given (SDL_VIDEODRIVER and SDL_AUDIODRIVER in
    // "... not available"), so it is shown in the visible form, as every name a message quotes is.
    // SDL keeps one error text per thread; so does this, valid until the thread's next call.
    thread_local std::string shown;
    const char* e = SDL_GetError();
    shown = qv_escaped(e ? e : "");
    return shown.c_str();
}

std::string base_path() {
    char* base = SDL_GetBasePath();
    std::string out = base ? base : "";
    SDL_free(base);
    return out;
}

// --- time ---------------------------------------------------------------------------------------

uint64_t ticks_ns() {
    static const auto start = std::chrono::steady_clock::now();
    auto d = std::chrono::steady_clock::now() - start;
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

void delay_ns(uint64_t ns) {
    if (ns) std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

// --- drivers ------------------------------------------------------------------------------------

int num_render_drivers() {
    int n = SDL_GetNumRenderDrivers();
    return n > 0 ? n : 0;
}

const char* render_driver(int index) {
    if (index < 0 || index >= num_render_drivers()) return nullptr;
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(index, &info) != 0) return nullptr;
    return info.name;
}

const char* current_video_driver() {
    return SDL_GetCurrentVideoDriver();
}

const char* current_audio_driver() {
    return SDL_GetCurrentAudioDriver();
}

// --- window and renderer ------------------------------------------------------------------------

SDL_Window* create_window(const char* title, int w, int h, uint32_t flags) {
    return SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, flags);
}

void destroy_window(SDL_Window* window) {
    if (window) SDL_DestroyWindow(window);
}

SDL_Renderer* create_renderer(SDL_Window* window, const char* name) {
    int index = -1;
    if (name) {
        int n = num_render_drivers();
        for (int i = 0; i < n; i++) {
            const char* driver = render_driver(i);
            if (driver && SDL_strcasecmp(driver, name) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            SDL_SetError("Couldn't find matching render driver");
            return nullptr;
        }
    }
    return SDL_CreateRenderer(window, index, 0);
}

void destroy_renderer(SDL_Renderer* renderer) {
    if (!renderer) return;
    release_debug_font(renderer);
    SDL_DestroyRenderer(renderer);
}

const char* renderer_name(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return nullptr;
    return info.name;
}

bool render_output_size(SDL_Renderer* renderer, int* w, int* h) {
    return SDL_GetRendererOutputSize(renderer, w, h) == 0;
}

bool set_render_vsync(SDL_Renderer* renderer, int vsync) {
    return SDL_RenderSetVSync(renderer, vsync) == 0;
}

bool set_render_scale(SDL_Renderer* renderer, float sx, float sy) {
    return SDL_RenderSetScale(renderer, sx, sy) == 0;
}

bool get_render_scale(SDL_Renderer* renderer, float* sx, float* sy) {
    if (!renderer) return false;
    SDL_RenderGetScale(renderer, sx, sy);
    return true;
}

bool set_render_draw_color(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return SDL_SetRenderDrawColor(renderer, r, g, b, a) == 0;
}

bool render_clear(SDL_Renderer* renderer) {
    return SDL_RenderClear(renderer) == 0;
}

bool render_present(SDL_Renderer* renderer) {
    if (!renderer) return false;
    SDL_RenderPresent(renderer);
    return true;
}

bool render_fill_rect(SDL_Renderer* renderer, const SDL_FRect* rect) {
    return SDL_RenderFillRectF(renderer, rect) == 0;
}

bool render_rect(SDL_Renderer* renderer, const SDL_FRect* rect) {
    return SDL_RenderDrawRectF(renderer, rect) == 0;
}

bool render_line(SDL_Renderer* renderer, float x1, float y1, float x2, float y2) {
    return SDL_RenderDrawLineF(renderer, x1, y1, x2, y2) == 0;
}

bool render_texture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* src,
                    const SDL_FRect* dst) {
    if (!src) return SDL_RenderCopyF(renderer, texture, nullptr, dst) == 0;
    // SDL 2 takes the source in whole pixels.
    SDL_Rect s{int(std::floor(src->x)), int(std::floor(src->y)), int(std::lround(src->w)),
               int(std::lround(src->h))};
    return SDL_RenderCopyF(renderer, texture, &s, dst) == 0;
}

bool set_window_fullscreen(SDL_Window* window, bool on) {
    return SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool window_is_fullscreen(SDL_Window* window) {
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// --- textures -----------------------------------------------------------------------------------

bool set_texture_linear(SDL_Texture* texture, bool linear) {
    return SDL_SetTextureScaleMode(texture, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest) == 0;
}

bool update_texture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
    return SDL_UpdateTexture(texture, rect, pixels, pitch) == 0;
}

SDL_Texture* create_streaming_texture(SDL_Renderer* renderer, int w, int h) {
    return SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STREAMING, w, h);
}

void destroy_texture(SDL_Texture* texture) {
    if (texture) SDL_DestroyTexture(texture);
}

bool set_render_blend(SDL_Renderer* renderer, bool blend) {
    return SDL_SetRenderDrawBlendMode(renderer, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE) == 0;
}

bool poll_event(SDL_Event* event) {
    return SDL_PollEvent(event) != 0;
}

const uint8_t* keyboard_state() {
    return SDL_GetKeyboardState(nullptr);
}

bool window_size(SDL_Window* window, int* w, int* h) {
    if (!window) return false;
    SDL_GetWindowSize(window, w, h);
    return true;
}

bool gamepad_button(SDL_GameController* pad, SDL_GameControllerButton button) {
    return SDL_GameControllerGetButton(pad, button) != 0;
}

int16_t gamepad_axis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    return SDL_GameControllerGetAxis(pad, axis);
}

// --- debug text ---------------------------------------------------------------------------------

namespace {

// Atlas layout: 16 cells across, 6 down, one glyph of FONT8X8_SIZE pixels per cell inside a
// transparent border of ATLAS_GUTTER texels. A GPU renderer drawing at a fractional position or
// scale may sample a texel past the glyph's rectangle, and a linear filter always blends in the
// texels just outside it; there they must find transparency, not the edge of the next glyph.
constexpr int ATLAS_COLUMNS = 16;
constexpr int ATLAS_ROWS = FONT8X8_COUNT / ATLAS_COLUMNS;
constexpr int ATLAS_GUTTER = 1;
constexpr int ATLAS_CELL = FONT8X8_SIZE + 2 * ATLAS_GUTTER;
// Transparent texels are white, so a filter blending them into a glyph's edge fades its alpha
// without darkening its colour.
constexpr uint32_t ATLAS_INK = 0xFFFFFFFFu, ATLAS_CLEAR = 0x00FFFFFFu;

std::mutex atlas_mutex;
std::map<SDL_Renderer*, SDL_Texture*>& atlases() {
    static std::map<SDL_Renderer*, SDL_Texture*> m;
    return m;
}

// The FONT8X8_SIZE square of glyph g in the atlas, inside its cell's gutter.
SDL_Rect atlas_glyph(int g) {
    return SDL_Rect{(g % ATLAS_COLUMNS) * ATLAS_CELL + ATLAS_GUTTER,
                    (g / ATLAS_COLUMNS) * ATLAS_CELL + ATLAS_GUTTER, FONT8X8_SIZE, FONT8X8_SIZE};
}

// White glyphs on transparent pixels, so colour and alpha modulation give the draw colour.
SDL_Texture* make_atlas(SDL_Renderer* renderer) {
    const int w = ATLAS_COLUMNS * ATLAS_CELL, h = ATLAS_ROWS * ATLAS_CELL;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), ATLAS_CLEAR);
    for (int g = 0; g < FONT8X8_COUNT - 1; g++) {
        const uint8_t* rows = font8x8_glyph(FONT8X8_FIRST + g);
        const SDL_Rect at = atlas_glyph(g);
        for (int y = 0; y < FONT8X8_SIZE; y++)
            for (int x = 0; x < FONT8X8_SIZE; x++)
                if (rows[y] & (0x80 >> x))
                    pixels[size_t(at.y + y) * size_t(w) + size_t(at.x + x)] = ATLAS_INK;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    if (SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4) != 0 ||
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    return t;
}

SDL_Texture* atlas_for(SDL_Renderer* renderer) {
    std::lock_guard<std::mutex> lock(atlas_mutex);
    auto& m = atlases();
    auto it = m.find(renderer);
    if (it != m.end()) return it->second;
    SDL_Texture* t = make_atlas(renderer);
    if (t) m[renderer] = t;
    return t;
}

// Where a glyph drawn at logical position v under render scale s starts: on the whole output pixel
// that position falls in, where the software renderer starts it too. At an integer scale every
// texel then covers whole pixels; a GPU renderer left at a fraction samples right on texel
// boundaries and drops a row or a column of the glyph. The renderer multiplies the result by s
// again; it is kept from rounding to just below that pixel, which would start the glyph one early.
float snap_to_pixel(float v, float s) {
    if (!(s > 0)) return v;
    const float pixel = std::floor(v * s);
    float out = pixel / s;
    while (out * s < pixel) out = std::nextafter(out, HUGE_VALF);
    return out;
}

// Index of the glyph for the character starting at *p; advances p past it (a whole UTF-8
// sequence counts as one character).
int next_glyph(const unsigned char*& p) {
    unsigned c = *p++;
    if (c >= FONT8X8_FIRST && c <= FONT8X8_LAST) return int(c) - FONT8X8_FIRST;
    if (c >= 0xC0)
        while ((*p & 0xC0) == 0x80) p++;
    return '?' - FONT8X8_FIRST;
}

} // namespace

bool render_debug_text(SDL_Renderer* renderer, float x, float y, const char* text) {
    if (!renderer || !text) {
        SDL_SetError("Parameter is invalid");
        return false;
    }
    SDL_Texture* atlas = atlas_for(renderer);
    if (!atlas) return false;
    Uint8 r, g, b, a;
    if (SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a) != 0) return false;
    SDL_SetTextureColorMod(atlas, r, g, b);
    SDL_SetTextureAlphaMod(atlas, a);
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer, &sx, &sy);
    const float size = float(FONT8X8_SIZE), top = snap_to_pixel(y, sy);
    float cx = x;
    bool ok = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        int glyph = next_glyph(p);
        if (glyph != 0) { // the space cell is empty: nothing to draw
            const SDL_Rect src = atlas_glyph(glyph);
            SDL_FRect dst{snap_to_pixel(cx, sx), top, size, size};
            if (SDL_RenderCopyF(renderer, atlas, &src, &dst) != 0) ok = false;
        }
        cx += size;
    }
    return ok;
}

bool render_debug_text_format(SDL_Renderer* renderer, float x, float y, const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return render_debug_text(renderer, x, y, buf);
}

SDL_Texture* debug_font_atlas(SDL_Renderer* renderer) {
    if (!renderer) {
        SDL_SetError("Parameter 'renderer' is invalid");
        return nullptr;
    }
    return atlas_for(renderer);
}

void release_debug_font(SDL_Renderer* renderer) {
    std::lock_guard<std::mutex> lock(atlas_mutex);
    auto& m = atlases();
    auto it = m.find(renderer);
    if (it == m.end()) return;
    SDL_DestroyTexture(it->second);
    m.erase(it);
}

// --- pixel read-back ----------------------------------------------------------------------------

SDL_Surface* render_read_pixels(SDL_Renderer* renderer, const SDL_Rect* rect) {
    if (!renderer) {
        SDL_SetError("Parameter 'renderer' is invalid");
        return nullptr;
    }
    SDL_Rect area;
    if (rect) {
        area = *rect;
    } else {
        area.x = area.y = 0;
        if (SDL_GetRendererOutputSize(renderer, &area.w, &area.h) != 0) return nullptr;
    }
    if (area.w < 1 || area.h < 1) {
        SDL_SetError("Nothing to read");
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool save_bmp(SDL_Surface* surface, const char* path) {
    if (!surface || !path) return false;
    return SDL_SaveBMP(surface, path) == 0;
}

bool encode_bmp(SDL_Surface* surface, std::vector<uint8_t>* out) {
    // Room for the file and info headers, the colour masks and a palette of 256 entries; SDL
    // writes at most four bytes a pixel, each row padded to four bytes.
    const size_t headroom = 2048;
    const size_t row = (size_t(surface->w) * 4 + 3) / 4 * 4;
    out->assign(headroom + row * size_t(surface->h), 0);
    SDL_RWops* rw = SDL_RWFromMem(out->data(), int(out->size()));
    if (!rw) return false;
    SDL_ClearError(); // SDL tells a failed save by an error text left behind
    const bool ok = SDL_SaveBMP_RW(surface, rw, 0) == 0;
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    if (!ok || size <= 0) return false;
    out->resize(size_t(size));
    return true;
}

bool save_render_bmp(SDL_Renderer* renderer, const char* path, std::string* why) {
    auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    SDL_Surface* s = render_read_pixels(renderer, nullptr);
    if (!s) return fail(std::string("the picture could not be read: ") + error());
    std::vector<uint8_t> bmp;
    const bool encoded = encode_bmp(s, &bmp);
    SDL_FreeSurface(s);
    if (!encoded) return fail(std::string("the picture could not be encoded: ") + error());
    char err[256];
    if (qv_save_file(path, bmp.data(), bmp.size(), err, sizeof err) != 0) return fail(err);
    return true;
}

// --- gamepads -----------------------------------------------------------------------------------

SDL_JoystickID gamepad_added_id(const SDL_ControllerDeviceEvent& event) {
    return SDL_JoystickGetDeviceInstanceID(event.which);
}

SDL_GameController* open_gamepad(SDL_JoystickID id) {
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; i++)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            if (!SDL_IsGameController(i)) break;
            return SDL_GameControllerOpen(i);
        }
    SDL_SetError("There is no gamepad with instance ID %d", int(id));
    return nullptr;
}

void close_gamepad(SDL_GameController* pad) {
    if (pad) SDL_GameControllerClose(pad);
}

SDL_JoystickID gamepad_id(SDL_GameController* pad) {
    return pad ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) : -1;
}

const char* gamepad_name(SDL_GameController* pad) {
    return pad ? SDL_GameControllerName(pad) : nullptr;
}

// --- audio fifo ---------------------------------------------------------------------------------

namespace {
constexpr size_t FIFO_START_FRAMES = 1u << 15; // about 0.7 s at 48 kHz; grows when needed
}

AudioFifo::AudioFifo(int channels) : channels_(channels < 1 ? 1 : channels) {
    ring_.assign(FIFO_START_FRAMES * size_t(channels_), 0);
}

int16_t AudioFifo::at(size_t frame, int channel) const {
    size_t cap = ring_.size() / size_t(channels_);
    return ring_[((head_ + frame) & (cap - 1)) * size_t(channels_) + size_t(channel)];
}

void AudioFifo::drop_front(size_t frames) {
    size_t cap = ring_.size() / size_t(channels_);
    if (frames >= count_) {
        head_ = 0;
        count_ = 0;
        return;
    }
    head_ = (head_ + frames) & (cap - 1);
    count_ -= frames;
}

void AudioFifo::push(const int16_t* samples, size_t frames) {
    if (!samples || !frames) return;
    std::lock_guard<std::mutex> lock(mutex_);
    size_t cap = ring_.size() / size_t(channels_);
    if (count_ + frames > cap) {
        size_t grown = cap;
        while (grown < count_ + frames) grown *= 2;
        std::vector<int16_t> bigger(grown * size_t(channels_));
        for (size_t f = 0; f < count_; f++)
            for (int c = 0; c < channels_; c++) bigger[f * size_t(channels_) + size_t(c)] = at(f, c);
        ring_.swap(bigger);
        head_ = 0;
        cap = grown;
    }
    for (size_t f = 0; f < frames; f++) {
        size_t slot = (head_ + count_ + f) & (cap - 1);
        std::memcpy(&ring_[slot * size_t(channels_)], samples + f * size_t(channels_),
                    sizeof(int16_t) * size_t(channels_));
    }
    count_ += frames;
}

size_t AudioFifo::queued_frames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

bool AudioFifo::set_ratio(float ratio) {
    if (!std::isfinite(ratio) || ratio <= 0.0f) return false;
    if (ratio < 0.01f) ratio = 0.01f;
    if (ratio > 100.0f) ratio = 100.0f;
    std::lock_guard<std::mutex> lock(mutex_);
    ratio_ = ratio;
    return true;
}

float AudioFifo::ratio() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ratio_;
}

size_t AudioFifo::pull(int16_t* out, size_t frames) {
    if (!out) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const double step = ratio_;
    size_t consumed = 0;
    size_t f = 0;
    for (; f < frames && count_ > 0; f++) {
        // Between frame 0 and frame 1 of the queue; at the last frame hold its value.
        double t = pos_;
        bool next = count_ > 1;
        for (int c = 0; c < channels_; c++) {
            double a = at(0, c);
            double v = next ? a + (double(at(1, c)) - a) * t : a;
            long s = std::lround(v);
            if (s > 32767) s = 32767;
            if (s < -32768) s = -32768;
            out[f * size_t(channels_) + size_t(c)] = int16_t(s);
        }
        pos_ += step;
        size_t whole = size_t(pos_);
        if (whole) {
            pos_ -= double(whole);
            size_t drop = whole < count_ ? whole : count_;
            drop_front(drop);
            consumed += drop;
            if (count_ == 0) pos_ = 0;
        }
    }
    if (f < frames)
        std::memset(out + f * size_t(channels_), 0, (frames - f) * size_t(channels_) * sizeof(int16_t));
    return consumed;
}

void AudioFifo::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    head_ = 0;
    count_ = 0;
    pos_ = 0;
}

// --- audio stream -------------------------------------------------------------------------------

AudioStream* AudioStream::open_default_playback(int rate, int channels) {
    if (rate < 1 || channels < 1 || channels > 8) {
        SDL_SetError("Parameter 'spec' is invalid");
        return nullptr;
    }
    AudioStream* s = new AudioStream(channels);
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = &AudioStream::callback;
    want.userdata = s;
    SDL_AudioSpec have;
    // No allowed changes: SDL converts to the device's own format behind the callback.
    s->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s->device_ == 0) {
        delete s;
        return nullptr;
    }
    return s;
}

AudioStream::~AudioStream() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool AudioStream::pause_device() {
    SDL_PauseAudioDevice(device_, 1);
    return true;
}

bool AudioStream::resume_device() {
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

int AudioStream::queued_bytes() const {
    size_t bytes = fifo_.queued_frames() * size_t(channels_) * sizeof(int16_t);
    return bytes > size_t(INT32_MAX) ? INT32_MAX : int(bytes);
}

bool AudioStream::set_frequency_ratio(float ratio) {
    if (!fifo_.set_ratio(ratio)) {
        SDL_SetError("Frequency ratio must be between 0.01 and 100");
        return false;
    }
    return true;
}

bool AudioStream::put_data(const void* data, int bytes) {
    if (!data || bytes < 0) {
        SDL_SetError("Parameter 'buf' is invalid");
        return false;
    }
    size_t frame_bytes = size_t(channels_) * sizeof(int16_t);
    fifo_.push(static_cast<const int16_t*>(data), size_t(bytes) / frame_bytes);
    return true;
}

void SDLCALL AudioStream::callback(void* self, Uint8* stream, int len) {
    auto* s = static_cast<AudioStream*>(self);
    size_t frame_bytes = size_t(s->channels_) * sizeof(int16_t);
    size_t frames = size_t(len) / frame_bytes;
    s->fifo_.pull(reinterpret_cast<int16_t*>(stream), frames);
    size_t rest = size_t(len) - frames * frame_bytes;
    if (rest) std::memset(stream + frames * frame_bytes, 0, rest);
}

} // namespace sdl2
