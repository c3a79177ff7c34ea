// The FPU through the interpreter: a short program on the 68040, and the line-1111 exception
// that the board's 68EC020 takes for the same words.
#include "fpu/fpu_fixture.h"

using namespace fpu_test;

namespace {

constexpr uint32_t k_ssp = 0x8000, k_line1111 = 0x4000;

void boot(unsigned type, std::initializer_list<uint16_t> program) {
    flatbus_clear();
    m68k_cpu_state zero;
    std::memset(&zero, 0, sizeof zero);
    m68k_set_context(&zero);
    m68k_init();
    m68k_set_cpu_type(type);
    flatbus_poke32(0, k_ssp);
    flatbus_poke32(4, k_prog);
    for (uint32_t v = 2; v < 256; v++) {
        flatbus_poke32(v * 4, k_line1111 + v * 4);
        flatbus_poke16(k_line1111 + v * 4, 0x4E71);
        flatbus_poke16(k_line1111 + v * 4 + 2, 0x4E71);
    }
    std::vector<uint16_t> words(program);
    flatbus_load_words(k_prog, words.data(), words.size());
    m68k_pulse_reset();
    m68k_execute(1);
    m68k_set_reg(M68K_REG_PC, k_prog);
    m68k_set_reg(M68K_REG_SP, k_ssp);
}

const std::initializer_list<uint16_t> k_program = {
    0xF23C, 0x4000, 0x0000, 0x0003, // FMOVE.L #3,FP0
    0xF23C, 0x4022, 0x0000, 0x0004, // FADD.L  #4,FP0
    0xF200, 0x6000,                 // FMOVE.L FP0,D0
    0xF23C, 0x4038, 0x0000, 0x0007, // FCMP.L  #7,FP0
    0xF281, 0x0004,                 // FBEQ.W  over the next instruction
    0x7201,                         // MOVEQ   #1,D1
    0x7402,                         // MOVEQ   #2,D2
};

} // namespace

TEST(FpuExecute, ProgramOn68040) {
    boot(M68K_CPU_TYPE_68040, k_program);
    m68k_execute(1);
    ASSERT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), k_prog + 8)
        << "FMOVE.L #3,FP0 did not run: the 68040 took line 1111, so the FPU words are not routed";
    for (int i = 0; i < 5; i++) m68k_execute(1); // FADD, FMOVE, FCMP, FBEQ, MOVEQ #2
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D0), 7u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D1), 0u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_D2), 2u);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), k_prog + 36);
    EXPECT_TRUE(same(fp(0), int32_to_floatx80(7)));
    EXPECT_EQ(m68ki_cpu.fpsr & 0x0F000000, 0x04000000u);
}

TEST(FpuExecute, BoardCpuTakesLine1111) {
    boot(M68K_CPU_TYPE_68EC020, k_program);
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), k_line1111 + 11 * 4);
    EXPECT_TRUE(same(fp(0), X(0, 0)));
    // The PMMU words too: the 68EC020 has no PMMU.
    boot(M68K_CPU_TYPE_68EC020, {0xF000, 0x4200});
    m68k_execute(1);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), k_line1111 + 11 * 4);
}
