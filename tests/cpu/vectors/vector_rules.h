// Registration of the conformance runner's deviation classes and cycle rules. Each instruction
// family may add its own vectors/rules_<family>.cpp that registers its classes at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int k_vector_regs = 19; // D0-D7, A0-A6, USP, SSP, SR, PC
constexpr int k_vector_sr = 17;
constexpr int k_vector_pc = 18;

// Condition-code bits of the SR, for the masks of the flag classes.
constexpr uint32_t k_vector_x = 0x10, k_vector_n = 0x08, k_vector_z = 0x04, k_vector_v = 0x02,
                   k_vector_c = 0x01;

struct vector_mem_byte_t {
    uint32_t addr;
    uint8_t value;
};

struct vector_case_t {
    std::string title;
    uint16_t opcode = 0;
    uint32_t init[k_vector_regs] = {};
    uint32_t fin[k_vector_regs] = {};
    std::vector<vector_mem_byte_t> init_mem, fin_mem;
    int cycles = 0;
    bool address_error = false;
};

// What a deviation class leaves out of the comparison of one case.
struct vector_mask_t {
    uint32_t regs[k_vector_regs] = {}; // bits of each register that are not compared
    std::vector<uint32_t> mem;         // memory bytes (24-bit addresses) that are not compared
};

// A class of cases where this interpreter deliberately differs from the real chip. `applies`
// says whether a case is in the class; `mask` then names the bits in which the two differ, and
// everything else of the case (registers, memory bytes, cycles) is still compared. A class
// without `mask` is one whose cases do not apply to this system at all: they are skipped.
struct vector_deviation_t {
    const char* name;
    const char* reason;
    bool (*applies)(const std::string& group, const vector_case_t& c);
    void (*mask)(const std::string& group, const vector_case_t& c, vector_mask_t& m);
};

// Handlers whose 68000 cycle column follows this system's cycle rules where the chip differs.
// A cycle difference in any other handler fails the run.
struct vector_cycle_rule_t {
    const char* handlers; // space-separated handler names
    const char* rule;
};

std::vector<vector_deviation_t>& vector_deviations();
std::vector<vector_cycle_rule_t>& vector_cycle_rules();

struct vector_rules_registrar_t {
    vector_rules_registrar_t(std::initializer_list<vector_deviation_t> deviations,
                             std::initializer_list<vector_cycle_rule_t> cycle_rules) {
        for (auto& d : deviations) vector_deviations().push_back(d);
        for (auto& r : cycle_rules) vector_cycle_rules().push_back(r);
    }
};

// Mask functions of the classes that differ in condition codes only.
template <uint32_t ccr_bits>
void vector_mask_ccr(const std::string&, const vector_case_t&, vector_mask_t& m) {
    m.regs[k_vector_sr] |= ccr_bits;
}
