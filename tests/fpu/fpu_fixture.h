// Fixture for the FPU and PMMU tests: a 68040 record on the flat test bus, with helpers that
// place an instruction's extension words at PC and call an entry point directly.
#pragma once

#include "cpu/m68kcpu.h"
#include "cpu/m68kfpu.h"
#include "cpu/softfloat.h"
#include "support/flatbus/flatbus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

namespace fpu_test {

constexpr uint32_t k_prog = 0x1000;

inline floatx80 X(uint16_t se, uint64_t sig) {
    return floatx80{se, sig};
}
inline floatx80 dbl(double v) {
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return float64_to_floatx80(b);
}
inline double as_double(floatx80 v) {
    uint64_t b = floatx80_to_float64(v);
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}
inline floatx80 fp(int n) {
    return floatx80{m68ki_cpu.fpr[n].high, m68ki_cpu.fpr[n].low};
}
inline void set_fp(int n, floatx80 v) {
    m68ki_cpu.fpr[n].high = v.sign_exponent;
    m68ki_cpu.fpr[n].low = v.significand;
}
inline bool same(floatx80 a, floatx80 b) {
    return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

class FpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        flatbus_clear();
        m68k_cpu_state zero;
        std::memset(&zero, 0, sizeof zero);
        m68k_set_context(&zero);
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68040);
        m68ki_cpu.flag_s = 4;
        float_rounding_mode = float_round_nearest_even;
        float_exception_flags = 0;
        m68ki_remaining_cycles = 1000;
    }
    void TearDown() override { float_rounding_mode = float_round_nearest_even; }

    // Places the opcode and its extension words at k_prog and points PC behind the opcode.
    void place(uint16_t op, std::initializer_list<uint16_t> ext) {
        std::vector<uint16_t> words{op};
        words.insert(words.end(), ext);
        flatbus_load_words(k_prog, words.data(), words.size());
        m68ki_cpu.ir = op;
        m68ki_cpu.pc = k_prog + 2;
    }
    // Runs one word of the given entry point; returns the cycles it charged.
    int run(void (*entry)(void), uint16_t op, std::initializer_list<uint16_t> ext = {}) {
        place(op, ext);
        m68ki_remaining_cycles = 1000;
        entry();
        return 1000 - m68ki_remaining_cycles;
    }
    int op0(uint16_t op, std::initializer_list<uint16_t> ext = {}) { return run(m68040_fpu_op0, op, ext); }
    int op1(uint16_t op) { return run(m68040_fpu_op1, op); }
    void mmu(uint16_t op, std::initializer_list<uint16_t> ext = {}) { run(m68881_mmu_ops, op, ext); }

    uint32_t cc() const { return m68ki_cpu.fpsr & 0x0F000000; }
};

constexpr uint32_t CC_N = 0x08000000, CC_Z = 0x04000000, CC_I = 0x02000000, CC_NAN = 0x01000000;

// Extension words of a 32-bit immediate.
inline uint16_t hi(uint32_t v) {
    return uint16_t(v >> 16);
}
inline uint16_t lo(uint32_t v) {
    return uint16_t(v);
}

} // namespace fpu_test
