// PMMU: PMOVE of its registers, the notices of the other instructions, and the table walk.
#include "fpu/fpu_fixture.h"

using namespace fpu_test;

namespace {

// PMOVE #imm,TC and PMOVE #imm,CRP / SRP through the decoder.
class MmuTest : public FpuTest {
  protected:
    void load_tc(uint32_t v) { mmu(0xF03C, {0x4000, hi(v), lo(v)}); }
    void load_crp(uint32_t type, uint32_t table) {
        mmu(0xF03C, {0x4C00, hi(type), lo(type), hi(table), lo(table)});
    }
    void load_srp(uint32_t type, uint32_t table) {
        mmu(0xF03C, {0x4800, hi(type), lo(type), hi(table), lo(table)});
    }
};

} // namespace

TEST_F(MmuTest, TwoLevelWalkWithShortDescriptors) {
    // IS 0, TIA 10, TIB 8, TIC 0: level A by the top 10 bits, level B by the next 8.
    load_crp(0x2, 0x10000);
    load_tc(0x80C0A800);
    EXPECT_EQ(m68ki_cpu.pmmu_enabled, 1);
    const uint32_t a = 0x00345678, b_index = (a >> 14) & 0xFF; // level A index 0
    flatbus_poke32(0x10000, 0x20002);                  // level A: table of short descriptors at 0x20000
    flatbus_poke32(0x20000 + 4 * b_index, 0x00500001); // level B: page at 0x500000
    EXPECT_EQ(pmmu_translate_addr(a), 0x00500000u + (a & 0x3FFF));
    // Long descriptors at the root: type in the first long, address in the second. (Loaded
    // directly: with translation on, the decoder's own fetches would be translated too.)
    m68ki_cpu.crp[0] = 0x3;
    m68ki_cpu.crp[1] = 0x11000;
    flatbus_poke32(0x11000, 0x2);
    flatbus_poke32(0x11004, 0x21000);
    flatbus_poke32(0x21000 + 4 * b_index, 0x00600001);
    EXPECT_EQ(pmmu_translate_addr(a), 0x00600000u + (a & 0x3FFF));
}

TEST_F(MmuTest, SupervisorRootPointer) {
    load_crp(0x2, 0x10000);
    load_srp(0x2, 0x18000);
    load_tc(0x8200A000); // SRE, TIA 10
    flatbus_poke32(0x10000, 0x00100001);
    flatbus_poke32(0x18000, 0x00200001);
    m68ki_cpu.flag_s = 4;
    EXPECT_EQ(pmmu_translate_addr(0x1234), 0x00201234u);
    m68ki_cpu.flag_s = 0;
    EXPECT_EQ(pmmu_translate_addr(0x1234), 0x00101234u);
}

TEST_F(MmuTest, PageDescriptorAddsTheOffset) {
    load_crp(0x2, 0x10000);
    load_tc(0x0000A000); // TIA 10, translation left off
    EXPECT_EQ(m68ki_cpu.pmmu_enabled, 0);
    flatbus_poke32(0x10000, 0x00400001);
    EXPECT_EQ(pmmu_translate_addr(0x00345678), 0x00745678u);
    flatbus_poke32(0x10000, 0x00123401);
    EXPECT_EQ(pmmu_translate_addr(0x00345678), 0x00468A78u);
}

TEST_F(MmuTest, WideIndexFieldsStayDefined) {
    // IS 15 + TIA 15 + TIB 15 leaves no bits for table B's index and the offset.
    load_crp(0x2, 0x10000);
    load_tc(0x000FFF00);
    const uint32_t a = 0x0000D159;
    flatbus_poke32(0x10000 + 4 * ((a << 15) >> 17), 0x00030002); // level A -> table at 0x30000
    flatbus_poke32(0x30000 + 4 * ((a << 30) >> 17), 0x00700001); // level B page, no offset bits left
    EXPECT_EQ(pmmu_translate_addr(a), 0x00700000u);
}

TEST_F(MmuTest, RegisterMovesRoundTrip) {
    load_tc(0x00C0A800);
    m68ki_cpu.regs[8] = 0x2000;
    mmu(0xF010, {0x4200}); // PMOVE TC,(A0)
    EXPECT_EQ(flatbus_peek32(0x2000), 0x00C0A800u);
    load_crp(0x7FFF0002, 0x12345670);
    mmu(0xF010, {0x4E00}); // PMOVE CRP,(A0)
    EXPECT_EQ(flatbus_peek32(0x2000), 0x7FFF0002u);
    EXPECT_EQ(flatbus_peek32(0x2004), 0x12345670u);
    m68ki_cpu.mmusr = 0xBEEF;
    m68ki_cpu.regs[0] = 0xFFFFFFFF;
    mmu(0xF000, {0x6200}); // PMOVE MMUSR,D0
    EXPECT_EQ(m68ki_cpu.regs[0], 0x0000BEEFu);
    mmu(0xF03C, {0x6000, 0x1234, 0x5678}); // PMOVE #imm,MMUSR
    EXPECT_EQ(m68ki_cpu.mmusr, 0x5678);
}

TEST_F(MmuTest, OtherInstructionsPrintANotice) {
    struct Case {
        uint16_t op;
        std::vector<uint16_t> ext;
        const char* want;
    } cases[] = {
        {0xF080, {}, "680x0: unhandled PBcc\n"},
        {0xF000, {0x2400}, "680x0: unhandled PFLUSH PC=1004\n"},
        {0xF000, {0x2000}, "680x0: unhandled PLOAD\n"},
        {0xF000, {0xA000}, "680x0: unhandled PFLUSHR\n"},
        {0xF000, {0x2800}, "680x0: unhandled PFLUSH PC=1004\n"}, // the PFLUSH test comes first
        {0xF000, {0x2C03}, "680x0: unhandled PFLUSH PC=1004\n"},
        {0xF000, {0x8000}, "680x0: unhandled PTEST\n"},
        {0xF000, {0x4400}, "680x0: PMOVE to unknown MMU register 1, PC 1004\n"},
        {0xF000, {0x4600}, "680x0: PMOVE from unknown MMU register 1, PC 1004\n"},
        {0xF000, {0xE123}, "680x0: unknown PMOVE mode 7 (modes e123) (PC 1004)\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> words{c.op};
        words.insert(words.end(), c.ext.begin(), c.ext.end());
        flatbus_load_words(k_prog, words.data(), words.size());
        m68ki_cpu.ir = c.op;
        m68ki_cpu.pc = k_prog + 2;
        uint32_t tc = m68ki_cpu.tc;
        ::testing::internal::CaptureStderr();
        m68881_mmu_ops();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.want);
        EXPECT_EQ(m68ki_cpu.pc, k_prog + 2 + 2 * c.ext.size());
        EXPECT_EQ(m68ki_cpu.tc, tc);
    }
}

using MmuDeath = MmuTest;

TEST_F(MmuDeath, UnusableDescriptorsEndTheProgram) {
    load_tc(0x0000A000);
    load_crp(0x1, 0x10000);
    EXPECT_EXIT(pmmu_translate_addr(0x1234), ::testing::ExitedWithCode(1), "680x0 PMMU: Unhandled root mode");
    load_crp(0x2, 0x10000);
    flatbus_poke32(0x10000, 0);
    EXPECT_EXIT(pmmu_translate_addr(0x1234), ::testing::ExitedWithCode(1),
                "680x0 PMMU: Unhandled Table A mode 0 \\(addr_in 00001234\\)");
}
