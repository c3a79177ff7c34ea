// The whole board on the open test ROM set as the headless run drives it: 3600 frames of both
// CPUs, the ES5505 and the ES5510 with the interpreter (no native routines), the sound taken out
// every frame, and one picture rendered at the end. Prints frames per second, the ratio to the
// board's 58.94 frames per second, and the peak memory of the process.
#include "board/vexa.h"
#include "video/vexa_video.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int FRAMES = 3600;
constexpr double BOARD_FPS = 58.94;

void fill_view(const vexa_machine_t* m, vexav_view_t* v) {
    v->pf_gfx4 = m->rom[ROM_PF_GFX4].data;
    v->pf_gfx2 = m->rom[ROM_PF_GFX2].data;
    v->spr_gfx4 = m->rom[ROM_SPR_GFX4].data;
    v->spr_gfx2 = m->rom[ROM_SPR_GFX2].data;
    v->pal = m->pal;
    v->spr = m->spr;
    v->pf = m->pf;
    v->text = m->text;
    v->chr = m->chr;
    v->line = m->line;
    v->pivot = m->pivot;
    v->vctrl = m->vctrl;
}

void BM_HeadlessTestSet(benchmark::State& state) {
    double fps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<vexa_machine_t>();
        char err[256] = "";
        if (vexa_init(m.get(), QV_TESTROM_ZIP, err, sizeof err) != 0) {
            state.SkipWithError(err);
            return;
        }
        std::vector<int16_t> audio(2 * 2048);
        std::vector<uint32_t> picture(VEXAV_WIDTH * VEXAV_HEIGHT);
        state.ResumeTiming();

        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < FRAMES; f++) {
            vexa_run_frame(m.get());
            int pending = vexa_audio_pending(m.get());
            while (pending > 0) {
                int n = pending < 2048 ? pending : 2048;
                vexa_audio_render(m.get(), audio.data(), n);
                pending -= n;
            }
        }
        vexav_view_t view;
        fill_view(m.get(), &view);
        vexav_render(&view, picture.data(), 1);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        fps = FRAMES / s;
        benchmark::DoNotOptimize(picture.data());

        state.PauseTiming();
        vexa_free(m.get());
        state.ResumeTiming();
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const double peak_mb = double(ru.ru_maxrss) / 1024.0;
    state.counters["frames"] = FRAMES;
    state.counters["fps"] = fps;
    state.counters["x_realtime"] = fps / BOARD_FPS;
    state.counters["peak_MB"] = peak_mb;
    std::printf("headless test set: %d frames, %.1f frames/s, %.2f x the board's %.2f, peak memory %.1f MB\n",
                FRAMES, fps, fps / BOARD_FPS, BOARD_FPS, peak_mb);
}
BENCHMARK(BM_HeadlessTestSet)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
