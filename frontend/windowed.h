// The windowed run: what start-up hands to the play loop and the threads, and the two halves
// around it (set-up of SDL, window, renderer and audio; shut-down and saving).
#pragma once

#include "frontend/sdl/sdl_layer.h"
#include "files/old_file.h"
#include "frontend/options.h"
#include "frontend/run_outputs.h"
#include "frontend/settings.h"
#include "frontend/sprite_history.h"
#include "frontend/tool_modes.h"
#include "frontend/version.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

struct vexa_machine_t;
struct eeprom_file_info_t;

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
    sdl2::AudioStream* stream = nullptr; // null: no audio device, the run is silent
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
    // The KZ_MENU_SHOT picture; null for none.
    const char* menu_shot = nullptr;
    // The two files as found at start: one that could not be read, or an "eeprom.nv" of the wrong
    // size, is put aside before the first save replaces it (the menu's save of the settings, or
    // the saves at exit).
    qv_old_file_t settings_old{QV_SETTINGS_FILE};
    qv_old_file_t eeprom_old{QV_EEPROM_FILE};
    // The files the run reads and those it writes under names known at start: each frame capture
    // and work-RAM dump is compared with them before it is written.
    std::vector<RunFile> files;
    // Set by the play loop once its threads run (qv_windowed_with_ending_held): stops them and gives the
    // loop's exit status so far, for an ending that cannot go back to the loop (the display lost,
    // a display that does not answer a stop), which may call it from another thread. It waits a
    // bounded time for the emulation thread to end, so that the board's EEPROM is still, and says
    // in `board_still` whether it did; it joins nothing. After the loop, its status alone.
    std::function<int()> stop_play;
    bool board_still = true;
};

// Says on `log` what the load at start found in "eeprom.nv" when it is not a whole image (a file
// missing says nothing: that is the first start), and what the name is when it is no regular file
// (a FIFO, a device), which is then neither read nor saved over. True when there was something
// there whose bytes the run did not all take in, which a save must put aside before it replaces it.
bool qv_eeprom_notice(const eeprom_file_info_t& info, FILE* log);
// The same for "settings.ini", from the C library's reason the load gave (0: read; ENOENT: none)
// and what the name is (its S_IFMT bits; 0: nothing there).
bool qv_settings_notice(int read_error, mode_t kind, FILE* log);

// Reads the work-RAM dump, KZ_PRESS and KZ_MENU_SHOT settings of the environment into the run. A
// name given empty is named and not used ("KZ_WRAM_DUMP='' names no file; ignored").
void qv_windowed_environment(WindowedRun& run);
// Opens SDL, the window, the renderer and the audio stream. 0, or the exit status of a failure
// (its message printed). With no display to show a window on (SDL fell back to a driver that
// shows nothing, and none was asked for), it ends with 1 before anything is written. From here on
// SIGINT, SIGTERM and a hang-up of the terminal (SIGHUP) end the run as closing the window does,
// and writes to a terminal or pipe that is gone fail without killing the process (the caller
// ignores SIGPIPE and starts the relay below from the run's first line). When the play
// loop has not ended 2 s after the first of those signals (its main thread waits on a display that
// does not answer), or at once at a second one, the run is ended from another thread as the
// display's loss ends it, with one line ("quillorvane: the display did not answer for 2 s after
// SIGTERM; the run ends without it"). Every other
// signal that ends a process by default ends it so, saving nothing, but leaves no temporary.
// What the run prints on standard error and standard output goes through one relay
// (frontend/stream_relay.h), started with the run's first line, until qv_windowed_close, so that a
// stream that takes nothing never holds the game. And the display going away (the X server ended,
// the connection broken, the window destroyed from outside) ends the process then and there with
// one line ("quillorvane: the display connection was lost: REASON"): from the moment the window is
// open (before the play loop too), its threads stopped and both files saved as at a signal (a save
// never waits on the display), with status 0, or 1 when a save failed; before the window is open,
// with status 1 and nothing saved. So does a stopping signal that came before the window was open,
// at once and without a line of its own. A run that only times the presents (KZ_PRESENT_BENCH) saves
// nothing however it ends.
int qv_windowed_setup(WindowedRun& run);
// Whether one of those signals asked the run to end.
bool qv_windowed_stop_asked();
// For the tests of an ending at a moment too short to meet from outside (QV_TEST_HOLD_BEFORE_WINDOW,
// QV_TEST_HOLD_BEFORE_PLAY, whose value is `seconds`; nothing when it is null or empty): holds that
// long, after one line ("quillorvane: holding WHERE"), looking at the display's events, so that a
// display that went away is found, and returning at a stop. Not for users: it only delays the game.
void qv_windowed_test_hold(const char* seconds, const char* where);
// Runs `step` (which starts or joins the play loop's threads and sets run.stop_play) while no ending
// on another thread can begin, so that such an ending sees all of it or none. Once one has begun,
// this thread waits here until it ends the process.
void qv_windowed_with_ending_held(const std::function<void()>& step);
// Gives an ending on another thread the settings as they are now, with the window's fullscreen
// state; called on the main thread whenever they may have changed. Such an ending saves these.
void qv_windowed_publish_settings(WindowedRun& run);
// The play loop with its threads, until the window closes or the menu quits. Returns with every
// thread it started joined and every texture of its own released: 0, or 1 when a frame capture, a
// work-RAM dump or the KZ_MENU_SHOT picture could not be saved (named on standard error with its
// reason).
int qv_windowed_play(WindowedRun& run);
// Saves "eeprom.nv" and "settings.ini" (with the window's fullscreen state), each after putting
// aside an old file the run did not read whole, frees the board and closes SDL. The exit status:
// 0, or 1 when a file could not be saved or its old file not put aside (each failure said with
// its reason; such an old file is then not saved over).
int qv_windowed_finish(WindowedRun& run);
// Closes the audio stream, frees the board and closes SDL, saving nothing, and ends the relays of
// the standard streams.
void qv_windowed_close(WindowedRun& run);
// Draws the settings menu over the bezel preview; null until the menu exists.
extern const PreviewMenuFn qv_preview_menu;
