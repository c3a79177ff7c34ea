// Cost of the remaster chain per stereo frame, in the block size the emulation thread uses.
#include "remaster/audio_remaster.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr size_t kBlock = 815; // one emulated frame of 48 kHz audio
constexpr double kRate = 48000;

std::vector<int16_t> music_like() {
    std::vector<int16_t> v(2 * kBlock);
    for (size_t i = 0; i < kBlock; i++) {
        double t = double(i) / kRate;
        v[2 * i] = int16_t(14000 * std::sin(2 * M_PI * 220 * t) + 6000 * std::sin(2 * M_PI * 3100 * t));
        v[2 * i + 1] = int16_t(12000 * std::sin(2 * M_PI * 330 * t) + 5000 * std::sin(2 * M_PI * 5200 * t));
    }
    return v;
}

void run(benchmark::State& state, bool enabled, float gain) {
    auto ar = std::make_unique<AudioRemaster>(48000);
    const std::vector<int16_t> src = music_like();
    std::vector<int16_t> buf = src;
    // Let the crossfade settle so the steady chain is measured.
    for (int i = 0; i < 4; i++) ar->process(buf.data(), kBlock, enabled, gain);
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        buf = src;
        ar->process(buf.data(), kBlock, enabled, gain);
        benchmark::DoNotOptimize(buf.data());
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    double frames = double(state.iterations()) * kBlock;
    state.counters["ns_per_frame"] = ns / frames;
    // Share of one core needed to keep up with 48,000 frames a second.
    state.counters["core_pct_at_48k"] = ns / frames * kRate * 1e-9 * 100;
}

void BM_RemasterOn(benchmark::State& s) {
    run(s, true, 1.0f);
}
void BM_RemasterOnLoud(benchmark::State& s) {
    run(s, true, 2.5f);
}
void BM_RemasterBypass(benchmark::State& s) {
    run(s, false, 1.0f);
}

} // namespace

BENCHMARK(BM_RemasterOn);
BENCHMARK(BM_RemasterOnLoud);
BENCHMARK(BM_RemasterBypass);
BENCHMARK_MAIN();
