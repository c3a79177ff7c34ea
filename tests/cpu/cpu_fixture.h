// Shared set-up for the interpreter's tests: a fresh CPU of a given type on the flat test bus,
// with a vector table, a stack and a program at fixed addresses.
#pragma once

#include "cpu/m68kcpu.h"
#include "support/flatbus/flatbus.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace cpu_test {

constexpr uint32_t k_prog = 0x1000;     // program start (reset PC)
constexpr uint32_t k_ssp = 0x8000;      // reset supervisor stack
constexpr uint32_t k_usp = 0x6000;      // user stack
constexpr uint32_t k_msp = 0x7000;      // master stack
constexpr uint32_t k_handlers = 0x4000; // vector n points at k_handlers + 4n

// Zeroed record, the given CPU type, vectors 2-255 pointing at distinct NOP slots, reset.
inline void boot(unsigned type, std::initializer_list<uint16_t> program = {}) {
    flatbus_clear();
    m68k_cpu_state zero;
    std::memset(&zero, 0, sizeof(zero));
    m68k_set_context(&zero);
    m68k_init();
    m68k_set_cpu_type(type);
    flatbus_poke32(0, k_ssp);
    flatbus_poke32(4, k_prog);
    for (uint32_t v = 2; v < 256; v++) {
        flatbus_poke32(v * 4, k_handlers + v * 4);
        flatbus_poke16(k_handlers + v * 4, 0x4E71); // NOP
        flatbus_poke16(k_handlers + v * 4 + 2, 0x4E71);
    }
    std::vector<uint16_t> words(program);
    flatbus_load_words(k_prog, words.data(), words.size());
    m68k_pulse_reset();
    m68k_execute(1); // takes the reset cycles, so tests start with none pending
    m68k_set_reg(M68K_REG_PC, k_prog);
    m68k_set_reg(M68K_REG_SP, k_ssp);
}

// Runs exactly one instruction and returns its cycles.
inline int step() {
    return m68k_execute(1);
}

inline uint32_t reg(int r) {
    return m68k_get_reg(nullptr, r);
}

} // namespace cpu_test
