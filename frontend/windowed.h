// The windowed run: what start-up hands to the play loop and the threads, and the two halves
// around it (set-up of SDL, window, renderer and audio; shut-down and saving).
#pragma once

#include "frontend/sdl_layer.h"
#include "frontend/options.h"
#include "frontend/settings.h"
#include "frontend/sprite_history.h"
#include "frontend/tool_modes.h"

#include <cstdint>
#include <vector>

struct vexa_machine_t;

// Audio queue figures shared between the emulation thread and the main loop.
struct AudioQueueStats {
    bool enabled = true;  // rate control on
    bool started = false; // a block has been queued
    double target_ms = 80;
    double cap_ms = 300;
    double ratio = 1.0;
    double sum_ms = 0;
    double min_ms = 1e9;
    double max_ms = 0;
    uint64_t samples = 0;
    uint64_t drops = 0;
    uint64_t underruns = 0;
    uint64_t total_drops = 0;
    uint64_t total_underruns = 0;
};

// Emulation pass durations since the last statistics line.
struct EmuTimingStats {
    double sum_ms = 0;
    double max_ms = 0;
    uint64_t count = 0;
};

struct WindowedRun {
    const CommandLine* command_line = nullptr; // the renderer options
    vexa_machine_t* machine = nullptr;
    SpriteHistory* sprites = nullptr;
    Settings settings;
    bool handheld = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    sdl3::AudioStream* stream = nullptr; // null: no audio device, the run is silent
    // Frame captures (KZ_CAPTURE_DIR and its companions).
    const char* capture_dir = nullptr;
    long capture_skip = 0;
    long capture_every = 1;
    long menu_at = -1;
    uint64_t start_ns = 0; // frame-rate measurement start
    AudioQueueStats audio_stats;
    uint64_t stats_start_ns = 0;
    // Work-RAM dumps (KZ_WRAM_DUMP, KZ_WRAM_EVERY) and the KZ_PRESS holds of the emulation thread.
    const char* wram_dump_prefix = nullptr;
    long wram_dump_interval = 60;
    std::vector<Press> auto_presses;
};

// Reads the work-RAM dump and KZ_PRESS settings of the environment into the run.
void qv_windowed_environment(WindowedRun& run);
// Opens SDL, the window, the renderer and the audio stream. 0, or the exit status of a failure
// (its message printed).
int qv_windowed_setup(WindowedRun& run);
// The play loop with its threads, until the window closes or the menu quits. Returns with every
// thread it started joined and every texture of its own released.
void qv_windowed_play(WindowedRun& run);
// Saves "eeprom.nv" and "settings.ini" (with the window's fullscreen state), frees the board and
// closes SDL.
void qv_windowed_finish(WindowedRun& run);
// Closes the audio stream, frees the board and closes SDL, saving nothing.
void qv_windowed_close(WindowedRun& run);
// Draws the settings menu over the bezel preview; null until the menu exists.
extern const PreviewMenuFn qv_preview_menu;
