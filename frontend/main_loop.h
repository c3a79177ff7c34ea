// The main loop's rules that need no window: keyboard and gamepad input mapped to the board's
// active-low input words, the gamepads' coin pulse and menu chord, and the game picture's layout.
#pragma once

#include "frontend/sdl/sdl_layer.h"

#include <cstdint>
#include <cstdio>

// The board's three input words, active low.
struct GameInputs {
    uint16_t buttons = 0xFFFF;
    uint16_t joy = 0xFFFF;
    uint8_t coins = 0xFE;
};

// One gamepad's state for the input words.
struct PadInputs {
    bool up = false, down = false, left = false, right = false;
    bool south = false, east = false, west = false, north = false;
    bool start = false, back = false;
    int16_t stick_x = 0, stick_y = 0;
    bool latched = false;    // BACK+START opened the menu; START does not count until BACK is released
    bool coin_pulse = false; // the 120 ms coin pulse after BACK is released
};

// Left-stick travel beyond which the stick counts as a direction.
constexpr int PAD_STICK_THRESHOLD = 12000;
// A BACK release is a coin held this long.
constexpr uint64_t PAD_COIN_PULSE_NS = 120'000'000;

// The input words from the keyboard state (SDL scancode array, null: no keys) and the first two
// pads (pad p plays player p + 1). With the menu open every word stays idle.
GameInputs qv_map_inputs(const uint8_t* keys, const PadInputs* pads, int pad_count, bool menu_open);

// A gamepad button event on one of the first two pads, for the BACK+START chord and the coin.
struct PadChord {
    bool latch = false;         // BACK+START opened the menu: no coin on the next BACK release
    uint64_t coin_deadline = 0; // coin held until this time
};
// Returns true when the event toggles the menu (BACK or START pressed with both held).
bool qv_pad_chord_down(PadChord& chord, bool back_held, bool start_held, uint8_t button);
// BACK released: a coin pulse unless the chord latched it.
void qv_pad_back_up(PadChord& chord, uint64_t now_ns);

// Where the game picture goes without the bezel, for the aspect setting (0 "4:3 original",
// 1 "Integer", 2 "Stretch") on a w x h output; centred.
SDL_FRect qv_aspect_rect(int aspect, int w, int h);

// Whether drawn frame `frame` is captured with KZ_CAPTURE_SKIP `skip` and KZ_CAPTURE_EVERY
// `every` (at least 1): from `skip` on, every `every`-th frame. Any values, no overflow.
bool qv_capture_due(long frame, long skip, long every);

// The game texture at the wanted scale. A texture that cannot be created is reported once; the
// loop then goes on without the game picture (texture null) until a later scale works.
struct GameTexture {
    SDL_Texture* texture = nullptr;
    int scale = 0;
    bool failure_reported = false;

    // Re-creates the texture when `want` differs from `scale` (true then, so the caller can ask
    // for a matching frame). `create` makes a w x h texture or gives null, `destroy` frees one.
    template <class Create, class Destroy>
    bool ensure(int want, Create create, Destroy destroy, const char* (*error)(), FILE* log) {
        if (want == scale) return false;
        destroy(texture);
        const int w = 320 * want, h = 224 * want;
        texture = create(w, h);
        if (texture) {
            failure_reported = false;
        } else if (!failure_reported) {
            std::fprintf(log, "cannot create the game texture %dx%d: %s\n", w, h, error());
            failure_reported = true;
        }
        scale = want;
        return true;
    }
};
