// The audio queue's resampling pull (run on SDL's audio thread for every device buffer) and the
// 8x8 debug text drawn into a software renderer (the overlays of every presented frame).
#include "frontend/sdl/sdl_layer.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_AudioFifoPull(benchmark::State& state) {
    // Benchmark arguments are whole numbers, so the ratio comes in thousandths: 1000 gives 1.0 and
    // 1010 gives 1.01.
    const float ratio = float(state.range(0)) / 1000.0f;
    sdl2::AudioFifo fifo;
    fifo.set_ratio(ratio);
    std::vector<int16_t> block(815 * 2, 1234), out(1024 * 2);
    size_t frames = 0;
    // The refill is timed along with the pull. Starting from empty it takes six blocks, since five
    // hold only 4075 frames, and it keeps at least 4096 queued before each pull of 1024.
    for (auto _ : state) {
        while (fifo.queued_frames() < 4096) fifo.push(block.data(), 815);
        fifo.pull(out.data(), 1024);
        frames += 1024;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioFifoPull)->Arg(1000)->Arg(1010);

static void BM_DebugText(benchmark::State& state) {
    sdl2::set_main_ready();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    // A failed surface leaves the renderer null too, so one test covers both failures.
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        state.SkipWithError("no software renderer");
        return;
    }
    sdl2::set_render_draw_color(renderer, 255, 255, 0, 255);
    const char* line = "58.9 fps software HD RMST";
    size_t chars = 0;
    for (auto _ : state) {
        sdl2::render_debug_text(renderer, 4, 4, line);
        // The length of line, spaces included; change both together or chars/s is wrong.
        chars += 25;
    }
    state.counters["chars/s"] = benchmark::Counter(double(chars), benchmark::Counter::kIsRate);
    // The renderer draws into the surface's pixels, so it goes first.
    sdl2::destroy_renderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_DebugText);

BENCHMARK_MAIN();
