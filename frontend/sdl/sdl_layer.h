// The program's layer over SDL 2: the calls the front end and the bezel make with the behaviour
// they expect (success as true, failure as false with SDL's error text set), where SDL 2 works
// differently: renderer creation by driver name, an 8x8 debug-text font, push-mode audio with a
// frequency ratio, nanosecond time, pixel read-back, gamepads by instance.
#pragma once

// The program has its own plain main(); SDL must not wrap it.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sdl2 {

// --- start and end ------------------------------------------------------------------------------

// Tells SDL that main() is the program's own; call before init().
void set_main_ready();
// SDL_Init with SDL 2 subsystem flags; true on success. A later call starts further subsystems
// beside those already started, which a failure leaves running.
bool init(uint32_t flags);
void quit();
// SDL's last error text, never null.
const char* error();
// The folder of the program's executable, ending in the path separator; empty when SDL cannot
// tell. Needs no init().
std::string base_path();

// --- time ---------------------------------------------------------------------------------------

// Monotonic nanoseconds since the first call in the process.
uint64_t ticks_ns();
// Sleeps at least that many nanoseconds (0 returns at once).
void delay_ns(uint64_t ns);

// --- drivers ------------------------------------------------------------------------------------

int num_render_drivers();
// Name of render driver `index` in SDL's order, null outside 0..num_render_drivers()-1.
const char* render_driver(int index);
// Names of the video and audio drivers in use, null when that subsystem is not started.
const char* current_video_driver();
const char* current_audio_driver();

// --- window and renderer ------------------------------------------------------------------------

// A window of w x h at an undefined position; flags are SDL 2 window flags.
SDL_Window* create_window(const char* title, int w, int h, uint32_t flags);
void destroy_window(SDL_Window* window);
// The renderer of the render driver called `name` (case-insensitive), or SDL's own choice when
// name is null. Null on failure with SDL's error text set ("Couldn't find matching render driver"
// for a name SDL does not know).
SDL_Renderer* create_renderer(SDL_Window* window, const char* name);
// Destroys the renderer together with its debug-font atlas. Use this, not SDL_DestroyRenderer,
// for every renderer that may have drawn debug text.
void destroy_renderer(SDL_Renderer* renderer);
// The renderer's driver name, null when SDL gives none.
const char* renderer_name(SDL_Renderer* renderer);
bool render_output_size(SDL_Renderer* renderer, int* w, int* h);
// vsync 1 on, 0 off.
bool set_render_vsync(SDL_Renderer* renderer, int vsync);
bool set_render_scale(SDL_Renderer* renderer, float sx, float sy);
bool get_render_scale(SDL_Renderer* renderer, float* sx, float* sy);
bool set_render_draw_color(SDL_Renderer* renderer, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
bool render_clear(SDL_Renderer* renderer);
bool render_present(SDL_Renderer* renderer);
bool render_fill_rect(SDL_Renderer* renderer, const SDL_FRect* rect);
bool render_rect(SDL_Renderer* renderer, const SDL_FRect* rect);
bool render_line(SDL_Renderer* renderer, float x1, float y1, float x2, float y2);
// Draws the src part of the texture (whole texture when null) into dst (whole target when null).
bool render_texture(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_FRect* src, const SDL_FRect* dst);
// Borderless desktop fullscreen on, or windowed.
bool set_window_fullscreen(SDL_Window* window, bool on);
bool window_is_fullscreen(SDL_Window* window);

// --- textures -----------------------------------------------------------------------------------

// Filtering of a texture when scaled: linear (true) or nearest (false).
bool set_texture_linear(SDL_Texture* texture, bool linear);
bool update_texture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch);
// A streaming RGBA8888 texture of w x h pixels; null on failure.
SDL_Texture* create_streaming_texture(SDL_Renderer* renderer, int w, int h);
void destroy_texture(SDL_Texture* texture);
// Alpha blending on (true) or off for the renderer's fills and lines.
bool set_render_blend(SDL_Renderer* renderer, bool blend);

// --- events and input ---------------------------------------------------------------------------

bool poll_event(SDL_Event* event);
// Pressed state by scancode (SDL_NUM_SCANCODES entries), valid for the program's life.
const uint8_t* keyboard_state();
bool window_size(SDL_Window* window, int* w, int* h);
bool gamepad_button(SDL_GameController* pad, SDL_GameControllerButton button);
int16_t gamepad_axis(SDL_GameController* pad, SDL_GameControllerAxis axis);

// --- debug text ---------------------------------------------------------------------------------

// Glyphs are this many pixels wide and high; text advances by this much per character.
constexpr int DEBUG_TEXT_FONT_CHARACTER_SIZE = 8;
// Draws one line of text with the program's 8x8 font in the renderer's current draw colour
// (alpha included), scaled by its current render scale, from a glyph atlas kept per renderer.
// Each glyph starts on the whole output pixel its position falls in, and shows nothing of the
// glyphs around it in the atlas whatever the position, the scale or the atlas' filter.
// ASCII 32-126 have glyphs; any other byte, or UTF-8 sequence, draws as '?'.
bool render_debug_text(SDL_Renderer* renderer, float x, float y, const char* text);
bool render_debug_text_format(SDL_Renderer* renderer, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Frees the renderer's atlas (destroy_renderer does this).
void release_debug_font(SDL_Renderer* renderer);
// The renderer's glyph atlas, made on first use (null when it cannot be made), for a caller that
// changes how it is sampled; the layer keeps owning it.
SDL_Texture* debug_font_atlas(SDL_Renderer* renderer);

// --- pixel read-back ----------------------------------------------------------------------------

// The pixels of the current render target (rect null: the whole output) as a new ARGB8888
// surface the caller frees with SDL_FreeSurface; null on failure.
SDL_Surface* render_read_pixels(SDL_Renderer* renderer, const SDL_Rect* rect);
bool save_bmp(SDL_Surface* surface, const char* path);
// The surface as SDL writes it to a BMP file, into memory: false with SDL's error when it fails.
bool encode_bmp(SDL_Surface* surface, std::vector<uint8_t>* out);
// Reads the whole output and saves it as BMP, the file put in place whole or not at all; false
// when a step fails (nothing written), with the reason in *why when why is not null.
bool save_render_bmp(SDL_Renderer* renderer, const char* path, std::string* why = nullptr);

// --- gamepads -----------------------------------------------------------------------------------

// Instance ID of the gamepad a device-added event announces (SDL 2 gives a device index there),
// or -1.
SDL_JoystickID gamepad_added_id(const SDL_ControllerDeviceEvent& event);
// Opens the gamepad with that instance ID; null when no such gamepad is attached or it fails.
SDL_GameController* open_gamepad(SDL_JoystickID id);
void close_gamepad(SDL_GameController* pad);
SDL_JoystickID gamepad_id(SDL_GameController* pad);
// The pad's name, null when it has none.
const char* gamepad_name(SDL_GameController* pad);

// --- audio --------------------------------------------------------------------------------------

// The queue behind an audio stream: interleaved signed 16-bit frames pushed by one thread and
// pulled by the audio callback, resampled by the frequency ratio (above 1 plays faster, so the
// queue drains faster). Thread-safe; it holds no SDL state, so it can be used alone.
class AudioFifo {
  public:
    explicit AudioFifo(int channels = 2);

    // Appends `frames` frames.
    void push(const int16_t* samples, size_t frames);
    // Frames waiting (including the one the resampler is between).
    size_t queued_frames() const;
    // Ratio of input frames taken per output frame, limited to 0.01..100 as SDL 3 does; false
    // (unchanged) when not finite or not above 0.
    bool set_ratio(float ratio);
    float ratio() const;
    // Writes `frames` output frames. Linear interpolation between queued frames at the ratio;
    // once the queue runs dry the rest is silence. Returns the frames taken from the queue
    // (whole frames consumed).
    size_t pull(int16_t* out, size_t frames);
    void clear();

  private:
    int16_t at(size_t frame, int channel) const; // frame counted from the oldest; caller locks
    void drop_front(size_t frames);              // caller locks

    int channels_;
    mutable std::mutex mutex_;
    std::vector<int16_t> ring_; // capacity is a power of two in frames
    size_t head_ = 0;           // oldest frame
    size_t count_ = 0;          // frames held
    double pos_ = 0;            // fraction between the oldest frame and the next
    float ratio_ = 1.0f;
};

// A push-mode playback stream on the default device: signed 16-bit native-endian samples at a
// fixed rate and channel count; SDL converts to what the device wants. Opens paused.
class AudioStream {
  public:
    // Null on failure, with SDL's error text set.
    static AudioStream* open_default_playback(int rate, int channels);
    ~AudioStream(); // closes the device (its callback is not running afterwards)

    bool pause_device();
    bool resume_device();
    // Bytes of pushed audio not yet played.
    int queued_bytes() const;
    bool set_frequency_ratio(float ratio);
    // Queues `bytes` bytes (a whole number of frames; a partial frame at the end is dropped).
    bool put_data(const void* data, int bytes);
    AudioFifo& fifo() { return fifo_; }

  private:
    AudioStream(int channels) : fifo_(channels), channels_(channels) {}
    static void SDLCALL callback(void* self, Uint8* stream, int len);

    AudioFifo fifo_;
    int channels_;
    SDL_AudioDeviceID device_ = 0;
};

} // namespace sdl2
