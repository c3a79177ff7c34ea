// The interpreter's speed on the board's bus with no hook and with kz_hook installed (the real
// table, code at addresses without a row), the nanoseconds per instruction the hook adds, and the
// nanoseconds one memory access of recompiled code costs (the call budget counts every one).
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "native/kz_native_table.h"
#include "native/native_routine.h"
#include "native/vexa_native.h"
#include "native/vexamem_shim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The hook looks addresses up in the program's own table.
const bool table_set = (vexa_native_set_table(kz_native_table, kz_native_count), true);

constexpr uint32_t CODE = 0x0F6000; // above every table row
constexpr uint32_t STACK = 0x41FF00;
constexpr int BUDGET = 100000;

struct Bench {
    std::unique_ptr<vexa_machine_t> owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    std::vector<uint8_t> rom = std::vector<uint8_t>(VEXA_ROM_END, 0);
    Bench() {
        auto w = [&](uint32_t a, uint16_t v) {
            rom[a] = uint8_t(v >> 8);
            rom[a + 1] = uint8_t(v);
        };
        w(0, STACK >> 16);
        w(2, STACK & 0xFFFF);
        w(4, CODE >> 16);
        w(6, CODE & 0xFFFF);
        // A busy loop: register arithmetic, a RAM store and load, a branch back.
        const uint16_t loop[] = {0x5280, 0xD280, 0x23C1, 0x0040, 0x0100,
                                 0x2439, 0x0040, 0x0100, 0x4E71, 0x60EE};
        for (size_t i = 0; i < sizeof loop / sizeof loop[0]; i++) w(CODE + 2 * uint32_t(i), loop[i]);
        m->rom[ROM_PROGRAM].data = rom.data();
        m->rom[ROM_PROGRAM].size = rom.size();
        G = m;
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
        m68k_pulse_reset();
        m68k_execute(1);
    }
};

uint64_t run(benchmark::State& state, bool hook) {
    static Bench b;
    if (hook) {
        vexa_native_enable(b.m, 0);
        vexa_native_profile_load_string(kz_native_profile_text);
    } else {
        m68k_set_instr_hook_callback(nullptr);
    }
    uint64_t instructions = 0;
    for (auto _ : state) {
        int left = BUDGET;
        while (left > 0) left -= m68k_execute(left);
        instructions += BUDGET; // main-CPU cycles run, a few per instruction
    }
    return instructions;
}

double ns_plain = 0, ns_hooked = 0;

void report(benchmark::State& state, bool hook) {
    const auto t0 = std::chrono::steady_clock::now();
    const uint64_t cycles = run(state, hook);
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    const double per_kcycle = ns / double(cycles) * 1000.0;
    (hook ? ns_hooked : ns_plain) = per_kcycle;
    state.counters["ns_per_1000_cycles"] = per_kcycle;
    state.counters["emulated_MHz"] = 1.0e6 / per_kcycle;
    if (ns_plain > 0 && ns_hooked > 0) {
        state.counters["hook_cost_ns_per_1000_cycles"] = ns_hooked - ns_plain;
        state.counters["hook_cost_percent"] = 100.0 * (ns_hooked - ns_plain) / ns_plain;
    }
}

void BM_InterpreterNoHook(benchmark::State& state) {
    report(state, false);
}
void BM_InterpreterWithNativeHook(benchmark::State& state) {
    report(state, true);
}

// Word reads and writes of work RAM through the accessors of recompiled code, outside a call (no
// journal), as a routine's copy loop makes them.
void BM_NativeAccessors(benchmark::State& state) {
    static Bench b;
    vexa_native_enable(b.m, 0);
    native_mem_t* fm = kz_native_fm();
    constexpr uint32_t WORDS = 4096;
    uint64_t accesses = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < WORDS; i++) {
            const uint32_t a = 0x400000 + 2 * i;
            sum += rd16(fm, a);
            wr16(fm, a + 0x2000, sum);
        }
        benchmark::DoNotOptimize(sum);
        accesses += 2 * WORDS;
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    state.counters["ns_per_access"] = ns / double(accesses);
}

} // namespace

BENCHMARK(BM_NativeAccessors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpreterNoHook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpreterWithNativeHook)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
