// The render thread: turns posted copies of the board's video memory into finished frames off the
// emulation thread, at the render scale or at scale 1 followed by the HD upscaler.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct vexa_machine_t;

// The video memory of one job, in the board's order.
struct RenderSnapshot {
    uint8_t pal[0x8000];
    uint8_t spr[0x10000];
    uint8_t pf[0xC000];
    uint8_t text[0x2000];
    uint8_t chr[0x2000];
    uint8_t line[0x10000];
    uint8_t pivot[0x10000];
    uint32_t vctrl[8];
};

class AsyncRender {
  public:
    // Starts the thread; the machine's ROM region pointers must stay fixed while it runs.
    explicit AsyncRender(const vexa_machine_t* machine);
    AsyncRender(const AsyncRender&) = delete;
    AsyncRender& operator=(const AsyncRender&) = delete;
    // Stops the thread (stop()).
    ~AsyncRender();

    // Posts a job when the thread is idle: `fill` writes the snapshot under the lock. False (and
    // nothing changed) when the thread is busy.
    template <class Fill> bool post(int job_scale, bool job_hd, Fill fill) {
        std::lock_guard<std::mutex> lock(mutex);
        if (busy) return false;
        fill(snapshot);
        scale = job_scale;
        hd = job_hd;
        pending = true;
        busy = true;
        cv.notify_all();
        return true;
    }
    // Takes the finished frame, if any, by swapping it with `into`; its scale in *frame_scale.
    bool take(std::vector<uint32_t>& into, int* frame_scale);
    double last_render_ms();
    // Sets quit and joins the thread; a pending job is not rendered. Safe to call twice.
    void stop();

    const vexa_machine_t* machine;
    RenderSnapshot snapshot{};
    std::mutex mutex;
    std::condition_variable cv;
    bool pending = false;
    bool busy = false;
    bool ready = false;
    bool quit = false;
    bool hd = false;
    int scale = 1;
    int out_scale = 1;
    double render_ms = 0;
    uint64_t failed_renders = 0; // jobs whose render or upscale failed; they leave no frame
    std::vector<uint32_t> front_buffer;
    std::thread worker;

  private:
    void run();
};

// The scale a job is rendered at: HD never renders below 2.
int qv_output_scale(int scale, bool hd);
