// GameTelemetry: what the game is doing this frame (inputs, score, lives, round) plus the figures
// the display shows; filled by the emulation thread, completed by the main thread, drawn by the
// bezel.
#pragma once

#include <cstdint>

struct GameTelemetry {
    // Player 1's inputs as the board saw them (held = active-low bit clear).
    bool joy_up = false;
    bool joy_down = false;
    bool joy_left = false;
    bool joy_right = false;
    bool button[4] = {false, false, false, false};
    bool start = false;
    bool coin = false;
    // Display figures, set by the main thread just before drawing.
    float fps = 0;
    float emu_ms = 0;
    float render_ms = 0;
    float audio_queue_ms = 0;
    int render_scale = 1;
    bool hd = false;
    // Native code and the game's own state.
    bool native = false;
    uint64_t native_calls = 0;
    uint64_t native_bails = 0;
    uint64_t frame = 0;
    uint64_t score = 0;
    uint64_t high_score = 0;
    int lives = 0;
    int round = 0;
    int world = 0;
    int stage = 0;
    bool in_game = false;
};
