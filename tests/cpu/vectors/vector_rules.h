// Registration of the conformance runner's deviation classes and cycle rules. Each instruction
// family may add its own vectors/rules_<family>.cpp that registers its classes at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int k_vector_regs = 19; // D0-D7, A0-A6, USP, SSP, SR, PC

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

// A class of cases where this interpreter deliberately differs from the real chip: matching
// cases are skipped and counted apart, with the reason printed.
struct vector_deviation_t {
    const char* name;
    const char* reason;
    bool (*applies)(const std::string& group, const vector_case_t& c);
};

// Handlers whose 68000 cycle column follows this system's cycle rules where the chip differs.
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
