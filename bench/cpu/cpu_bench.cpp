// Emulated instructions and cycles per second of the interpreter on a CPU-bound loop of moves,
// arithmetic, logic and a branch, on the 68000 and the 68EC020, in slices like the board's.
#include "cpu/m68kcpu.h"
#include "support/flatbus/flatbus.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr uint32_t k_prog = 0x1000;
constexpr uint32_t k_stack = 0x8000;
constexpr int k_slice = 1000; // the board runs the main CPU in slices of at most 1,000 cycles

// lea $2000.w,a0; loop: move.l d0,(a0); add.l d1,d0; addq.l #1,d1; move.w (a0),d2; and.w d3,d2;
// eor.l d2,d0; cmp.l d0,d1; subq.w #3,d4; bra.s loop
const uint16_t k_loop[] = {0x41F8, 0x2000, 0x2080, 0xD081, 0x5281, 0x3410,
                           0xC443, 0xB580, 0xB280, 0x5744, 0x60EE};
constexpr int k_loop_instructions = 9;

unsigned g_instructions;
void count_hook(unsigned int) {
    g_instructions++;
}

void boot(unsigned type) {
    flatbus_clear();
    m68k_cpu_state zero;
    std::memset(&zero, 0, sizeof(zero));
    m68k_set_context(&zero);
    m68k_init();
    m68k_set_cpu_type(type);
    flatbus_poke32(0, k_stack);
    flatbus_poke32(4, k_prog);
    flatbus_load_words(k_prog, k_loop, sizeof(k_loop) / sizeof(k_loop[0]));
    m68k_pulse_reset();
    m68k_execute(1);
}

void run(benchmark::State& state, unsigned type, bool hook) {
    boot(type);
    // Count the loop's instructions once through the hook to turn cycles into instructions.
    g_instructions = 0;
    m68k_set_instr_hook_callback(count_hook);
    int sample = 0;
    for (int i = 0; i < 100; i++) sample += m68k_execute(k_slice);
    double instr_per_cycle = (double)g_instructions / sample;
    m68k_set_instr_hook_callback(hook ? count_hook : nullptr);
    int64_t cycles = 0;
    for (auto _ : state) {
        cycles += m68k_execute(k_slice);
    }
    state.counters["cycles_per_s"] = benchmark::Counter((double)cycles, benchmark::Counter::kIsRate);
    state.counters["instr_per_s"] =
        benchmark::Counter((double)cycles * instr_per_cycle, benchmark::Counter::kIsRate);
    state.counters["cycles_per_instr"] = 1.0 / instr_per_cycle;
    (void)k_loop_instructions;
}

void BM_cpu_68000(benchmark::State& state) {
    run(state, M68K_CPU_TYPE_68000, false);
}
void BM_cpu_68ec020(benchmark::State& state) {
    run(state, M68K_CPU_TYPE_68EC020, false);
}
void BM_cpu_68ec020_with_hook(benchmark::State& state) {
    run(state, M68K_CPU_TYPE_68EC020, true);
}

} // namespace

BENCHMARK(BM_cpu_68000);
BENCHMARK(BM_cpu_68ec020);
BENCHMARK(BM_cpu_68ec020_with_hook);
BENCHMARK_MAIN();
