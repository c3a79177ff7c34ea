// The interpreter on the board bus: whole frames of a guest loop fetched from program ROM and from
// work RAM, and the bus functions alone. The interpreter's flat-bus figure is printed by bench_cpu;
// these are the same loop with the board's address decode in every access.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "tools/crcpack/crcpack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t STACK = 0x0041FFF0;
constexpr uint32_t ENTRY = 0x000400;

void put16(std::vector<uint8_t>& v, uint32_t a, uint16_t w) {
    v[a] = static_cast<uint8_t>(w >> 8);
    v[a + 1] = static_cast<uint8_t>(w);
}

// A ROM set whose program lowers the interrupt mask and loops over NOPs; interrupt handlers RTE.
std::string make_romset() {
    std::vector<uint8_t> prog(0x800, 0);
    put16(prog, 0, STACK >> 16);
    put16(prog, 2, STACK & 0xFFFF);
    put16(prog, 4, 0);
    put16(prog, 6, ENTRY);
    for (uint32_t v = 2; v < 256; v++) put16(prog, 4 * v + 2, 0x0500);
    put16(prog, 0x500, 0x4E73); // RTE
    put16(prog, ENTRY, 0x46FC); // MOVE #$2000,SR
    put16(prog, ENTRY + 2, 0x2000);
    for (uint32_t i = 0; i < 15; i++) put16(prog, ENTRY + 4 + 2 * i, 0x4E71); // NOP
    put16(prog, ENTRY + 34, 0x60E0);                                          // BRA.S ENTRY+4

    std::vector<crcpack_entry_t> set;
    for (int r = 0; r < KZ_ROMSET_ROWS; r++) {
        crcpack_entry_t e;
        e.name = kz_romset_table[r].name;
        e.data.assign(kz_romset_table[r].size, 0);
        if (r < 4)
            for (uint64_t j = 0; j < e.data.size() && 4 * j + r < prog.size(); j++)
                e.data[j] = prog[4 * j + r];
        crcpack_force(e.data.data(), e.data.size(), e.data.size() - 4, kz_romset_table[r].crc);
        set.push_back(std::move(e));
    }
    char dir[] = "/tmp/qv_bench_board_XXXXXX";
    if (!mkdtemp(dir)) abort();
    std::string path = std::string(dir) + "/vindaroq.zip";
    std::string err;
    if (crcpack_write_file(path, crcpack_zip_bytes(set), &err) != 0) abort();
    return path;
}

struct Machine {
    std::unique_ptr<vexa_machine_t> m = std::make_unique<vexa_machine_t>();
    std::string path = make_romset();
    Machine() {
        char err[256];
        if (vexa_init(m.get(), path.c_str(), err, sizeof err) != 0) {
            fprintf(stderr, "bench_board: %s\n", err);
            abort();
        }
    }
    ~Machine() {
        vexa_free(m.get());
        unlink(path.c_str());
        rmdir(path.substr(0, path.rfind('/')).c_str());
    }
};

void report(benchmark::State& state, vexa_machine_t* m, int64_t start) {
    const double cycles = static_cast<double>(m->total_cycles - start);
    state.counters["emulated_MHz"] = benchmark::Counter(cycles / 1e6, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(cycles / MAIN_CPU_HZ, benchmark::Counter::kIsRate);
}

void BM_board_frames_rom_fetch(benchmark::State& state) {
    Machine mc;
    vexa_machine_t* m = mc.m.get();
    const int64_t start = m->total_cycles;
    for (auto _ : state) vexa_run_frame(m);
    report(state, m, start);
}
BENCHMARK(BM_board_frames_rom_fetch)->Unit(benchmark::kMillisecond);

void BM_board_frames_wram_fetch(benchmark::State& state) {
    Machine mc;
    vexa_machine_t* m = mc.m.get();
    // The same loop copied into work RAM and entered there.
    memcpy(m->wram, m->rom[ROM_PROGRAM].data + ENTRY, 36);
    m->wram[34] = 0x60;
    m->wram[35] = 0xE0;
    m68k_set_reg(M68K_REG_PC, 0x400000);
    const int64_t start = m->total_cycles;
    for (auto _ : state) vexa_run_frame(m);
    report(state, m, start);
}
BENCHMARK(BM_board_frames_wram_fetch)->Unit(benchmark::kMillisecond);

// The bus functions alone over the main map: ROM, work RAM, video RAM, ports, shared RAM.
void BM_board_bus_mix(benchmark::State& state) {
    Machine mc;
    const uint32_t addrs[] = {0x000400, 0x400100, 0x41FFF0, 0x600010, 0x620400, 0x4A0000, 0x440020, 0xC00010};
    uint64_t sum = 0;
    for (auto _ : state) {
        for (uint32_t a : addrs) {
            sum += m68k_read_memory_16(a);
            sum += m68k_read_memory_32(a + 4);
            m68k_write_memory_16(a | 0x400000, static_cast<unsigned>(sum));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["accesses_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 24, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_board_bus_mix);

} // namespace

BENCHMARK_MAIN();
