// Sound board speed: the whole board with a busy sound CPU and 32 voices, the ES5505 alone, and
// the ES5510 running a full 160-step program.
#include <benchmark/benchmark.h>

#include <memory>

#include "sound/es5510_asm.h"
#include "support/soundbus/soundbus.h"

using namespace es5510_asm;

namespace {

// Main-CPU slices of 1000 cycles hand the sound board about 939 cycles each, 275 times a frame.
constexpr int CYCLES_PER_CALL = 939;
constexpr int CALLS_PER_FRAME = 275;

void start_voices(TestBoard& t) {
    t.samples.ramp(0, 0, 0x10000, -30000, 1);
    for (int v = 0; v < ES5505_VOICES; v++) {
        auto es = [&](int reg, uint16_t val) { t.wr16(0x200000 + 2 * uint32_t(reg), val); };
        es(15, uint16_t(v));
        es(1, uint16_t(0x200 + 0x21 * v));
        es(4, 0x0010);
        es(5, 0);
        es(6, 0xC000);
        es(7, 0x8000);
        es(0, uint16_t((v & 3) << 8 | 0x08 | (v & 1 ? 0x10 : 0) | (v % 3) << 10));
    }
}

// A reverb-like full program: every step does ALU, multiply and a delay-RAM access; the data
// live in registers 160-191, and registers 0-159 hold each step's delay tap within a
// 32K-word line.
void load_busy_dsp(TestBoard& t) {
    HostWrite w = [&t](int reg, uint8_t b) { t.wr8(0x260001 + 2 * uint32_t(reg), b); };
    for (int i = 0; i < ES5510_STEPS; i++) {
        Ins ins;
        ins.op = i % 4 == 0 ? ADD_SAT : i % 4 == 1 ? MOV : i % 4 == 2 ? SUB : SHR1;
        ins.a = 160 + i % 32;
        ins.b = 160 + (i * 7) % 32;
        ins.c = 160 + (i + 5) % 32;
        ins.d = 160 + (i * 3) % 32;
        ins.acc = i % 2;
        ins.mode = i % 8;
        ins.sel = i % 16;
        load_instruction(w, i, ins.word());
        load_register(w, i, uint32_t(i * 197) & 0x7FFF);
    }
    load_register(w, MEMSIZ, 0);
    load_register(w, DLENGTH, 0x8000);
    t.wr8(0x28001D, 0x40); // release the DSP
}

void BM_SoundBoard(benchmark::State& state) {
    // Argument 1: the DSP on its worker thread; 0: inline, as with KZ_AUDIO_THREAD=0.
    TestBoard t(state.range(0) != 0);
    t.entry(PROG_BUSY);
    start_voices(t);
    load_busy_dsp(t);
    oq_set_reset(t.b, 0);
    uint64_t cycles = 0;
    int calls = 0;
    const uint64_t samples0 = t.b->next_sample_time;
    for (auto _ : state) {
        oq_run(t.b, CYCLES_PER_CALL);
        cycles += CYCLES_PER_CALL;
        if (++calls == CALLS_PER_FRAME) {
            calls = 0;
            std::vector<int16_t> out(2000);
            oq_render(t.b, out.data(), 1000);
        }
    }
    oq_audio_pending(t.b);
    const double samples = double(t.b->next_sample_time - samples0) / double(es5505_sample_period(31));
    state.counters["sound_cpu_cycles_per_s"] =
        benchmark::Counter(double(cycles), benchmark::Counter::kIsRate);
    state.counters["voice_samples_per_s"] =
        benchmark::Counter(samples * ES5505_VOICES, benchmark::Counter::kIsRate);
    state.counters["x_real_time"] =
        benchmark::Counter(double(cycles) / SOUND_CPU_HZ, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundBoard)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Es5505Voices(benchmark::State& state) {
    TestBoard t;
    start_voices(t);
    int32_t out[8];
    for (auto _ : state) {
        es5505_sample(&t.b->es5505, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["voice_samples_per_s"] =
        benchmark::Counter(double(state.iterations()) * ES5505_VOICES, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Es5505Voices);

void BM_Es5510FullProgram(benchmark::State& state) {
    TestBoard t;
    load_busy_dsp(t);
    es5510_t* es = &t.b->es5510;
    for (auto _ : state) {
        es5510_run_frame(es);
        benchmark::DoNotOptimize(es->ser[6]);
    }
    state.counters["dsp_steps_per_s"] =
        benchmark::Counter(double(state.iterations()) * ES5510_STEPS, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Es5510FullProgram);

} // namespace

BENCHMARK_MAIN();
