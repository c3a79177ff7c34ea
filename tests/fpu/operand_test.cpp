// FPU operand access and packed-decimal images, through the instruction decoder on the flat
// test bus: addressing modes, access order and sizes, condition codes, fatal messages.
#include "fpu/fpu_fixture.h"

using namespace fpu_test;

// The operand takes 12 bytes: a sign and exponent word, a pad word and a 64-bit significand. The
// pad holds 0xABCD and the lowest significand bit is set, so a value assembled from the wrong
// offsets would not match.
TEST_F(FpuTest, ExtendedSourceThroughPostincrementSkipsThePadWord) {
    m68ki_cpu.regs[8] = 0x2000;
    flatbus_poke16(0x2000, 0x3FFF);
    flatbus_poke16(0x2002, 0xABCD);
    flatbus_poke32(0x2004, 0xC0000000);
    flatbus_poke32(0x2008, 0x00000001);
    flatbus_log_enable(true);
    flatbus_log_clear();
    op0(0xF218, {0x4800}); // FMOVE.X (A0)+,FP0
    flatbus_log_enable(false);
    EXPECT_EQ(m68ki_cpu.regs[8], 0x200Cu);
    EXPECT_TRUE(same(fp(0), X(0x3FFF, 0xC000000000000001ull)));
    std::vector<std::pair<uint32_t, int>> data;
    // The log also holds the instruction fetches around 0x1000, so only accesses within the
    // operand's area are kept.
    for (const flatbus_access_t& a : flatbus_log())
        if (a.address >= 0x2000 && a.address < 0x2010) data.push_back({a.address, a.size});
    // Order and size both count: one word read and two long reads, with none at 0x2002. Reading
    // the first four bytes as one long would give the same number but fail here.
    std::vector<std::pair<uint32_t, int>> want = {{0x2000, 16}, {0x2004, 32}, {0x2008, 32}};
    EXPECT_EQ(data, want);
}

TEST_F(FpuTest, ByteMovesKeepTheRestOfTheDataRegister) {
    set_fp(0, int32_to_floatx80(-128));
    m68ki_cpu.regs[3] = 0x12345678;
    // -128 is stored as 0x80, which replaces only the low byte of 0x12345678.
    op0(0xF203, {0x7800}); // FMOVE.B FP0,D3
    EXPECT_EQ(m68ki_cpu.regs[3], 0x12345680u);
    // The byte must be sign-extended on the way back: 0x80 has to become -128, not 128, and so
    // sets N.
    op0(0xF203, {0x5880}); // FMOVE.B D3,FP1
    EXPECT_TRUE(same(fp(1), int32_to_floatx80(-128)));
    EXPECT_EQ(cc(), CC_N);
}

// Each case loads FP0 through one addressing mode and checks the value, A7 and the final PC. The
// operands are planted once before the loop, at addresses that the instruction words do not
// overwrite: the longest instruction ends at 0x1007.
TEST_F(FpuTest, AddressingModeTable) {
    struct Case {
        const char* what;
        uint16_t op, w2;
        std::vector<uint16_t> ext;
        uint32_t a7, a0;
        int32_t want;
        uint32_t want_a7;
    };
    flatbus_poke32(0xFF8000, 7);      // (xxx).W 0x8000 = 0xFFFF8000, wrapped by the bus
    flatbus_poke8(0x3000, 0xFE);      // byte at (A7)
    flatbus_poke16(0x2010, 0x1234);   // word at (d16,A0)
    // The base of (d16,PC) is the address of the displacement word itself, 0x1004, so a
    // displacement of 4 reaches 0x1008.
    flatbus_poke32(0x1008, 0x55);     // long at (d16,PC)
    // The extension word 0x1C04 means D1 as a long, scale 4, displacement 4. With D1 = 8 the
    // address is 0x2000 + 8 * 4 + 4 = 0x2024.
    flatbus_poke32(0x2000 + 0x24, 9); // (d8,A0,D1.L*4)
    m68ki_cpu.regs[1] = 8;
    const Case cases[] = {
        {"(xxx).W", 0xF238, 0x4000, {0x8000}, 0x3000, 0x2000, 7, 0x3000},
        {"(A7)+ byte steps 1", 0xF21F, 0x5800, {}, 0x3000, 0x2000, -2, 0x3001},
        {"#byte 0x00FF", 0xF23C, 0x5800, {0x00FF}, 0x3000, 0x2000, -1, 0x3000},
        {"#word", 0xF23C, 0x5000, {0x8001}, 0x3000, 0x2000, -32767, 0x3000},
        {"#long", 0xF23C, 0x4000, {0xFFFF, 0xFFF0}, 0x3000, 0x2000, -16, 0x3000},
        {"(d16,A0) word", 0xF228, 0x5000, {0x0010}, 0x3000, 0x2000, 0x1234, 0x3000},
        {"(d16,PC) long", 0xF23A, 0x4000, {0x0004}, 0x3000, 0x2000, 0x55, 0x3000},
        {"(d8,A0,D1.L*4) long", 0xF230, 0x4000, {0x1C04}, 0x3000, 0x2000, 9, 0x3000},
    };
    for (const Case& c : cases) {
        m68ki_cpu.regs[15] = c.a7;
        m68ki_cpu.regs[8] = c.a0;
        // place() takes an initializer list and the table holds vectors, so it is called here for
        // the opcode alone, which sets ir. The full instruction is then loaded over it and PC is
        // set again.
        place(c.op, {});
        std::vector<uint16_t> words{c.op, c.w2};
        words.insert(words.end(), c.ext.begin(), c.ext.end());
        flatbus_load_words(k_prog, words.data(), words.size());
        m68ki_cpu.pc = k_prog + 2;
        m68040_fpu_op0();
        EXPECT_EQ(floatx80_to_int32(fp(0)), c.want) << c.what;
        EXPECT_EQ(m68ki_cpu.regs[15], c.want_a7) << c.what;
        // PC must stop right behind the last extension word, which shows that each one was fetched
        // exactly once: 0x1008 for the #long case.
        EXPECT_EQ(m68ki_cpu.pc, k_prog + 4 + 2 * c.ext.size()) << c.what;
    }
}

// Bit 63 of the significand plays no part in the codes. Exponent 0 with only that bit set counts
// as zero, and exponent 0x7FFF is an infinity with or without it. A NaN needs a bit set below it.
TEST_F(FpuTest, ConditionCodesIgnoreTheIntegerBit) {
    // FMOVE.X #imm,FP0 of raw images.
    struct Case {
        uint16_t se;
        uint64_t sig;
        uint32_t want;
    } cases[] = {{0x0000, 0x8000000000000000ull, CC_Z},          {0x8000, 0, CC_Z | CC_N},
                 {0x7FFF, 0x8000000000000000ull, CC_I},          {0x7FFF, 0, CC_I},
                 {0xFFFF, 0xC000000000000000ull, CC_NAN | CC_N}, {0x3FFF, 0x8000000000000000ull, 0}};
    for (const Case& c : cases) {
        // The immediate is six words: sign and exponent, a zero pad word, then the significand
        // from the top down. With the opcode and second word that makes 16 bytes, which the PC
        // check expects.
        op0(0xF23C, {0x4800, c.se, 0, uint16_t(c.sig >> 48), uint16_t(c.sig >> 32), uint16_t(c.sig >> 16),
                     uint16_t(c.sig)});
        EXPECT_EQ(cc(), c.want) << std::hex << c.se << ":" << c.sig;
        EXPECT_EQ(m68ki_cpu.pc, k_prog + 16);
    }
}

TEST_F(FpuTest, StoresInEveryFormat) {
    set_fp(2, dbl(-2.5));
    m68ki_cpu.regs[8] = 0x2000;
    struct Case {
        const char* what;
        uint16_t op, w2;
        uint32_t addr;
        std::vector<uint32_t> want; // longs at addr
    } cases[] = {
        {"long (A0)", 0xF210, 0x6100, 0x2000, {0xFFFFFFFE}}, // nearest: -2.5 -> -2
        {"single (A0)", 0xF210, 0x6500, 0x2000, {0xC0200000}},
        {"double (A0)", 0xF210, 0x7500, 0x2000, {0xC0040000, 0}},
        {"extended (A0)", 0xF210, 0x6900, 0x2000, {0xC0000000, 0xA0000000, 0}},
    };
    for (const Case& c : cases) {
        // The filler shows which bytes a store writes. The extended case expects 0xC0000000 in its
        // first long, so the pad word must be written as zero and not skipped.
        for (uint32_t i = 0; i < 12; i += 4) flatbus_poke32(c.addr + i, 0xDEADBEEF);
        op0(c.op, {c.w2});
        for (size_t i = 0; i < c.want.size(); i++)
            EXPECT_EQ(flatbus_peek32(c.addr + 4 * uint32_t(i)), c.want[i]) << c.what << " long " << i;
    }
    // Word store of 70000 keeps the upper word of D1 and has no clamping.
    set_fp(0, dbl(70000.0));
    m68ki_cpu.regs[1] = 0xABCD0000;
    // 70000 is 0x11170, so the low word of D1 becomes 0x1170 and the higher bit is dropped.
    op0(0xF201, {0x7000});
    EXPECT_EQ(m68ki_cpu.regs[1], 0xABCD1170u);
}

using FpuDeath = FpuTest;

// The reported address is 0x1004, because the opcode and the second word have been fetched by the
// time the operand access rejects the mode.
TEST_F(FpuDeath, UnsupportedModesEndTheProgram) {
    EXPECT_EXIT(op0(0xF209, {0x4000}), ::testing::ExitedWithCode(1),
                "M68kFPU: READ_EA_32: unhandled mode 1, reg 1 at 00001004");
    EXPECT_EXIT(op0(0xF200, {0x5400}), ::testing::ExitedWithCode(1),
                "M68kFPU: READ_EA_64: unhandled mode 0, reg 0 at 00001004");
    EXPECT_EXIT(op0(0xF208, {0x6800}), ::testing::ExitedWithCode(1),
                "M68kFPU: WRITE_EA_FPE: unhandled mode 1, reg 0, at 00001004");
    EXPECT_EXIT(op0(0xF209, {0x7800}), ::testing::ExitedWithCode(1),
                "M68kFPU: WRITE_EA_8: unhandled mode 1, reg 1, data 00000000 at 00001004");
    EXPECT_EXIT(op0(0xF23C, {0x4C00}), ::testing::ExitedWithCode(1),
                "M68kFPU: READ_EA_PACK: unhandled mode 7, reg 4, at 00001004");
}

// ---- packed decimal ------------------------------------------------------------------------

namespace {
// A packed-decimal operand as three longs. l0 has the number's sign in bit 31, the exponent's sign
// in bit 30, three exponent digits below them and the integer digit in its lowest nibble. l1 and
// l2 hold eight fraction digits each. 0xC0120003 is thus -3e-12.
struct Image {
    uint32_t l0, l1, l2;
};
} // namespace

class PackedTest : public FpuTest {
  protected:
    // Runs the image through the decoder from memory at 0x2000. FP0 and A0 are overwritten, so
    // values kept there do not survive a call.
    floatx80 read_image(Image im) {
        m68ki_cpu.regs[8] = 0x2000;
        flatbus_poke32(0x2000, im.l0);
        flatbus_poke32(0x2004, im.l1);
        flatbus_poke32(0x2008, im.l2);
        op0(0xF210, {0x4C00}); // FMOVE.P (A0),FP0
        return fp(0);
    }
    // The k-factor is a signed 7-bit field in the second word, hence the mask: k = -1 becomes 0x7F
    // and the word 0x6CFF. FP1 and A0 are overwritten, and the image lands in the memory that
    // read_image() uses.
    Image write_value(floatx80 v, int k) {
        set_fp(1, v);
        m68ki_cpu.regs[8] = 0x2000;
        op0(0xF210, {uint16_t(0x6C80 | (k & 0x7F))}); // FMOVE.P FP1,(A0){#k}
        return Image{flatbus_peek32(0x2000), flatbus_peek32(0x2004), flatbus_peek32(0x2008)};
    }
};

TEST_F(PackedTest, ReadsThroughDecimalText) {
    EXPECT_EQ(as_double(read_image({0x00000001, 0x50000000, 0})), 1.5);
    EXPECT_EQ(as_double(read_image({0xC0120003, 0, 0})), -3.0e-12);
    EXPECT_EQ(as_double(read_image({0x00020001, 0x23456000, 0})), 123.456);
    // A fraction nibble above 9 ends the number there: the exponent is not read.
    EXPECT_EQ(as_double(read_image({0x00020001, 0x2A000000, 0})), 1.2);
}

// A positive k counts significant digits, including the integer digit: k 3 turns 123.456 into
// 1.23e2. Zero or negative k gives -k decimals, so k -1 yields 123.5, stored as 1.235e2. Halves go
// away from zero here: 2.5 becomes 3, and 0.25 becomes 0.3.
TEST_F(PackedTest, WritesDigitsExponentAndKFactorMasks) {
    struct Case {
        const char* what;
        double v;
        int k;
        Image want;
    } cases[] = {
        {"1.5, k 17", 1.5, 17, {0x00000001, 0x50000000, 0}},
        {"123.456, k 3", 123.456, 3, {0x00020001, 0x23000000, 0}},
        {"-0.5", -0.5, 17, {0xC0010005, 0, 0}},
        {"k 1 keeps the integer digit", 123.456, 1, {0x00020001, 0, 0}},
        {"k 12 reaches L2", 1.2345678901234567, 12, {0x00000001, 0x23456789, 0x01200000}},
        {"k 18 keeps all", 1.2345678901234567, 18, {0x00000001, 0x23456789, 0x01234567}},
        {"k -1 rounds to one decimal", 123.456, -1, {0x00020001, 0x23500000, 0}},
        {"k field 0x7F is -1", 0.25, -1, {0x40010003, 0, 0}},
        {"k 0 rounds to units", 2.5, 0, {0x00000003, 0, 0}},
        {"three exponent digits", 1e-300, 17, {0x43000001, 0, 0}},
    };
    for (const Case& c : cases) {
        Image got = write_value(dbl(c.v), c.k);
        // All three longs must match, including the zeros. Memory is not cleared between cases, so
        // digits left by an earlier, longer image would show up.
        EXPECT_TRUE(got.l0 == c.want.l0 && got.l1 == c.want.l1 && got.l2 == c.want.l2)
            << c.what << ": got " << std::hex << got.l0 << " " << got.l1 << " " << got.l2;
    }
}

// When rounding carries out of the top digit, the number must be normalized again: 9.96 becomes
// 10.0 and is stored as digit 1 with exponent 1, and 999.5 becomes 1000, digit 1 with exponent 3.
TEST_F(PackedTest, RoundingCarriesLikeDecimalArithmetic) {
    struct Case {
        const char* what;
        double v;
        int k;
        Image want;
    } cases[] = {
        {"1.96 to one decimal", 1.96, -1, {0x00000002, 0, 0}},
        {"9.96 to one decimal carries into the exponent", 9.96, -1, {0x00010001, 0, 0}},
        {"0.96 to one decimal", 0.96, -1, {0x00000001, 0, 0}},
        {"999.5 to units", 999.5, 0, {0x00030001, 0, 0}},
    };
    for (const Case& c : cases) {
        Image got = write_value(dbl(c.v), c.k);
        EXPECT_TRUE(got.l0 == c.want.l0 && got.l1 == c.want.l1 && got.l2 == c.want.l2)
            << c.what << ": got " << std::hex << got.l0 << " " << got.l1 << " " << got.l2;
        EXPECT_EQ(as_double(read_image(got)), as_double(read_image(c.want))) << c.what;
    }
}

TEST_F(PackedTest, InfinitiesNaNsAndUnreadableImages) {
    Image inf = write_value(X(0xFFFF, 0x8000000000000000ull), 17);
    // An infinity has all exponent bits of l0 set and a zero fraction, with the sign in the top
    // bit. A NaN has the same l0 pattern, so only a nonzero fraction in l1 or l2 tells them apart
    // on reading.
    EXPECT_TRUE(inf.l0 == 0xFFFF0000 && inf.l1 == 0 && inf.l2 == 0) << std::hex << inf.l0;
    EXPECT_TRUE(same(read_image(inf), X(0xFFFF, 0x8000000000000000ull)));
    Image nan = write_value(X(0x7FFF, 0xC000000000001234ull), 17);
    EXPECT_EQ(nan.l0, 0x7FFF0000u);
    EXPECT_TRUE(floatx80_is_nan(read_image(nan)));
    // Integer digit above 9: no number can be parsed; the operand is a NaN, never stale data.
    set_fp(0, dbl(42.0));
    EXPECT_TRUE(floatx80_is_nan(read_image({0x0000000A, 0, 0})));
    // Overflow to a double infinity is stored as an infinity, not as text.
    Image big = write_value(X(0x7FFE, 0x8000000000000000ull), 17);
    EXPECT_EQ(big.l0, 0x7FFF0000u);
}

TEST_F(FpuTest, DisplacedAndSteppedTwelveByteOperands) {
    // FMOVE.X FP1,(16,A2) then FMOVE.X (16,A2),FP0: the decoder fetches the displacement.
    set_fp(1, X(0xC003, 0x9000000000000001ull));
    m68ki_cpu.regs[10] = 0x2000;
    op0(0xF22A, {0x6880, 0x0010});
    EXPECT_EQ(flatbus_peek16(0x2010), 0xC003);
    EXPECT_EQ(flatbus_peek16(0x2012), 0);
    EXPECT_EQ(flatbus_peek32(0x2014), 0x90000000u);
    EXPECT_EQ(flatbus_peek32(0x2018), 1u);
    EXPECT_EQ(m68ki_cpu.pc, k_prog + 6);
    op0(0xF22A, {0x4800, 0x0010});
    EXPECT_TRUE(same(fp(0), fp(1)));
    // Packed through -(A3) and back through (A3)+: 12 bytes each way.
    set_fp(2, dbl(-42.5));
    m68ki_cpu.regs[11] = 0x3000;
    op0(0xF223, {0x6D11}); // FMOVE.P FP2,-(A3){#17}
    EXPECT_EQ(m68ki_cpu.regs[11], 0x3000u - 12);
    // The long reads as negative, exponent 1, integer digit 4, the start of -4.25e1.
    EXPECT_EQ(flatbus_peek32(0x3000 - 12), 0x80010004u);
    op0(0xF21B, {0x4D80}); // FMOVE.P (A3)+,FP3
    EXPECT_EQ(m68ki_cpu.regs[11], 0x3000u);
    EXPECT_EQ(as_double(fp(3)), -42.5);
}
