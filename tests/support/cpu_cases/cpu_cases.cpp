/*
 * Runs table-driven interpreter cases on the flat test bus and compares the machine's final state
 * with what each case lists. A case's program is looked up by name in a per-path cache, loaded at
 * k_prog, given its memory and registers, and stepped until PC leaves it or the step limit is
 * reached. Setup and checks use the bus's peek and poke functions, which don't log, so the access
 * log holds only what the interpreter did. A separate check walks the other way, from the programs
 * in a file to the cases that use them.
 */
#include "support/cpu_cases/cpu_cases.h"

#include <cctype>
#include <map>

namespace cpu_test {

namespace {

// A size other than 8 or 16 is treated as 32, here and in poke.
uint32_t peek(uint32_t a, int size) {
    return size == 8 ? flatbus_peek8(a) : size == 16 ? flatbus_peek16(a) : flatbus_peek32(a);
}

void poke(uint32_t a, uint32_t v, int size) {
    if (size == 8)
        flatbus_poke8(a, (uint8_t)v);
    else if (size == 16)
        flatbus_poke16(a, (uint16_t)v);
    else
        flatbus_poke32(a, v);
}

// The table is indexed by register number, so its order must match the M68K_REG_ constants. A
// number outside it prints as "reg N".
std::string reg_name(int r) {
    static const char* const names[] = {"D0", "D1",  "D2",  "D3",  "D4",  "D5",  "D6",  "D7",   "A0",
                                        "A1", "A2",  "A3",  "A4",  "A5",  "A6",  "A7",  "PC",   "SR",
                                        "SP", "USP", "ISP", "MSP", "SFC", "DFC", "VBR", "CACR", "CAAR"};
    return r >= 0 && r < (int)(sizeof(names) / sizeof(names[0])) ? names[r] : "reg " + std::to_string(r);
}

} // namespace

const program_map_t& programs_in(const char* path) {
    static std::map<std::string, program_map_t> files;
    auto it = files.find(path);
    // A std::map doesn't move its elements when it grows, so references returned earlier stay
    // valid as more files are loaded.
    if (it == files.end()) it = files.emplace(path, load_named_programs(path)).first;
    return it->second;
}

void PrintTo(const cpu_case_t& c, std::ostream* os) {
    *os << c.title;
}

// gtest wants unique names made of letters, digits and underscores. The index separates cases that
// share a program, and other characters become underscores: index 3 with "add.b" gives "3_add_b".
std::string cpu_case_name(const ::testing::TestParamInfo<cpu_case_t>& info) {
    std::string s = std::to_string(info.index) + "_" + info.param.prog;
    for (char& ch : s)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
    return s;
}

void run_cpu_case(const cpu_case_t& c, const char* path, int max_steps) {
    const program_map_t& progs = programs_in(path);
    auto it = progs.find(c.prog);
    ASSERT_NE(it, progs.end()) << "no program " << c.prog << " in " << path;
    const std::vector<uint16_t>& words = it->second;
    boot(c.type);
    flatbus_load_words(k_prog, words.data(), words.size());
    // Memory goes in after the program, so a case may overwrite the program's own words.
    for (auto& m : c.mem_in) poke(m.addr, m.value, m.size);
    for (auto& r : c.regs_in) m68k_set_reg(r.first, r.second);
    uint32_t end = k_prog + 2 * (uint32_t)words.size();

    // Cleared only now, so accesses made while booting aren't counted against the case.
    flatbus_log_clear();
    flatbus_log_enable(true);
    int cycles = 0;
    for (int n = 0; n < max_steps; n++) {
        uint32_t pc = reg(M68K_REG_PC);
        // PC is tested before each step, so a jump or exception out of the program ends the run
        // with the first instruction at the target not executed. Reaching max_steps is not itself
        // a failure.
        if (pc < k_prog || pc >= end) break;
        cycles += step();
    }
    flatbus_log_enable(false);

    for (auto& r : c.regs_out)
        EXPECT_EQ(reg(r.first), r.second) << c.title << ": " << reg_name(r.first) << std::hex << " is 0x"
                                          << reg(r.first) << ", want 0x" << r.second;
    for (auto& m : c.mem_out)
        EXPECT_EQ(peek(m.addr, m.size), m.value) << c.title << std::hex << ": memory 0x" << m.addr << " is 0x"
                                                 << peek(m.addr, m.size) << ", want 0x" << m.value;
    if (c.cycles >= 0) {
        EXPECT_EQ(cycles, c.cycles) << c.title;
    }
    if (c.ccr_mask) {
        uint32_t ccr = reg(M68K_REG_SR) & c.ccr_mask;
        EXPECT_EQ(ccr, c.ccr & c.ccr_mask)
            << c.title << std::hex << ": CCR 0x" << ccr << ", want 0x" << c.ccr;
    }
    if (!c.accesses.empty()) {
        // Data accesses only: instruction-stream reads of the program itself are left out.
        std::vector<access_t> seen;
        for (auto& a : flatbus_log())
            if (a.write || a.address < k_prog || a.address >= end)
                seen.push_back({a.address, a.size, a.write});
        // Must stop on a mismatch, since the loop below indexes both lists with one counter.
        ASSERT_EQ(seen.size(), c.accesses.size()) << c.title << ": bus access count";
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_TRUE(seen[i].addr == c.accesses[i].addr && seen[i].size == c.accesses[i].size &&
                        seen[i].write == c.accesses[i].write)
                << c.title << std::hex << ": access " << i << " is " << (seen[i].write ? "write" : "read")
                << std::dec << seen[i].size << std::hex << " at 0x" << seen[i].addr << ", want "
                << (c.accesses[i].write ? "write" : "read") << std::dec << c.accesses[i].size << std::hex
                << " at 0x" << c.accesses[i].addr;
    }
}

void expect_every_program_has_a_case(const char* path, const cpu_case_t* cases, size_t count) {
    const program_map_t& progs = programs_in(path);
    // Without this, an empty file would pass, as the loop would have nothing to check.
    ASSERT_FALSE(progs.empty()) << "no programs in " << path;
    for (auto& p : progs) {
        if (p.first == "end") continue;
        bool used = false;
        for (size_t i = 0; i < count; i++) used |= p.first == cases[i].prog;
        EXPECT_TRUE(used) << "program " << p.first << " has no case";
    }
}

} // namespace cpu_test
