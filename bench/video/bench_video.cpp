// Milliseconds per frame of the board video on a busy synthetic frame (all layers, 600 sprites,
// per-line effects) at scales 1 and 4, with one thread, two threads and one per processor.
// "busy" also zooms every layer and half the sprites vertically, the worst case; "typical" keeps
// the vertical scale 1:1 and the scrolls whole, as most game screens are.
#include "tests/video/video_fixture.h"
#include "video/vexa_video_internal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const VideoFixture& frame(bool typical) {
    static VideoFixture* f[2] = {};
    if (!f[typical]) {
        f[typical] = new VideoFixture;
        video_busy_frame(*f[typical], 600, false, !typical);
    }
    return *f[typical];
}

// threads 0 = one per processor (the renderer's own choice at scales above 1).
void render_frame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    int threads = static_cast<int>(state.range(1));
    if (threads == 0) threads = static_cast<int>(std::min(sysconf(_SC_NPROCESSORS_ONLN), 16L));
    setenv("KZ_VIDEO_THREADS", std::to_string(threads).c_str(), 1);
    vexav_thread_config_reset();
    const bool typical = state.range(2) != 0;
    const vexav_view_t v = frame(typical).view();
    std::vector<uint32_t> out(static_cast<size_t>(VEXAV_WIDTH * scale) * VEXAV_HEIGHT * scale);
    double ms = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        vexav_render(&v, out.data(), scale);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ms_per_frame"] = ms / static_cast<double>(state.iterations());
    state.counters["threads"] = threads;
    state.SetLabel(std::string(typical ? "typical" : "busy") + " frame, scale " + std::to_string(scale) +
                   ", " + std::to_string(threads) + " thread(s)");
    unsetenv("KZ_VIDEO_THREADS");
    vexav_thread_config_reset();
}

BENCHMARK(render_frame)
    ->ArgNames({"scale", "threads", "typical"})
    ->ArgsProduct({{1, 4}, {1, 2, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
