// Input mapping and layout of the main loop.
#include "frontend/main_loop.h"

#include <algorithm>

namespace {

// Turns keyboard and gamepad state into the active-low input words, and holds the rules for the
// coin and menu chord, the picture's place and the capture interval. The mapping starts from idle
// words and only clears bits, so keyboard and pads combine in any order. The chord's two handlers
// share a PadChord: a press sets the latch, and the BACK release tests it and then clears it.
enum Word { BUTTONS, JOY, COINS };

struct KeyRule {
    SDL_Scancode key;
    Word word;
    int bit;
};

constexpr KeyRule kKeys[] = {
    {SDL_SCANCODE_Z, BUTTONS, 0},  {SDL_SCANCODE_X, BUTTONS, 1},  {SDL_SCANCODE_C, BUTTONS, 2},
    {SDL_SCANCODE_V, BUTTONS, 3},  {SDL_SCANCODE_F2, BUTTONS, 8}, {SDL_SCANCODE_F1, BUTTONS, 9},
    {SDL_SCANCODE_1, BUTTONS, 12}, {SDL_SCANCODE_2, BUTTONS, 13}, {SDL_SCANCODE_UP, JOY, 0},
    {SDL_SCANCODE_DOWN, JOY, 1},   {SDL_SCANCODE_LEFT, JOY, 2},   {SDL_SCANCODE_RIGHT, JOY, 3},
    {SDL_SCANCODE_5, COINS, 4},
};

constexpr float RATIO_4_3 = 1.3333334f;
constexpr float RATIO_10_7 = 1.4285715f;
constexpr int GAME_W = 320;
constexpr int GAME_H = 224;

void clear_bit(GameInputs& in, Word w, int bit) {
    if (w == BUTTONS) in.buttons = uint16_t(in.buttons & ~(1u << bit));
    if (w == JOY) in.joy = uint16_t(in.joy & ~(1u << bit));
    if (w == COINS) in.coins = uint8_t(in.coins & ~(1u << bit));
}

// Tries the full width first and falls back to the full height: at 4:3, 1920x1080 would need 1440
// lines, so the result is 1440x1080.
void fit(float ratio, float w, float h, float* rw, float* rh) {
    *rw = w;
    *rh = w / ratio;
    if (*rh > h) {
        *rw = ratio * h;
        *rh = h;
    }
}

} // namespace

GameInputs qv_map_inputs(const uint8_t* keys, const PadInputs* pads, int pad_count, bool menu_open) {
    GameInputs in;
    if (menu_open) return in;
    if (keys)
        for (const KeyRule& r : kKeys)
            if (keys[r.key]) clear_bit(in, r.word, r.bit);
    for (int p = 0; p < std::min(pad_count, 2); p++) {
        const PadInputs& d = pads[p];
        const bool dirs[4] = {
            d.up || d.stick_y < -PAD_STICK_THRESHOLD, d.down || d.stick_y > PAD_STICK_THRESHOLD,
            d.left || d.stick_x < -PAD_STICK_THRESHOLD, d.right || d.stick_x > PAD_STICK_THRESHOLD};
        const bool buttons[4] = {d.south, d.east, d.west, d.north};
        for (int i = 0; i < 4; i++) {
            // Each pad has four bits of its own: right on the second pad is bit 4 * 1 + 3 = 7.
            if (dirs[i]) clear_bit(in, JOY, 4 * p + i);
            if (buttons[i]) clear_bit(in, BUTTONS, 4 * p + i);
        }
        // START is ignored while BACK is held or the latch is set, so opening the menu does not
        // also press start.
        if (d.start && !d.back && !d.latched) clear_bit(in, BUTTONS, 12 + p);
        if (d.coin_pulse) clear_bit(in, COINS, 4 + p);
    }
    return in;
}

bool qv_pad_chord_down(PadChord& chord, bool back_held, bool start_held, uint8_t button) {
    if (button != SDL_CONTROLLER_BUTTON_BACK && button != SDL_CONTROLLER_BUTTON_START) return false;
    if (!(back_held && start_held)) return false;
    chord.latch = true;
    return true;
}

void qv_pad_back_up(PadChord& chord, uint64_t now_ns) {
    if (!chord.latch) chord.coin_deadline = now_ns + PAD_COIN_PULSE_NS;
    chord.latch = false;
}

SDL_FRect qv_aspect_rect(int aspect, int iw, int ih) {
    const float w = float(iw), h = float(ih);
    float rw = w, rh = h;
    if (aspect == 1) {
        fit(RATIO_10_7, w, h, &rw, &rh);
        // The largest whole multiple replaces the fit: 1920x1080 gives min(6, 4) = 4, so 1280x896.
        // An output below 320x224 keeps the 10:7 fit.
        const int k = std::min(iw / GAME_W, ih / GAME_H);
        if (k >= 1) {
            rw = float(GAME_W * k);
            rh = float(GAME_H * k);
        }
    } else if (aspect != 2) {
        fit(RATIO_4_3, w, h, &rw, &rh);
    }
    return SDL_FRect{(w - rw) / 2, (h - rh) / 2, rw, rh};
}

bool qv_capture_due(long frame, long skip, long every) {
    if (frame < skip || every < 1) return false;
    // frame >= skip, so the difference fits an unsigned long even for the widest pair.
    const unsigned long diff = (unsigned long)frame - (unsigned long)skip;
    return diff % (unsigned long)every == 0;
}
