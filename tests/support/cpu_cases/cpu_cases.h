// One case of an interpreter family table: a named program from an assembled file, the registers
// and memory it starts from, and what it must leave (registers, memory, cycles, flags and the
// data accesses in order). The family tests keep only their tables; the running and checking of
// a case is the same for every family.
#pragma once

#include "tests/cpu/cpu_fixture.h"
#include "tests/cpu/cpu_programs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace cpu_test {

struct mem_t {
    uint32_t addr;
    uint32_t value;
    int size; // 8, 16 or 32
};

struct access_t {
    uint32_t addr;
    int size;
    bool write;
};

struct cpu_case_t {
    const char* title;
    const char* prog; // program name in the family's assembled file
    unsigned type;
    std::vector<std::pair<int, uint32_t>> regs_in; // applied in order (SR first where it matters)
    std::vector<mem_t> mem_in;
    std::vector<std::pair<int, uint32_t>> regs_out;
    std::vector<mem_t> mem_out;
    int cycles = -1;                     // -1: not checked
    uint32_t ccr = 0;                    // X N Z V C (bits 4-0), checked where ccr_mask has bits
    uint32_t ccr_mask = 0;               //
    std::vector<access_t> accesses = {}; // data accesses in order, when given
};

constexpr uint32_t k_nzvc = 0xF;
constexpr uint32_t k_xnzvc = 0x1F;

// Where boot() points vector n.
constexpr uint32_t handler(uint32_t vector) {
    return k_handlers + 4 * vector;
}

// The named programs of the assembled file at `path`, read on first use and kept.
const program_map_t& programs_in(const char* path);

// gtest prints a failing parameter with this: its title says which case it was.
void PrintTo(const cpu_case_t& c, std::ostream* os);

// The case's index and program name, as a test name.
std::string cpu_case_name(const ::testing::TestParamInfo<cpu_case_t>& info);

// Boots the case's CPU type with the program `c.prog` of the file at `path` placed at k_prog and
// the case's starting state, runs up to max_steps instructions while PC stays inside the program
// (1: exactly the first instruction), then checks every expectation the case gives.
void run_cpu_case(const cpu_case_t& c, const char* path, int max_steps);

// Every program in the file (but the closing "end") has a case in the table that runs it.
void expect_every_program_has_a_case(const char* path, const cpu_case_t* cases, size_t count);

} // namespace cpu_test
