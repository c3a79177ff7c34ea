// FPU instruction decoder, arithmetic group, FMOVECR and FSAVE/FRESTORE, called directly.
#include "fpu/fpu_fixture.h"

#include <cmath>

using namespace fpu_test;

// Each case runs one register-to-register instruction. The low seven bits of the second word are
// the opmode: 0x0462 is source 1, destination 0, opmode 0x62. The cycle column is exact, because
// the fixture sets the counter to 1000 before the call and returns what was taken from it.
TEST_F(FpuTest, ArithmeticResultsCodesAndCycles) {
    struct Case {
        const char* what;
        uint16_t w2; // register source FP1, destination FP0
        // d is loaded into FP0 and s into FP1, so a two-operand case computes d op s: the FDIV
        // case is 1 / 0. The results of the one-operand cases depend on s alone, and their d is
        // simply overwritten.
        floatx80 d, s;
        floatx80 want;
        uint32_t want_cc;
        int cycles;
    } cases[] = {
        {"FADD 1.5 + 2.25", 0x0422, dbl(1.5), dbl(2.25), dbl(3.75), 0, 9},
        {"FSUB", 0x0428, dbl(1.5), dbl(1.5), X(0, 0), CC_Z, 9},
        {"FMUL", 0x0423, dbl(-3), dbl(0.5), dbl(-1.5), CC_N, 11},
        {"FDIV by zero", 0x0420, dbl(1), X(0, 0), X(0x7FFF, 0x8000000000000000ull), CC_I, 43},
        {"FMOD", 0x0421, dbl(7), dbl(2), dbl(-1), CC_N, 43},
        {"FREM", 0x0425, dbl(5), dbl(2), dbl(1), 0, 43},
        {"FSQRT", 0x0404, dbl(0), dbl(6.25), dbl(2.5), 0, 109},
        {"FABS", 0x0418, dbl(0), dbl(-4), dbl(4), 0, 3},
        {"FNEG", 0x041A, dbl(0), dbl(4), dbl(-4), CC_N, 3},
        {"FGETEXP -8", 0x041E, dbl(0), dbl(-8), dbl(3), 0, 6},
        {"FGETEXP 0", 0x041E, dbl(0), dbl(0), dbl(-16383), CC_N, 6},
        {"FINT 1e10 clamps", 0x0401, dbl(0), dbl(1e10), dbl(2147483647.0), 0, 0},
        {"FINT 2.5 nearest", 0x0401, dbl(0), dbl(2.5), dbl(2), 0, 0},
        {"FINTRZ -2.9", 0x0403, dbl(0), dbl(-2.9), dbl(-2), CC_N, 0},
        {"FMOVE", 0x0400, dbl(0), dbl(-0.0), dbl(-0.0), CC_N | CC_Z, 4},
        {"FSGLMUL narrows", 0x0427, dbl(1.0 + std::ldexp(1.0, -30)), dbl(1), dbl(1), 0, 11},
        {"FSGLDIV narrows", 0x0424, dbl(1), dbl(3), dbl(double(1.0f / 3.0f)), 0, 43},
        {"FSADD: codes from the extended sum", 0x0462, dbl(1), dbl(std::ldexp(1.0, -40)), dbl(1), 0, 9},
        {"FDADD", 0x0466, dbl(1), dbl(std::ldexp(1.0, -60)), dbl(1), 0, 9},
        {"FSSQRT is FINT rounded to single", 0x0441, dbl(0), dbl(16777217.0), dbl(16777216.0), 0, 0},
    };
    for (const Case& c : cases) {
        set_fp(0, c.d);
        set_fp(1, c.s);
        m68ki_cpu.fpsr = 0x00FFFFFF; // quotient and exception bytes are never touched
        int cycles = op0(0xF200, {c.w2});
        // same() compares bit images, so the FMOVE case tells -0.0 from +0.0, which compare equal
        // as doubles.
        EXPECT_TRUE(same(fp(0), c.want))
            << c.what << ": got " << std::hex << fp(0).sign_exponent << ":" << fp(0).significand;
        // The whole register is compared: the top byte must hold exactly the expected codes, and
        // the 24 bits set beforehand must come back unchanged.
        EXPECT_EQ(m68ki_cpu.fpsr, c.want_cc | 0x00FFFFFF) << c.what;
        EXPECT_EQ(cycles, c.cycles) << c.what;
    }
}

// Opmodes 0x7A and 0x62 are the base operations 0x3A and 0x22 with the single-rounding bit 0x40
// added. The codes are settled before that rounding, so they can differ from what the value left
// in FP0 would give.
TEST_F(FpuTest, SingleRoundingStepAfterTestAndCompare) {
    // FTST rounded to single: codes of the source, then FPd rounded.
    set_fp(0, dbl(1.0 + std::ldexp(1.0, -40)));
    // A negative source beside a positive destination keeps the two apart: codes taken from FP0
    // would be 0 instead of N.
    set_fp(1, dbl(-2));
    op0(0xF200, {0x047A});
    EXPECT_EQ(cc(), CC_N);
    EXPECT_TRUE(same(fp(0), dbl(1)));
    // The codes of FSADD come from the unrounded sum: 2^-200 + 2^-200 rounds to zero in single.
    set_fp(0, dbl(std::ldexp(1.0, -200)));
    set_fp(1, dbl(std::ldexp(1.0, -200)));
    // The sum is 2^-199, far below 2^-149, the smallest single, so FP0 becomes zero. Z must still
    // be clear, because the sum itself is not zero.
    op0(0xF200, {0x0462});
    EXPECT_EQ(cc(), 0u);
    EXPECT_TRUE(same(fp(0), X(0, 0)));
}

// The codes describe FP0 minus FP1. Infinities cannot go through a plain subtraction, since inf -
// inf is a NaN: an equal pair must give Z, with N added when both are negative.
TEST_F(FpuTest, CompareSetsCodesWithoutStoring) {
    const floatx80 PINF = X(0x7FFF, 0x8000000000000000ull), MINF = X(0xFFFF, 0x8000000000000000ull);
    struct Case {
        const char* what;
        floatx80 d, s;
        uint32_t want;
    } cases[] = {
        {"+inf vs +inf", PINF, PINF, CC_Z},
        {"1 vs +inf", dbl(1), PINF, CC_N},
        {"-inf vs -inf", MINF, MINF, CC_Z | CC_N},
        {"+inf vs -inf", PINF, MINF, 0},
        {"-inf vs 1", MINF, dbl(1), CC_N},
        {"+inf vs 1", PINF, dbl(1), 0},
        {"2 vs 1", dbl(2), dbl(1), 0},
        {"1 vs 2", dbl(1), dbl(2), CC_N},
        {"1 vs 1", dbl(1), dbl(1), CC_Z},
        {"NaN", X(0xFFFF, 0xC000000000000000ull), dbl(1), CC_NAN | CC_N},
        {"NaN source", dbl(1), X(0x7FFF, 0xC000000000000000ull), CC_NAN},
    };
    for (const Case& c : cases) {
        set_fp(0, c.d);
        set_fp(1, c.s);
        EXPECT_EQ(op0(0xF200, {0x0438}), 7);
        // FPSR is not cleared between cases, so each compare has to replace the old codes. "+inf
        // vs -inf" expects 0 straight after a case that left Z and N set.
        EXPECT_EQ(cc(), c.want) << c.what;
        EXPECT_TRUE(same(fp(0), c.d)) << c.what;
    }
}

// The results must equal the host's std::sin and std::cos to the last bit of a double, with no
// tolerance. FSINCOS takes the sine's register from bits 7-9 of the second word and the cosine's
// from bits 0-2.
TEST_F(FpuTest, SineAndCosine) {
    set_fp(1, dbl(0.5));
    op0(0xF200, {0x040E}); // FSIN FP1,FP0
    EXPECT_EQ(as_double(fp(0)), std::sin(0.5));
    op0(0xF200, {0x0530}); // FSINCOS FP1,FP0:FP2 (d 2, c 0)
    EXPECT_EQ(as_double(fp(2)), std::sin(0.5));
    EXPECT_EQ(as_double(fp(0)), std::cos(0.5));
    // FP1 still holds 0.5, as the instructions so far wrote only FP0 and FP2. Here it is source
    // and both destinations, so the operand must be read before a result is stored, and the cosine
    // must be stored last.
    op0(0xF200, {0x04B1}); // c = d = 1: FP1 ends with the cosine
    EXPECT_EQ(as_double(fp(1)), std::cos(0.5));
    set_fp(1, dbl(0.5));
    // The 99 would remain visible in FP3 if the sine were not written there.
    set_fp(3, dbl(99));
    op0(0xF200, {0x05F4}); // opmode 0x74: base 0x30, c 0, d 3, rounded to double
    EXPECT_EQ(as_double(fp(3)), std::sin(0.5));
    EXPECT_EQ(as_double(fp(0)), std::cos(0.5));
}

TEST_F(FpuTest, ConstantRom) {
    floatx80 ten_4096 = dbl(1e256);
    // Four squarings take the exponent from 256 to 256 * 16 = 4096, beyond the range of a double,
    // so the work is done in extended precision. The later comparison is bitwise and therefore
    // includes the rounding of each step.
    for (int i = 0; i < 4; i++) ten_4096 = floatx80_mul(ten_4096, ten_4096);
    struct Case {
        int offset;
        floatx80 want;
        uint32_t want_cc;
    } cases[] = {
        {0x00, X(0x4000, 0xC90FDAA22168C235ull), 0},
        {0x0B, X(0x3FFD, 0x9A209A84FBCFF798ull), 0},
        {0x0C, X(0x4000, 0xADF85458A2BB4A9Bull), 0},
        {0x30, X(0x3FFE, 0xB17217F7D1CF79ACull), 0},
        {0x31, X(0x4000, 0x935D8DDDAAA8AC17ull), 0},
        {0x32, dbl(1), 0},
        {0x35, dbl(10000), 0},
        {0x36, dbl(1e8), 0},
        {0x3B, dbl(1e256), 0},
        {0x0F, X(0, 0), CC_Z},
        {0x3F, ten_4096, 0},
        {0x7F, X(0, 0), CC_Z},
    };
    for (const Case& c : cases) {
        m68ki_cpu.fpsr = 0;
        // The destination field holds 2, so offset 0x0B gives the word 0x5D0B and the constant
        // lands in FP2.
        EXPECT_EQ(op0(0xF200, {uint16_t(0x5C00 | (2 << 7) | c.offset)}), 4);
        EXPECT_TRUE(same(fp(2), c.want))
            << std::hex << c.offset << ": " << fp(2).sign_exponent << ":" << fp(2).significand;
        EXPECT_EQ(cc(), c.want_cc) << std::hex << c.offset;
    }
}

// Writing FPCR must also copy its bits 4-5 into softfloat's global float_rounding_mode: 0x20 >> 4
// = 2. The global outlives the test, which is why the fixture's TearDown puts round-to-nearest
// back.
TEST_F(FpuTest, ControlRegistersAndRoundingMode) {
    // FMOVE.L #0x20,FPCR: rounding mode field 2 (toward minus infinity).
    op0(0xF23C, {0x9000, 0x0000, 0x0020});
    EXPECT_EQ(m68ki_cpu.fpcr, 0x20u);
    EXPECT_EQ(float_rounding_mode, 2);
    set_fp(1, dbl(2.5));
    op0(0xF200, {0x0401}); // FINT: -inf rounding
    EXPECT_EQ(as_double(fp(0)), 2.0);
    // The negative operand identifies the mode: -2.5 becomes -3 only when rounding toward minus
    // infinity, while nearest-even and truncation both give -2.
    set_fp(1, dbl(-2.5));
    op0(0xF200, {0x0401});
    EXPECT_EQ(as_double(fp(0)), -3.0);
    // Into a data register every selected register arrives in turn; the last stays.
    m68ki_cpu.fpsr = 0x11;
    m68ki_cpu.fpiar = 0x22;
    // 0xBC00 selects all three registers, so D0 receives FPCR (0x20), then FPSR (0x11), then FPIAR
    // (0x22).
    EXPECT_EQ(op0(0xF200, {0xBC00}), 10);
    EXPECT_EQ(m68ki_cpu.regs[0], 0x22u);
}

TEST_F(FpuTest, ControlRegisterSaveAndRestoreKeepTheirPlaces) {
    m68ki_cpu.fpcr = 0x00000010;
    m68ki_cpu.fpsr = 0x08000000;
    m68ki_cpu.fpiar = 0x00001234;
    m68ki_cpu.regs[15] = 0x3000;
    op0(0xF227, {0xBC00}); // FMOVEM FPCR/FPSR/FPIAR,-(A7)
    EXPECT_EQ(m68ki_cpu.regs[15], 0x3000u - 12);
    // The chip's image: FPCR lowest, then FPSR, then FPIAR.
    EXPECT_EQ(flatbus_peek32(0x3000 - 12), 0x10u);
    EXPECT_EQ(flatbus_peek32(0x3000 - 8), 0x08000000u);
    EXPECT_EQ(flatbus_peek32(0x3000 - 4), 0x1234u);
    // The registers are cleared so that the values checked below can only come from memory.
    m68ki_cpu.fpcr = m68ki_cpu.fpsr = m68ki_cpu.fpiar = 0;
    op0(0xF21F, {0x9C00}); // FMOVEM (A7)+,FPCR/FPSR/FPIAR
    EXPECT_EQ(m68ki_cpu.regs[15], 0x3000u);
    EXPECT_EQ(m68ki_cpu.fpcr, 0x10u);
    EXPECT_EQ(m68ki_cpu.fpsr, 0x08000000u);
    EXPECT_EQ(m68ki_cpu.fpiar, 0x1234u);
    // FPCR was set directly at the start, which left the rounding mode alone. Only the load from
    // memory brings in mode 1, from 0x10 >> 4.
    EXPECT_EQ(float_rounding_mode, 1);
    // The same order through (An): one long per register at ascending addresses.
    m68ki_cpu.regs[8] = 0x2000;
    op0(0xF218, {0xB800}); // FMOVEM FPCR/FPSR,(A0)+
    EXPECT_EQ(flatbus_peek32(0x2000), 0x10u);
    EXPECT_EQ(flatbus_peek32(0x2004), 0x08000000u);
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2008u);
}

TEST_F(FpuTest, MultipleRegisterMoves) {
    // Each register holds its number plus one, so a stored exponent or value shows which register
    // it came from.
    for (int i = 0; i < 8; i++) set_fp(i, int32_to_floatx80(i + 1));
    m68ki_cpu.regs[8] = 0x2000;
    // In the predecrement list bit 0 stands for FP0. FP0 is pushed first, to 0x2000 - 12, and FP1
    // below it, to 0x2000 - 24. The significand begins 4 bytes into each 12-byte slot, after the
    // exponent word and a pad word.
    EXPECT_EQ(op0(0xF220, {0xE003}), 4); // FMOVEM FP0/FP1,-(A0), predecrement list
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2000u - 24);
    EXPECT_EQ(flatbus_peek16(0x2000 - 12), int32_to_floatx80(1).sign_exponent);
    EXPECT_EQ(flatbus_peek32(0x2000 - 8), 0x80000000u);  // FP0 = 1 at the higher address
    EXPECT_EQ(flatbus_peek32(0x2000 - 20), 0x80000000u); // FP1 = 2: same significand
    EXPECT_EQ(flatbus_peek16(0x2000 - 24), int32_to_floatx80(2).sign_exponent);

    m68ki_cpu.regs[8] = 0x2100;
    // Mode 2 numbers the list the other way round, with bit 7 for FP0 and bit 0 for FP7. (A0) does
    // not move the address register, so the second store lands on the same slot.
    op0(0xF210, {0xF080}); // mode 2, list 0x80: FP0 only
    EXPECT_EQ(flatbus_peek16(0x2100), int32_to_floatx80(1).sign_exponent);
    op0(0xF210, {0xF001}); // list 0x01: FP7 only
    EXPECT_EQ(flatbus_peek16(0x2100), int32_to_floatx80(8).sign_exponent);

    // (d16,A0): one displacement, 12 bytes per register, the list walked from bit 0: FP7, FP6.
    m68ki_cpu.regs[8] = 0x2200;
    op0(0xF228, {0xF003, 0x0010});
    EXPECT_EQ(flatbus_peek16(0x2210), int32_to_floatx80(8).sign_exponent);
    EXPECT_EQ(flatbus_peek16(0x221C), int32_to_floatx80(7).sign_exponent);
    EXPECT_EQ(m68ki_cpu.pc, k_prog + 6);
    // Load back with mode 2 from (A0)+.
    set_fp(6, X(0, 0));
    set_fp(7, X(0, 0));
    m68ki_cpu.regs[8] = 0x2210;
    // The list is walked in the same order as in the store, so FP7 comes from 0x2210 and FP6 from
    // 0x221C. A0 advances by 2 * 12 = 0x18.
    op0(0xF218, {0xD003});
    EXPECT_TRUE(same(fp(6), int32_to_floatx80(7)));
    EXPECT_TRUE(same(fp(7), int32_to_floatx80(8)));
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2228u);
}

TEST_F(FpuTest, ConditionalBranchAndSet) {
    struct Case {
        uint32_t codes;
        int cond;
        bool want;
    } cases[] = {
        {0, 0x01, false},          {CC_Z, 0x01, true},           {0, 0x02, true},      {CC_NAN, 0x02, false},
        {CC_N, 0x04, true},        {CC_N | CC_NAN, 0x04, false}, {CC_NAN, 0x0A, true}, {CC_N, 0x0A, false},
        {CC_NAN, 0x07, false},     {CC_NAN, 0x08, true},         {CC_Z, 0x0E, false},  {CC_I, 0x0F, true},
        {CC_N | CC_Z, 0x05, true}, {CC_NAN, 0x1D, true},         {0, 0x10, false},     {CC_NAN, 0x0B, true},
    };
    for (const Case& c : cases) {
        m68ki_cpu.fpsr = c.codes;
        // The upper 24 bits carry a pattern because FScc on a data register may change only the
        // low byte, to 0xFF or 0x00.
        m68ki_cpu.regs[0] = 0x12345600;
        EXPECT_EQ(op0(0xF240, {uint16_t(c.cond)}), 7); // FScc D0
        EXPECT_EQ(m68ki_cpu.regs[0], 0x12345600u | (c.want ? 0xFF : 0))
            << std::hex << c.codes << " " << c.cond;
        op0(uint16_t(0xF280 | c.cond), {0x0100}); // FBcc.W
        // The displacement counts from the word after the opcode, k_prog + 2. A branch not taken
        // just steps over the displacement word, to k_prog + 4.
        EXPECT_EQ(m68ki_cpu.pc, c.want ? k_prog + 2 + 0x100 : k_prog + 4)
            << std::hex << c.codes << " " << c.cond;
    }
    m68ki_cpu.fpsr = 0;
    // Condition 0x0F holds with no codes set. The displacement 0x8000 is sign-extended, so the
    // target is 0x8000 below the base and wraps in 32 bits.
    op0(0xF28F, {0x8000});
    EXPECT_EQ(m68ki_cpu.pc, k_prog + 2 - 0x8000);
    op0(0xF2CF, {0x0001, 0x0000}); // FBcc.L
    EXPECT_EQ(m68ki_cpu.pc, k_prog + 2 + 0x10000);
    m68ki_cpu.regs[9] = 0x2000;
    // The condition word comes first and the displacement of (4,A1) after it, so the condition has
    // to be fetched before the address is worked out.
    op0(0xF269, {0x000F, 0x0004}); // FScc (4,A1)
    EXPECT_EQ(flatbus_peek8(0x2004), 0xFF);
}

// fpu_just_reset picks the frame that FSAVE writes: 28 bytes when it is 0, as in the fixture's
// zeroed state, or a single zero long when it is 1. FRESTORE of a null frame sets the flag and
// resets the registers.
TEST_F(FpuTest, StateFramesFollowTheResetFlag) {
    m68ki_cpu.regs[15] = 0x3000;
    EXPECT_EQ(op1(0xF327), 0); // FSAVE -(A7): idle frame
    EXPECT_EQ(m68ki_cpu.regs[15], 0x3000u - 28);
    EXPECT_EQ(flatbus_peek32(0x3000 - 28), 0x1F180000u);
    EXPECT_EQ(flatbus_peek32(0x3000 - 4), 0x70000000u);

    m68ki_cpu.regs[8] = 0x2000;
    flatbus_poke32(0x2000, 0);
    m68ki_cpu.fpcr = 0x30;
    op1(0xF358); // FRESTORE (A0)+ of a null frame
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2004u);
    EXPECT_EQ(m68ki_cpu.fpu_just_reset, 1);
    EXPECT_EQ(m68ki_cpu.fpcr, 0u);
    for (int i = 0; i < 8; i++) EXPECT_TRUE(same(fp(i), X(0x7FFF, ~0ull)));
    m68ki_cpu.regs[15] = 0x3000;
    op1(0xF327);
    EXPECT_EQ(m68ki_cpu.regs[15], 0x3000u - 4);
    EXPECT_EQ(flatbus_peek32(0x3000 - 4), 0u);
    op0(0xF200, {0x0000}); // any decoder instruction clears the flag
    EXPECT_EQ(m68ki_cpu.fpu_just_reset, 0);
    m68ki_cpu.regs[8] = 0x2100;
    op1(0xF318); // FSAVE (A0)+
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2100u + 28);
    EXPECT_EQ(flatbus_peek32(0x2100), 0x1F180000u);
    EXPECT_EQ(flatbus_peek32(0x2100 + 24), 0x70000000u);

    struct Step {
        uint32_t format;
        uint32_t advance;
    } steps[] = {{0x1F180000, 28}, {0x41380000, 60}, {0x41200000, 4}, {0x41B40000, 184}};
    // The second byte of the format long sets the step: 0x18 is 24 bytes plus the long itself,
    // 0x38 is 56 + 4 and 0xB4 is 180 + 4. The format with 0x20 moves A0 past its own long only.
    for (const Step& s : steps) {
        m68ki_cpu.regs[8] = 0x2000;
        flatbus_poke32(0x2000, s.format);
        m68ki_cpu.fpu_just_reset = 1;
        op1(0xF358);
        EXPECT_EQ(m68ki_cpu.regs[8], 0x2000u + s.advance) << std::hex << s.format;
        EXPECT_EQ(m68ki_cpu.fpu_just_reset, 0);
    }
    m68ki_cpu.regs[8] = 0x2000;
    op1(0xF350); // FRESTORE (A0)
    EXPECT_EQ(m68ki_cpu.regs[8], 0x2000u);
}

using FpuDeath = FpuTest;

// EXPECT_EXIT runs its statement in a child process, so the exit does not end the test program and
// register changes made there do not reach the next check.
TEST_F(FpuDeath, UnimplementedShapesEndTheProgram) {
    EXPECT_EXIT(op0(0xF200, {0x043B}), ::testing::ExitedWithCode(1),
                "fpgen_rm_reg: unimplemented opmode 3B at 00001000");
    // The message names the base opmode: without the rounding bits 0x40 and 0x04, 0x7F becomes
    // 0x3B.
    EXPECT_EXIT(op0(0xF200, {0x047F}), ::testing::ExitedWithCode(1),
                "fpgen_rm_reg: unimplemented opmode 3B at 00001000");
    EXPECT_EXIT(op0(0xF200, {0x2000}), ::testing::ExitedWithCode(1),
                "M68kFPU: unimplemented subop 1 at 00001000");
    EXPECT_EXIT(op0(0xF210, {0xE800}), ::testing::ExitedWithCode(1),
                "040fpu0: FMOVEM: mode 1 unimplemented at 00001000");
    // The condition is evaluated before the addressing mode is looked at: this opcode also has the
    // unsupported mode 2, yet the message is about the condition.
    EXPECT_EXIT(op0(0xF250, {0x0021}), ::testing::ExitedWithCode(1),
                "M68kFPU: test_condition: unhandled condition 21");
    EXPECT_EXIT(op0(0xF250, {0x0001}), ::testing::ExitedWithCode(1),
                "040fpu0: fscc: mode 2 not implemented at 00001000");
    EXPECT_EXIT(op1(0xF310), ::testing::ExitedWithCode(1), "M68kFPU: FSAVE unhandled mode 2 reg 0 at 1002");
    EXPECT_EXIT(op1(0xF360), ::testing::ExitedWithCode(1),
                "M68kFPU: FRESTORE unhandled mode 4 reg 0 at 1002");
    EXPECT_EXIT(op1(0xF380), ::testing::ExitedWithCode(1), "m68040_fpu_op1: unimplemented op 2 at 00001000");
}
