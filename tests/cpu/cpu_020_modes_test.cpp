// 68EC020 forms the 68000 vectors cannot reach: scaled and full-format index words, memory
// indirection, 32-bit displacements, EXTB, LINK.L, the 68020-only TST and CMPI forms and the
// 68EC020 cycle column. Programs are hand-encoded; each line gives the assembler source.
#include "cpu/m68kcpu.h"
#include "cpu_fixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace cpu_test;

namespace {

struct mode_case_t {
    const char* name;
    unsigned type;
    std::vector<uint16_t> code;
    std::vector<std::pair<int, uint32_t>> regs_in;
    std::vector<std::pair<uint32_t, uint32_t>> mem32_in; // address, long
    std::vector<std::pair<int, uint32_t>> regs_out;
    std::vector<std::pair<uint32_t, uint32_t>> mem32_out; // a long with a zero low word checks a word
    int cycles;                                           // -1: not checked
    uint32_t ccr = 0; // expected N Z V C (bits 3-0), checked when ccr_mask is set
    uint32_t ccr_mask = 0;
};

constexpr unsigned k_020 = M68K_CPU_TYPE_68EC020;
constexpr unsigned k_000 = M68K_CPU_TYPE_68000;
constexpr uint32_t k_illegal_pc = k_handlers + 4 * 4;

const mode_case_t k_cases[] = {
    // lea (8,a0,d1.w*4),a2: the low word of D1 is -1, scaled by 4
    {"scaled brief index",
     k_020,
     {0x45F0, 0x1408},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x0001FFFF}},
     {},
     {{M68K_REG_A2, 0x3004}},
     {},
     9},
    {"68000 ignores the scale",
     k_000,
     {0x45F0, 0x1408},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x0001FFFF}},
     {},
     {{M68K_REG_A2, 0x3007}},
     {},
     12},
    {"68LC040 adds the brief index unscaled",
     M68K_CPU_TYPE_68LC040,
     {0x45F0, 0x1408},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x0001FFFF}},
     {},
     {{M68K_REG_A2, 0x3007}},
     {},
     -1},
    {"SCC68070 adds the brief index unscaled",
     M68K_CPU_TYPE_SCC68070,
     {0x45F0, 0x1408},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x0001FFFF}},
     {},
     {{M68K_REG_A2, 0x3007}},
     {},
     -1},
    // lea (-2.w,za0,zd0.w),a1: base and index suppressed, word displacement, 2 extra cycles
    {"suppressed base and index",
     k_020,
     {0x43F0, 0x01E0, 0xFFFE},
     {{M68K_REG_A0, 0x3000}},
     {},
     {{M68K_REG_A1, 0xFFFFFFFE}, {M68K_REG_PC, k_prog + 6}},
     {},
     11},
    // lea (0x12345678.l,a0),a1
    {"long base displacement",
     k_020,
     {0x43F0, 0x0170, 0x1234, 0x5678},
     {{M68K_REG_A0, 0x100}},
     {},
     {{M68K_REG_A1, 0x12345778}},
     {},
     15},
    // move.l ([4.w,a0],d1.l*2,8.w),d0
    {"memory indirect post-indexed",
     k_020,
     {0x2030, 0x1B26, 0x0004, 0x0008},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x10}},
     {{0x3004, 0x5000}, {0x5028, 0xCAFEF00D}},
     {{M68K_REG_D0, 0xCAFEF00D}, {M68K_REG_PC, k_prog + 8}},
     {},
     18},
    // move.l ([4.w,a0],d1.l*2,0x10000.l),d0: a long outer displacement, read after bd
    {"memory indirect post-indexed, long outer displacement",
     k_020,
     {0x2030, 0x1B27, 0x0004, 0x0001, 0x0000},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x10}},
     {{0x3004, 0x5000}, {0x15020, 0xCAFEF00D}},
     {{M68K_REG_D0, 0xCAFEF00D}, {M68K_REG_PC, k_prog + 10}},
     {},
     18},
    // lea (0x100.w,a0,d1.w*4),a1 in the full format: the low word of D1 is -2
    {"full format, negative word index",
     k_020,
     {0x43F0, 0x1520, 0x0100},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x0001FFFE}},
     {},
     {{M68K_REG_A1, 0x30F8}, {M68K_REG_PC, k_prog + 6}},
     {},
     11},
    // move.l ([4.w,a0,d1.w],8.w),d0: a negative word index before the indirection
    {"memory indirect pre-indexed, negative word index",
     k_020,
     {0x2030, 0x1122, 0x0004, 0x0008},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x7777FFFC}},
     {{0x3000, 0x6000}, {0x6008, 0x87654321}},
     {{M68K_REG_D0, 0x87654321}},
     {},
     18},
    // move.l ([4.w,a0,d1.l*2],8.w),d0
    {"memory indirect pre-indexed",
     k_020,
     {0x2030, 0x1B22, 0x0004, 0x0008},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 0x10}},
     {{0x3024, 0x6000}, {0x6008, 0x12345678}},
     {{M68K_REG_D0, 0x12345678}},
     {},
     18},
    // move.l ([a0]),d0
    {"memory indirect, null displacements",
     k_020,
     {0x2030, 0x0151},
     {{M68K_REG_A0, 0x3000}},
     {{0x3000, 0x7000}, {0x7000, 0xA5A5A5A5}},
     {{M68K_REG_D0, 0xA5A5A5A5}},
     {},
     14},
    // move.l (d0.l*4),d1: base suppressed, the program's own first long is read
    {"index only", k_020, {0x2230, 0x0D90}, {{M68K_REG_D0, 0x400}}, {}, {{M68K_REG_D1, 0x22300D90}}, {}, 9},
    // lea (0x100.w,pc,d0.w*8),a1: the base is the address of the extension word
    {"pc-relative full format",
     k_020,
     {0x43FB, 0x0720, 0x0100},
     {{M68K_REG_D0, 0x10}},
     {},
     {{M68K_REG_A1, k_prog + 2 + 0x80 + 0x100}},
     {},
     11},
    // extb.l d0
    {"EXTB.L",
     k_020,
     {0x49C0},
     {{M68K_REG_D0, 0x12345680}},
     {},
     {{M68K_REG_D0, 0xFFFFFF80}},
     {},
     4,
     0x8,
     0xF},
    {"EXTB.L on the 68000",
     k_000,
     {0x49C0},
     {{M68K_REG_D0, 0x12345680}},
     {},
     {{M68K_REG_D0, 0x12345680}, {M68K_REG_PC, k_illegal_pc}},
     {},
     34},
    // link.l a6,#-0x10000
    {"LINK.L",
     k_020,
     {0x480E, 0xFFFF, 0x0000},
     {{M68K_REG_A6, 0x1111}},
     {},
     {{M68K_REG_A6, k_ssp - 4}, {M68K_REG_A7, k_ssp - 4 - 0x10000}},
     {{k_ssp - 4, 0x1111}},
     6},
    {"LINK.L on the 68000 pushes nothing",
     k_000,
     {0x480E, 0xFFFF, 0x0000},
     {{M68K_REG_A6, 0x1111}},
     {},
     {{M68K_REG_A6, 0x1111}, {M68K_REG_A7, k_ssp - 6}, {M68K_REG_PC, k_illegal_pc}},
     {},
     34},
    // unlk a6
    {"UNLK",
     k_020,
     {0x4E5E},
     {{M68K_REG_A6, k_ssp - 4}},
     {{k_ssp - 4, 0x2222}},
     {{M68K_REG_A6, 0x2222}, {M68K_REG_A7, k_ssp}},
     {},
     6},
    // tst.w a0
    {"TST.W An", k_020, {0x4A48}, {{M68K_REG_A0, 0x8000}}, {}, {}, {}, 2, 0x8, 0xF},
    {"TST.W An on the 68000",
     k_000,
     {0x4A48},
     {{M68K_REG_A0, 0x8000}},
     {},
     {{M68K_REG_PC, k_illegal_pc}},
     {},
     34},
    // tst.l #0
    {"TST.L #imm", k_020, {0x4ABC, 0x0000, 0x0000}, {}, {}, {{M68K_REG_PC, k_prog + 6}}, {}, 6, 0x4, 0xF},
    // cmpi.w #0x1234,(0x10,pc): the displacement's own address is the base
    {"CMPI.W d16(PC)",
     k_020,
     {0x0C7A, 0x1234, 0x0010},
     {},
     {{k_prog + 0x14, 0x12340000}},
     {},
     {},
     7,
     0x4,
     0xF},
    {"CMPI.W d16(PC) on the 68000 reads nothing",
     k_000,
     {0x0C7A, 0x1234, 0x0010},
     {},
     {},
     {{M68K_REG_PC, k_illegal_pc}},
     {{k_ssp - 4, k_prog}},
     34},
    // tst.b (2,pc,d0.w)
    {"TST.B d8(PC,Xn)",
     k_020,
     {0x4A3B, 0x0002},
     {{M68K_REG_D0, 0}},
     {{k_prog + 4, 0x80000000}},
     {},
     {},
     9,
     0x8,
     0xF},
    // move.l (8,a0,d1.w),0x12345678: 2 + 7 + 4 cycles; the top byte never reaches the bus
    {"MOVE.L d8(An,Xn),abs.L",
     k_020,
     {0x23F0, 0x1008, 0x1234, 0x5678},
     {{M68K_REG_A0, 0x3000}, {M68K_REG_D1, 4}},
     {{0x300C, 0xDEADBEEF}},
     {},
     {{0x345678, 0xDEADBEEF}},
     13},
    // move.w #0x55aa,0x00123456
    {"MOVE.W #imm,abs.L", k_020, {0x33FC, 0x55AA, 0x0012, 0x3456}, {}, {}, {}, {{0x123456, 0x55AA0000}}, 8},
    // move.l (a0)+,d0 with the top byte set: the register keeps all 32 bits
    {"address mask on (An)+",
     k_020,
     {0x2018},
     {{M68K_REG_A0, 0xAB100000}},
     {{0x100000, 0x01020304}},
     {{M68K_REG_D0, 0x01020304}, {M68K_REG_A0, 0xAB100004}},
     {},
     6},
};

TEST(Cpu020Modes, TableOfCases) {
    for (const mode_case_t& c : k_cases) {
        SCOPED_TRACE(c.name);
        // The 68LC040 keeps the previous type's address mask (none in a fresh record): it is
        // selected after the 68040, whose mask is the full one.
        boot(c.type == M68K_CPU_TYPE_68LC040 ? (unsigned)M68K_CPU_TYPE_68040 : c.type);
        m68k_set_cpu_type(c.type);
        for (size_t i = 0; i < c.code.size(); i++) flatbus_poke16(k_prog + 2 * (uint32_t)i, c.code[i]);
        for (auto& m : c.mem32_in) flatbus_poke32(m.first, m.second);
        for (auto& r : c.regs_in) m68k_set_reg(r.first, r.second);
        int cycles = step();
        for (auto& r : c.regs_out) EXPECT_EQ(reg(r.first), r.second) << "register " << r.first;
        for (auto& m : c.mem32_out) {
            if (m.second & 0xFFFF) {
                EXPECT_EQ(flatbus_peek32(m.first), m.second) << std::hex << "long at " << m.first;
            } else {
                EXPECT_EQ(flatbus_peek16(m.first), m.second >> 16) << std::hex << "word at " << m.first;
            }
        }
        if (c.cycles >= 0) {
            EXPECT_EQ(cycles, c.cycles);
        }
        if (c.ccr_mask) {
            EXPECT_EQ(reg(M68K_REG_SR) & c.ccr_mask, c.ccr);
        }
    }
}

// The 68EC020 has 24 address lines: the mask is checked on the addresses the bus is called with,
// since the flat test bus itself wraps at 24 bits and would hide a missing mask in the data.
// The 68020 drives all 32, which shows the log sees what the interpreter sends.
TEST(CpuAddressMask, TopByteNeverReachesTheBusOfThe68EC020) {
    struct mask_case_t {
        const char* name;
        unsigned type;
        std::vector<uint16_t> code;
        uint32_t pc_high;                       // OR-ed into the start PC
        std::vector<flatbus_access_t> accesses; // every bus call, fetches included
    };
    const uint32_t hi = 0xAB000000;
    const mask_case_t cases[] = {
        // move.l (a0),d0
        {"data read", k_020, {0x2010}, 0, {{k_prog, 0x2010, 16, false}, {0x100000, 0x01020304, 32, false}}},
        {"data read on the 68020",
         M68K_CPU_TYPE_68020,
         {0x2010},
         0,
         {{k_prog, 0x2010, 16, false}, {hi | 0x100000, 0x01020304, 32, false}}},
        // move.w d1,(a0)
        {"data write", k_020, {0x3081}, 0, {{k_prog, 0x3081, 16, false}, {0x100000, 0x5566, 16, true}}},
        // move.w #0x1234,d0 run from PC 0xAB001000: opcode and immediate fetches
        {"instruction fetch",
         k_020,
         {0x303C, 0x1234},
         hi,
         {{k_prog, 0x303C, 16, false}, {k_prog + 2, 0x1234, 16, false}}},
        // move.l (0x0010,pc),d0 run from PC 0xAB001000: the PC-relative data read
        {"PC-relative read",
         k_020,
         {0x203A, 0x000E},
         hi,
         {{k_prog, 0x203A, 16, false}, {k_prog + 2, 0x000E, 16, false}, {k_prog + 0x10, 0, 32, false}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(c.type);
        flatbus_load_words(k_prog, c.code.data(), c.code.size());
        flatbus_poke32(0x100000, 0x01020304);
        m68k_set_reg(M68K_REG_A0, hi | 0x100000);
        m68k_set_reg(M68K_REG_D1, 0x5566);
        m68k_set_reg(M68K_REG_PC, c.pc_high | k_prog);
        flatbus_log_clear();
        flatbus_log_enable(true);
        step();
        flatbus_log_enable(false);
        const std::vector<flatbus_access_t>& got = flatbus_log();
        ASSERT_EQ(got.size(), c.accesses.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].address, c.accesses[i].address) << std::hex << "access " << i;
            EXPECT_EQ(got[i].value, c.accesses[i].value) << "access " << i;
            EXPECT_EQ(got[i].size, c.accesses[i].size) << "access " << i;
            EXPECT_EQ(got[i].write, c.accesses[i].write) << "access " << i;
        }
    }
}

// An exception with VBR and A7 above 24 bits: the vector read and the frame writes are masked.
TEST(CpuAddressMask, ExceptionFrameAndVectorOfThe68EC020) {
    boot(k_020, {0x4E40}); // trap #0
    m68k_set_reg(M68K_REG_VBR, 0xAB000000);
    m68k_set_reg(M68K_REG_A7, 0xCD000000 | k_ssp);
    flatbus_log_clear();
    flatbus_log_enable(true);
    step();
    flatbus_log_enable(false);
    bool vector_read = false;
    for (auto& a : flatbus_log()) {
        EXPECT_EQ(a.address & 0xFF000000, 0u)
            << std::hex << (a.write ? "write" : "read") << " at " << a.address;
        vector_read |= !a.write && a.size == 32 && a.address == 32 * 4;
    }
    EXPECT_TRUE(vector_read) << "the TRAP #0 vector is read at 0x80";
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 32 * 4);
    EXPECT_EQ(reg(M68K_REG_A7), (0xCD000000 | k_ssp) - 8) << "A7 keeps all 32 bits";
}

struct bus_case_t {
    const char* name;
    std::vector<uint16_t> code;
    std::vector<flatbus_access_t> accesses; // data accesses after the opcode fetch
};

// Access order and width of the forms whose bus traffic the registers do not show.
TEST(CpuBusOrder, DataAccessesOfOneInstruction) {
    const bus_case_t cases[] = {
        // move.l d0,-(a1): low word at the higher address first
        {"MOVE.L Dn,-(An)", {0x2300}, {{0x0FFE, 0x3344, 16, true}, {0x0FFC, 0x1122, 16, true}}},
        // clr.w (a0): one word write, no read
        {"CLR.W (An)", {0x4250}, {{0x2000, 0, 16, true}}},
        // add.l d0,-(a1): one long read and one long write at the new A1
        {"ADD.L Dn,-(An)", {0xD1A1}, {{0x0FFC, 0, 32, false}, {0x0FFC, 0x11223344, 32, true}}},
        // pea (a7): pushes the value from before the decrement
        {"PEA (A7)", {0x4857}, {{k_ssp - 4, k_ssp, 32, true}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        boot(M68K_CPU_TYPE_68EC020, {});
        flatbus_load_words(k_prog, c.code.data(), c.code.size());
        m68k_set_reg(M68K_REG_D0, 0x11223344);
        m68k_set_reg(M68K_REG_A0, 0x2000);
        m68k_set_reg(M68K_REG_A1, 0x1000);
        flatbus_log_clear();
        flatbus_log_enable(true);
        step();
        flatbus_log_enable(false);
        std::vector<flatbus_access_t> got(flatbus_log().begin() + 1, flatbus_log().end()); // skip the fetch
        ASSERT_EQ(got.size(), c.accesses.size());
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].address, c.accesses[i].address) << "access " << i;
            EXPECT_EQ(got[i].value, c.accesses[i].value) << "access " << i;
            EXPECT_EQ(got[i].size, c.accesses[i].size) << "access " << i;
            EXPECT_EQ(got[i].write, c.accesses[i].write) << "access " << i;
        }
    }
}

// With translation on, every fetch and data access goes through the table walk; the two word
// writes of MOVE.L -(An) are translated one by one. One early-terminating table: the top 8
// address bits index table A, whose page descriptor moves logical 0x00xxxxxx to 0x20xxxx.
TEST(CpuBusOrder, TranslatedAccessesOfMoveLongPredecrement) {
    constexpr uint32_t k_table = 0x10000, k_page = 0x200000;
    boot(M68K_CPU_TYPE_68030, {});
    flatbus_poke32(k_table, k_page | 1);
    flatbus_poke16(k_page + k_prog, 0x2300); // move.l d0,-(a1) at logical k_prog
    m68ki_cpu.crp[0] = 2;                    // a table of 4-byte descriptors
    m68ki_cpu.crp[1] = k_table;
    m68ki_cpu.tc = 0x80000000u | (8 << 12);
    m68ki_cpu.pmmu_enabled = 1;
    m68k_set_reg(M68K_REG_D0, 0x11223344);
    m68k_set_reg(M68K_REG_A1, 0x3000);
    flatbus_log_clear();
    flatbus_log_enable(true);
    step();
    flatbus_log_enable(false);
    std::vector<flatbus_access_t> writes;
    bool fetched = false;
    for (auto& a : flatbus_log()) {
        if (a.write) writes.push_back(a);
        if (!a.write && a.size == 16 && a.address == k_page + k_prog) fetched = true;
    }
    EXPECT_TRUE(fetched) << "the opcode is fetched at its physical address";
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].address, k_page + 0x2FFE);
    EXPECT_EQ(writes[0].value, 0x3344u);
    EXPECT_EQ(writes[1].address, k_page + 0x2FFC);
    EXPECT_EQ(writes[1].value, 0x1122u);
    EXPECT_EQ(reg(M68K_REG_A1), 0x2FFCu) << "registers keep logical addresses";
}

} // namespace
