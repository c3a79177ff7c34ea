// The render thread's loop.
#include "frontend/async_render.h"

#include "board/vexa.h"
#include "frontend/sdl/sdl_layer.h"
#include "upscale/hd_upscale.h"
#include "video/vexa_video.h"

#include <algorithm>

// Renders posted snapshots of video memory on a worker thread and passes finished frames on by
// swapping buffers. A job sets pending and busy under the mutex; run() clears pending, renders
// with the lock released, then clears busy and publishes the frame through ready. A frame not
// taken before the next one finishes is replaced by it.
int qv_output_scale(int scale, bool hd) {
    scale = std::clamp(scale, 1, 4);
    // Clamping comes first, so HD at 0 becomes 1 and then 2, while HD at 3 stays 3.
    return (hd && scale < 2) ? 2 : scale;
}

AsyncRender::AsyncRender(const vexa_machine_t* m) : machine(m) {
    worker = std::thread([this] { run(); });
}

AsyncRender::~AsyncRender() {
    stop();
}

void AsyncRender::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that the worker cannot miss it between testing its condition and
        // going to sleep.
        quit = true;
    }
    cv.notify_all();
    // After the first join the thread is no longer joinable, which lets the destructor follow an
    // explicit stop().
    if (worker.joinable()) worker.join();
}

bool AsyncRender::take(std::vector<uint32_t>& into, int* frame_scale) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!ready) return false;
    // The caller's old buffer becomes the front buffer and later the worker's back buffer, so its
    // storage is reused.
    into.swap(front_buffer);
    ready = false;
    *frame_scale = out_scale;
    return true;
}

double AsyncRender::last_render_ms() {
    std::lock_guard<std::mutex> lock(mutex);
    return render_ms;
}

void AsyncRender::run() {
    std::vector<uint32_t> scratch(size_t(VEXAV_WIDTH) * VEXAV_HEIGHT, 0);
    std::vector<uint32_t> back;
    for (;;) {
        int job_scale;
        bool job_hd;
        {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [this] { return pending || quit; });
            if (quit) return;
            pending = false;
            job_scale = scale;
            job_hd = hd;
        }
        const int s = qv_output_scale(job_scale, job_hd);
        const size_t w = size_t(VEXAV_WIDTH) * size_t(s), h = size_t(VEXAV_HEIGHT) * size_t(s);
        // The last swap may have brought in a buffer of another size.
        back.resize(w * h);
        // The snapshot is ours until busy is cleared below.
        const RenderSnapshot& snap = snapshot;
        vexav_view_t view{machine->rom[ROM_PF_GFX4].data,
                          machine->rom[ROM_PF_GFX2].data,
                          machine->rom[ROM_SPR_GFX4].data,
                          machine->rom[ROM_SPR_GFX2].data,
                          snap.pal,
                          snap.spr,
                          snap.pf,
                          snap.text,
                          snap.chr,
                          snap.line,
                          snap.pivot,
                          snap.vctrl};
        const uint64_t t0 = sdl2::ticks_ns();
        int rc;
        if (job_hd) {
            rc = vexav_render(&view, scratch.data(), 1);
            if (rc == 0)
                rc = kz_hd_upscale(scratch.data(), VEXAV_WIDTH, VEXAV_HEIGHT, back.data(), s, back.size());
        } else {
            rc = vexav_render(&view, back.data(), s);
        }
        const uint64_t t1 = sdl2::ticks_ns();
        std::lock_guard<std::mutex> lock(mutex);
        // Cleared for a failed job too, or post() would refuse every later one.
        busy = false;
        // A frame that failed is not handed on: the window keeps the last good picture and the next
        // job tries again.
        if (rc != 0) {
            failed_renders++;
            continue;
        }
        out_scale = s;
        back.swap(front_buffer);
        ready = true;
        render_ms = double(t1 - t0) / 1e6;
    }
}
