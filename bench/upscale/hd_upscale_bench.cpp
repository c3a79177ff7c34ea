// HD upscaler speed on a busy 320 x 224 frame: milliseconds per frame at 2x, 3x and 4x on one
// thread, on two (the smallest machine the game must run on) and on every processor; and the
// worst case, a frame where no pixel is in a flat area.
#include "upscale/hd_upscale.h"
#include "upscale/hd_upscale_internal.h"
#include "tests/upscale/busy_frame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

namespace {

constexpr int FRAME_W = 320;
constexpr int FRAME_H = 224;

int start_pthread(pthread_t* t, void* (*body)(void*), void* arg) {
    return pthread_create(t, nullptr, body, arg);
}

std::vector<uint32_t> noise_frame() {
    std::mt19937 rng(9);
    const uint32_t colours[3] = {0x102030FFu, 0xE0C040FFu, 0x4080F0FFu};
    std::vector<uint32_t> px(static_cast<size_t>(FRAME_W) * FRAME_H);
    for (uint32_t& p : px) p = colours[rng() % 3];
    return px;
}

void run(benchmark::State& state, const std::vector<uint32_t>& src) {
    const int scale = static_cast<int>(state.range(0));
    const int threads = state.range(1) == 0 ? hd_thread_count() : static_cast<int>(state.range(1));
    std::vector<uint32_t> dst(static_cast<size_t>(FRAME_W) * scale * FRAME_H * scale);
    double total_ms = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        hd_job_t job{src.data(), dst.data(), FRAME_W, FRAME_H, scale, {0}};
        hd_run_job(&job, threads, start_pthread);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["threads"] = threads;
    state.counters["ms_per_frame"] = benchmark::Counter(total_ms, benchmark::Counter::kAvgIterations);
    state.counters["out_pixels"] = static_cast<double>(dst.size());
}

void BM_HdUpscaleBusyFrame(benchmark::State& state) {
    run(state, upscale_busy_frame(FRAME_W, FRAME_H, 1));
}
void BM_HdUpscaleNoiseFrame(benchmark::State& state) {
    run(state, noise_frame());
}

// Arguments: scale, then threads (0 meaning the processor count).
BENCHMARK(BM_HdUpscaleBusyFrame)
    ->ArgNames({"scale", "threads"})
    ->ArgsProduct({{2, 3, 4}, {1, 2, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HdUpscaleNoiseFrame)
    ->ArgNames({"scale", "threads"})
    ->ArgsProduct({{4}, {1, 2, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
