// The emulation thread: paces whole board frames at the frame rate on a time account, feeds the
// inputs in, takes the sound out, publishes the telemetry and posts snapshots to the render thread.
#pragma once

#include "frontend/options.h"
#include "frontend/sdl/sdl_layer.h"
#include "bezel/telemetry.h"
#include "frontend/windowed.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class AsyncRender;
struct SpriteHistory;
struct vexa_machine_t;

// What the main thread and the emulation thread share.
struct EmuShared {
    std::atomic<bool> quit{false};
    std::atomic<bool> paused{false};
    std::atomic<uint32_t> input_word{0xFFFFFFFFu}; // buttons in bits 0-15, joystick in 16-31
    std::atomic<int> coin_byte{0xFE};
    std::atomic<int> volume{100};
    std::atomic<int> boost_db{18};
    std::atomic<bool> remaster{true};
    std::atomic<bool> hd{false};
    std::atomic<int> render_scale{1};
    std::atomic<bool> redraw_request{false};
    std::atomic<int> frames_done{0};
    std::atomic<int> sound_ring_pending{0};

    std::mutex telemetry_mutex;
    GameTelemetry telemetry; // under telemetry_mutex

    std::mutex stats_mutex;
    AudioQueueStats audio; // under stats_mutex
    EmuTimingStats timing; // under stats_mutex
};

// Everything the thread works with. `now` and `sleep` are SDL's clock unless a test puts its own.
struct EmuContext {
    vexa_machine_t* machine = nullptr;
    SpriteHistory* sprites = nullptr;
    sdl2::AudioStream* stream = nullptr;
    AsyncRender* render = nullptr;
    EmuShared* shared = nullptr;
    std::vector<Press> presses;
    const char* wram_dump_prefix = nullptr;
    long wram_dump_interval = 60;
    // Called on this thread for a work-RAM dump that could not be written, with its file name (the
    // prefix, when no name fits) and the reason.
    std::function<void(const char* file, const char* why)> dump_failed;
    // Called on this thread before a dump is written: true when its name is a file the run reads or
    // writes otherwise (the dump is then not written; the call has said so).
    std::function<bool(const char* file)> dump_clashes;
    // Called on this thread once a dump was written there.
    std::function<void(const char* file)> dump_saved;
    long sprite_lag = 1;
    std::function<uint64_t()> now;
    std::function<void(uint64_t)> sleep;
};

// The time account after `elapsed` more nanoseconds: never more than five frames owed.
double qv_pace_account(double acc, uint64_t elapsed_ns);
// How long a pass sleeps when `acc` is left in the account and the pass took `spent` ns: 1 ms short
// of the next frame while more than 2 ms remain, else 0.2 ms.
uint64_t qv_pace_sleep_ns(double acc, uint64_t spent_ns);
// One step of the rate trimming toward the target queue length: the new ratio.
double qv_audio_trim(double ratio, double queue_ms, double target_ms);
// The statistics of one block offered to a queue holding `queued_bytes`: trims the ratio (when
// enabled), counts underruns and drops, samples the length. True when the block is to be queued.
bool qv_audio_account(AudioQueueStats& stats, int queued_bytes);

// The game's state and player 1's inputs from the machine record after a frame (the fields the
// emulation thread writes; the display fields are left as they are).
void qv_fill_telemetry(const vexa_machine_t* m, GameTelemetry& t);
// Clears the active-low bits the holds give for frame `frame`.
void qv_apply_holds(const std::vector<Press>& presses, int frame, vexa_machine_t* m);

// The thread body: passes until shared->quit is seen at the top of one.
void qv_emu_thread(EmuContext& ctx);
