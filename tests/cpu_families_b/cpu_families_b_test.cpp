// Tables of cases for the 68EC020 forms of the branches, jumps, traps and bounds checks, compare
// and swap and system control, with the types whose outcome differs (68000, 68030, 68040). Each
// program in flow_progs.s is one instruction, assembled at build time; each case runs it once.
#include "cpu/m68kcpu.h"
#include "tests/cpu/cpu_fixture.h"
#include "tests/cpu/cpu_programs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace cpu_test;

namespace {

// Unsigned copies of the core's type constants, matching flow_case_t::type, so that the braced
// rows of k_cases take them without a narrowing conversion.
constexpr unsigned k_000 = M68K_CPU_TYPE_68000;
constexpr unsigned k_010 = M68K_CPU_TYPE_68010;
constexpr unsigned k_020 = M68K_CPU_TYPE_68EC020;
constexpr unsigned k_030 = M68K_CPU_TYPE_68030;
constexpr unsigned k_040 = M68K_CPU_TYPE_68040;

// Expected PC once the exception of this vector has been taken. The handlers stand four bytes
// apart from k_handlers, so handler(6) is k_handlers + 24. One address per vector lets a case tell
// from the PC alone which exception ran, such as 4 (illegal instruction) or 8 (privilege
// violation).
constexpr uint32_t handler(uint32_t vector) {
    return k_handlers + 4 * vector;
}

// One value in memory: poke() writes it before the instruction when it stands in mem_in, and
// peek() reads it back afterwards when it stands in mem_out.
struct mem_t {
    uint32_t addr;
    uint32_t value;
    int size; // 8, 16 or 32
};

// One expected bus access. Address, size in bits and direction must all agree; the value moved is
// not part of it and is checked through regs_out and mem_out.
struct access_t {
    uint32_t addr;
    int size;
    bool write;
};

// One row of the table: the state to set up, the single instruction to run and the outcome to
// compare. Rows are positional, so a field added in the middle shifts the values of every row
// after it. The fields from cycles on have defaults, and a row may stop once it has given what it
// needs.
struct flow_case_t {
    const char* title;
    // Key into programs(). A row that names an unknown program fails in FlowCase, and a program
    // without a row fails in FlowPrograms.
    const char* prog; // program name in flow_progs.s
    unsigned type;
    // SR decides which stack pointer A7 stands for, so it has to come before A7. The TRAP #0 row
    // first sets SR to 0x1000, which clears S, and the A7 written next is then the user stack
    // pointer.
    std::vector<std::pair<int, uint32_t>> regs_in; // applied in order (SR first where it matters)
    std::vector<mem_t> mem_in;
    // Registers not listed are not compared. One that must stay as it was has to be listed with
    // its old value, as D1 = 0x77 is in the row for MOVEC in user mode.
    std::vector<std::pair<int, uint32_t>> regs_out;
    std::vector<mem_t> mem_out;
    int cycles = -1;                     // -1: not checked
    // Read together with ccr_mask. The CMP2 rows use the mask 0x5, so their 0x4 means Z set and C
    // clear, and says nothing of N and V.
    uint32_t ccr = 0;                    // X N Z V C (bits 4-0), checked where ccr_mask has bits
    uint32_t ccr_mask = 0;               //
    // The runner looks at the bus log only when this list has entries, so an empty list leaves the
    // accesses unchecked.
    std::vector<access_t> accesses = {}; // data accesses in order, when given
};

// N, Z, V and C are bits 3-0. X (bit 4) is left out, so rows with this mask do not check it.
const uint32_t k_nzvc = 0xF;

// Program words by name, split at the 0x4AFC 0x4AFC markers.
const cpu_test::program_map_t& programs() {
    // A function-local static is built on the first call, so the file is loaded once, and the
    // references and iterators the tests take from the map stay valid throughout the run.
    static const cpu_test::program_map_t progs = cpu_test::load_named_programs(QV_FLOW_PROGS_BIN);
    return progs;
}

// Reads back one expected value. A size other than 8 or 16 is taken as 32, the same rule as in
// poke(), so both agree on the width of an entry.
uint32_t peek(uint32_t a, int size) {
    return size == 8 ? flatbus_peek8(a) : size == 16 ? flatbus_peek16(a) : flatbus_peek32(a);
}

void poke(uint32_t a, uint32_t v, int size) {
    // The casts drop the bits above the operand's size: 0x1234 with size 8 stores 0x34.
    if (size == 8)
        flatbus_poke8(a, (uint8_t)v);
    else if (size == 16)
        flatbus_poke16(a, (uint16_t)v);
    else
        flatbus_poke32(a, v);
}

// Names registers for the failure messages; no comparison depends on it.
std::string reg_name(int r) {
    // The index is the register number itself, so the names must stand in the order of the core's
    // register numbering. A number inserted there would shift each name after it.
    static const char* const names[] = {"D0", "D1",  "D2",  "D3",  "D4",  "D5",  "D6",  "D7",  "A0",
                                        "A1", "A2",  "A3",  "A4",  "A5",  "A6",  "A7",  "PC",  "SR",
                                        "SP", "USP", "ISP", "MSP", "SFC", "DFC", "VBR", "CACR"};
    // 26 is the count of names above and has to change with the table. A register numbered past it
    // prints as its number, for instance "reg 26", and the array is not read beyond its end.
    return r < 26 ? names[r] : "reg " + std::to_string(r);
}

// The frame an exception pushed from SSP 0x8000: format 0 (8 bytes) or format 2 (12 bytes).
constexpr uint32_t k_frame0 = k_ssp - 8;
// Both formats hold SR at offset 0, the return PC at 2 and the format word at 6. Format 2 adds at
// offset 8 the address of the instruction that trapped: the CHK2.B row finds k_prog + 4 at offset
// 2 and k_prog at offset 8.
constexpr uint32_t k_frame2 = k_ssp - 12;

// Format words are the format in the top digit and four times the vector below it: 0x2018 is
// format 2 with vector 6 (6 * 4 = 0x18), 0x201C has vector 7, and 0x0080 is format 0 with vector
// 32. A branch displacement counts from the word after the opcode, so BNE.L by 0x100 ends at
// k_prog + 2 + 0x100, while falling through its three words ends at k_prog + 6. CAS flags come
// from memory minus Dc: 0x10 - 0x20 gives 0xF0 with a borrow, thus N and C, 0x9.
const flow_case_t k_cases[] = {
    // ---- compare and swap, test and set ----
    {"CAS.W with an equal word writes Du",
     "cas_w",
     k_020,
     {{M68K_REG_D1, 0xAAAA1234}, {M68K_REG_D2, 0x5678}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x1234, 16}},
     {{M68K_REG_D1, 0xAAAA1234}},
     {{0x3000, 0x5678, 16}},
     19,
     0x4,
     k_nzvc,
     {{0x3000, 16, false}, {0x3000, 16, true}}},
    {"CAS.W with another word loads Dc's low word and writes nothing",
     "cas_w",
     k_020,
     {{M68K_REG_D1, 0xAAAA1234}, {M68K_REG_D2, 0x5678}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x4321, 16}},
     {{M68K_REG_D1, 0xAAAA4321}},
     {{0x3000, 0x4321, 16}},
     16,
     0x0,
     k_nzvc,
     {{0x3000, 16, false}}},
    {"CAS.B 0x10 against 0x20 borrows: N and C",
     "cas_b",
     k_020,
     {{M68K_REG_D1, 0x12345620}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x10, 8}},
     {{M68K_REG_D1, 0x12345610}},
     {{0x3000, 0x10, 8}},
     16,
     0x9,
     k_nzvc},
    {"CAS.W on the 68000 is an illegal instruction",
     "cas_w",
     k_000,
     {{M68K_REG_D1, 0x1234}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x1234, 16}},
     {{M68K_REG_PC, handler(4)}},
     {{0x3000, 0x1234, 16}},
     34},
    {"CAS2.L with both equal writes the first address, then the second",
     "cas2_l",
     k_020,
     {{M68K_REG_D0, 0x11111111},
      {M68K_REG_D1, 0x22222222},
      {M68K_REG_D2, 0xAAAA},
      {M68K_REG_D3, 0xBBBB},
      {M68K_REG_A0, 0x3000},
      {M68K_REG_A1, 0x3010}},
     {{0x3000, 0x11111111, 32}, {0x3010, 0x22222222, 32}},
     {},
     {{0x3000, 0xAAAA, 32}, {0x3010, 0xBBBB, 32}},
     15,
     0x4,
     k_nzvc,
     {{0x3000, 32, false}, {0x3010, 32, false}, {0x3000, 32, true}, {0x3010, 32, true}}},
    {"CAS2.L with the first unequal loads both compare registers",
     "cas2_l",
     k_020,
     {{M68K_REG_D0, 0x99},
      {M68K_REG_D1, 0x5},
      {M68K_REG_D2, 0xAAAA},
      {M68K_REG_D3, 0xBBBB},
      {M68K_REG_A0, 0x3000},
      {M68K_REG_A1, 0x3010}},
     {{0x3000, 0x11111111, 32}, {0x3010, 0x22222222, 32}},
     {{M68K_REG_D0, 0x11111111}, {M68K_REG_D1, 0x22222222}},
     {{0x3000, 0x11111111, 32}, {0x3010, 0x22222222, 32}},
     12,
     0x0,
     0x4,
     {{0x3000, 32, false}, {0x3010, 32, false}}},
    {"CAS2.W sign-extends the word of an An address, keeps Dc's high word for a Dn address",
     "cas2_w_an_dn",
     k_020,
     {{M68K_REG_D0, 0x12340000}, {M68K_REG_D1, 0x56780000}, {M68K_REG_A0, 0x3000}, {M68K_REG_D4, 0x3010}},
     {{0x3000, 0x8001, 16}, {0x3010, 0x8002, 16}},
     {{M68K_REG_D0, 0xFFFF8001}, {M68K_REG_D1, 0x56788002}},
     {},
     12},
    {"TAS -(A7) steps A7 by 2 and writes bit 7",
     "tas_pd7",
     k_020,
     {{M68K_REG_A7, 0x3002}},
     {{0x3000, 0x00, 8}},
     {{M68K_REG_A7, 0x3000}},
     {{0x3000, 0x80, 8}},
     17,
     0x4,
     k_nzvc},

    // ---- bounds checks and traps ----
    {"CHK2.B above the upper bound traps with a format-2 frame",
     "chk2_b",
     k_020,
     {{M68K_REG_D0, 0x21}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x10, 8}, {0x3001, 0x20, 8}},
     {{M68K_REG_PC, handler(6)}, {M68K_REG_A7, k_frame2}},
     {{k_frame2 + 2, k_prog + 4, 32}, {k_frame2 + 6, 0x2018, 16}, {k_frame2 + 8, k_prog, 32}},
     40,
     0x1,
     0x5},
    {"CMP2.B equal to the upper bound sets Z, clears C",
     "cmp2_b",
     k_020,
     {{M68K_REG_D0, 0x20}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x10, 8}, {0x3001, 0x20, 8}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x4,
     0x5,
     {{0x3000, 8, false}, {0x3001, 8, false}}},
    {"CMP2.B above the upper bound sets C and does not trap",
     "cmp2_b",
     k_020,
     {{M68K_REG_D0, 0x21}, {M68K_REG_A0, 0x3000}},
     {{0x3000, 0x10, 8}, {0x3001, 0x20, 8}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x1,
     0x5},
    // An address register is compared with all 32 bits against sign-extended bounds.
    {"CMP2.B of A0 = 0xF5 is above the bounds -16..16",
     "cmp2_b_an",
     k_020,
     {{M68K_REG_A0, 0xF5}, {M68K_REG_A1, 0x3000}},
     {{0x3000, 0xF0, 8}, {0x3001, 0x10, 8}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x1,
     0x5},
    {"CMP2.B of A0 = -11 is inside the bounds -16..16",
     "cmp2_b_an",
     k_020,
     {{M68K_REG_A0, 0xFFFFFFF5}, {M68K_REG_A1, 0x3000}},
     {{0x3000, 0xF0, 8}, {0x3001, 0x10, 8}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x0,
     0x5},
    {"CMP2.W of A0 = 0xFFFF8000 equals the lower bound -32768",
     "cmp2_w_an",
     k_020,
     {{M68K_REG_A0, 0xFFFF8000}, {M68K_REG_A1, 0x3000}, {M68K_REG_SR, 0x2701}},
     {{0x3000, 0x8000, 16}, {0x3002, 0x7FFF, 16}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x4,
     0x5},
    {"CMP2.W of D0 = 0x00018000 takes the low word, -32768",
     "cmp2_w_dn",
     k_020,
     {{M68K_REG_D0, 0x00018000}, {M68K_REG_A1, 0x3000}, {M68K_REG_SR, 0x2701}},
     {{0x3000, 0x8000, 16}, {0x3002, 0x7FFF, 16}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x4,
     0x5},
    {"CHK2.W of A0 = 0x00010000 is above 32767 and traps",
     "chk2_w_an",
     k_020,
     {{M68K_REG_A0, 0x00010000}, {M68K_REG_A1, 0x3000}},
     {{0x3000, 0x0000, 16}, {0x3002, 0x7FFF, 16}},
     {{M68K_REG_PC, handler(6)}, {M68K_REG_A7, k_frame2}},
     {{k_frame2 + 6, 0x2018, 16}, {k_frame2 + 8, k_prog, 32}},
     40,
     0x1,
     0x5},
    {"CHK2.L of A0 inside its bounds does not trap",
     "chk2_l_an",
     k_020,
     {{M68K_REG_A0, 0x80000000}, {M68K_REG_A1, 0x3000}},
     {{0x3000, 0x80000000, 32}, {0x3004, 0x7FFFFFFF, 32}},
     {{M68K_REG_PC, k_prog + 4}},
     {},
     22,
     0x4,
     0x5},
    {"CMP2.W with PC-relative bounds: the lower bound sets Z",
     "cmp2_w_pcdi",
     k_020,
     {{M68K_REG_D0, 0x1234FF00}},
     {},
     {{M68K_REG_PC, k_prog + 6}},
     {},
     23,
     0x4,
     0x5},
    {"CHK.L of a negative Dn traps with N set",
     "chk_l",
     k_020,
     {{M68K_REG_D0, 0x80000000}, {M68K_REG_D1, 0x10}},
     {},
     {{M68K_REG_PC, handler(6)}},
     {{k_frame2 + 6, 0x2018, 16}},
     40,
     0x8,
     k_nzvc},
    {"CHK.L on the 68000 is an illegal instruction",
     "chk_l",
     k_000,
     {{M68K_REG_D0, 0x80000000}},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     34},
    {"TRAPV with V set stacks a format-2 frame on the 68EC020",
     "trapv",
     k_020,
     {{M68K_REG_SR, 0x2702}},
     {},
     {{M68K_REG_PC, handler(7)}, {M68K_REG_A7, k_frame2}},
     {{k_frame2, 0x2702, 16},
      {k_frame2 + 2, k_prog + 2, 32},
      {k_frame2 + 6, 0x201C, 16},
      {k_frame2 + 8, k_prog, 32}},
     20},
    {"TRAPV with V clear does nothing",
     "trapv",
     k_020,
     {{M68K_REG_SR, 0x2700}},
     {},
     {{M68K_REG_PC, k_prog + 2}, {M68K_REG_A7, k_ssp}},
     {},
     4},
    {"TRAPV with V set on the 68000 stacks the short frame",
     "trapv",
     k_000,
     {{M68K_REG_SR, 0x2702}},
     {},
     {{M68K_REG_PC, handler(7)}, {M68K_REG_A7, k_ssp - 6}},
     {{k_ssp - 6, 0x2702, 16}, {k_ssp - 4, k_prog + 2, 32}},
     34},
    // User mode with M set: the exception goes to the master stack, and USP is saved.
    {"TRAP #0 in user mode with M set pushes on the master stack",
     "trap_0",
     k_020,
     {{M68K_REG_SR, 0x1000}, {M68K_REG_A7, k_usp}, {M68K_REG_ISP, k_ssp}, {M68K_REG_MSP, 0x7000}},
     {},
     {{M68K_REG_PC, handler(32)},
      {M68K_REG_A7, 0x7000 - 8},
      {M68K_REG_MSP, 0x7000 - 8},
      {M68K_REG_ISP, k_ssp},
      {M68K_REG_USP, k_usp},
      {M68K_REG_SR, 0x3000}},
     {{0x7000 - 8, 0x1000, 16}, {0x7000 - 6, k_prog + 2, 32}, {0x7000 - 2, 0x0080, 16}},
     20},
    {"TRAPNE.W with Z clear stacks a format-2 frame",
     "trapne_w",
     k_020,
     {{M68K_REG_SR, 0x2700}},
     {},
     {{M68K_REG_PC, handler(7)}, {M68K_REG_A7, k_frame2}},
     {{k_frame2 + 2, k_prog + 4, 32}, {k_frame2 + 6, 0x201C, 16}, {k_frame2 + 8, k_prog, 32}},
     20},
    {"TRAPNE.W with Z set skips its operand",
     "trapne_w",
     k_020,
     {{M68K_REG_SR, 0x2704}},
     {},
     {{M68K_REG_PC, k_prog + 4}, {M68K_REG_A7, k_ssp}},
     {},
     6},
    {"TRAPF.L skips four bytes", "trapf_l", k_020, {}, {}, {{M68K_REG_PC, k_prog + 6}}, {}, 8},
    {"TRAPEQ on the 68000 is an illegal instruction",
     "trapeq",
     k_000,
     {{M68K_REG_SR, 0x2704}},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     34},
    {"BKPT is an illegal instruction with its own address stacked",
     "bkpt",
     k_020,
     {},
     {},
     {{M68K_REG_PC, handler(4)}},
     {{k_frame0 + 2, k_prog, 32}, {k_frame0 + 6, 0x0010, 16}},
     20},

    // ---- system control ----
    {"MOVEC VBR,D1", "movec_vbr_d1", k_020, {{M68K_REG_VBR, 0x12340}}, {}, {{M68K_REG_D1, 0x12340}}, {}, 6},
    {"MOVEC D1,CACR keeps bits 0-3 on the 68EC020",
     "movec_d1_cacr",
     k_020,
     {{M68K_REG_D1, 0xFFFFFFFF}},
     {},
     {{M68K_REG_CACR, 0x0F}},
     {},
     12},
    {"MOVEC D1,CACR keeps 0xFF1F on the 68030",
     "movec_d1_cacr",
     k_030,
     {{M68K_REG_D1, 0xFFFFFFFF}},
     {},
     {{M68K_REG_CACR, 0xFF1F}},
     {},
     12},
    {"MOVEC of control register 3 is illegal on the 68EC020",
     "movec_code3",
     k_020,
     {{M68K_REG_D1, 0x55}},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     20},
    {"MOVEC of control register 3 is accepted and ignored on the 68040",
     "movec_code3",
     k_040,
     {{M68K_REG_D1, 0x55}},
     {},
     {{M68K_REG_PC, k_prog + 4}, {M68K_REG_D1, 0x55}},
     {}},
    {"MOVEC D1,SFC keeps three bits",
     "movec_d1_sfc",
     k_020,
     {{M68K_REG_D1, 0xFFFFFFFD}},
     {},
     {{M68K_REG_SFC, 5}},
     {},
     12},
    {"MOVEC DFC,D2",
     "movec_dfc_d2",
     k_020,
     {{M68K_REG_DFC, 6}, {M68K_REG_D2, 0xFFFFFFFF}},
     {},
     {{M68K_REG_D2, 6}},
     {},
     6},
    {"MOVEC D1,CAAR keeps all 32 bits",
     "movec_d1_caar",
     k_020,
     {{M68K_REG_D1, 0x12345678}},
     {},
     {{M68K_REG_CAAR, 0x12345678}},
     {},
     12},
    {"MOVEC of CAAR on the 68010 is an illegal instruction",
     "movec_d1_caar",
     k_010,
     {{M68K_REG_D1, 0x12345678}},
     {},
     {{M68K_REG_CAAR, 0}, {M68K_REG_PC, handler(4)}},
     {}},
    {"MOVEC USP,A0 reads the user stack pointer",
     "movec_usp_a0",
     k_020,
     {{M68K_REG_USP, 0x6100}},
     {},
     {{M68K_REG_A0, 0x6100}, {M68K_REG_A7, k_ssp}},
     {},
     6},
    {"MOVEC D1,USP writes the user stack pointer, not A7",
     "movec_d1_usp",
     k_020,
     {{M68K_REG_D1, 0x6200}},
     {},
     {{M68K_REG_USP, 0x6200}, {M68K_REG_A7, k_ssp}},
     {},
     12},
    {"MOVEC MSP,A7 with M clear copies the master stack pointer",
     "movec_msp_a7",
     k_020,
     {{M68K_REG_MSP, 0x6800}},
     {},
     {{M68K_REG_A7, 0x6800}, {M68K_REG_MSP, 0x6800}},
     {},
     6},
    {"MOVEC D1,ISP with M clear writes the active A7",
     "movec_d1_isp",
     k_020,
     {{M68K_REG_D1, 0x5000}},
     {},
     {{M68K_REG_A7, 0x5000}, {M68K_REG_ISP, 0x5000}},
     {},
     12},
    {"MOVEC in user mode is a privilege violation",
     "movec_vbr_d1",
     k_020,
     {{M68K_REG_SR, 0x0000}, {M68K_REG_D1, 0x77}},
     {},
     {{M68K_REG_PC, handler(8)}, {M68K_REG_D1, 0x77}},
     {},
     34},
    {"MOVEC on the 68000 is an illegal instruction",
     "movec_vbr_d1",
     k_000,
     {},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     34},
    {"RTE from a format-2 frame pops 12 bytes",
     "rte",
     k_020,
     {{M68K_REG_A7, 0x7F00}},
     {{0x7F00, 0x2000, 16}, {0x7F02, 0x2400, 32}, {0x7F06, 0x2018, 16}},
     {{M68K_REG_PC, 0x2400}, {M68K_REG_A7, 0x7F0C}, {M68K_REG_SR, 0x2000}},
     {},
     20},
    {"RTE from a format-0 frame pops 8 bytes",
     "rte",
     k_020,
     {{M68K_REG_A7, 0x7F00}},
     {{0x7F00, 0x2000, 16}, {0x7F02, 0x2400, 32}, {0x7F06, 0x0000, 16}},
     {{M68K_REG_PC, 0x2400}, {M68K_REG_A7, 0x7F08}},
     {},
     20},
    {"RTE through a throwaway frame returns by the frame on the master stack",
     "rte",
     k_020,
     {{M68K_REG_A7, 0x7F00}, {M68K_REG_MSP, 0x7E00}},
     {{0x7F00, 0x3700, 16},
      {0x7F06, 0x1000, 16},
      {0x7E00, 0x2000, 16},
      {0x7E02, 0x2400, 32},
      {0x7E06, 0, 16}},
     {{M68K_REG_PC, 0x2400}, {M68K_REG_SR, 0x2000}, {M68K_REG_A7, 0x7F08}, {M68K_REG_MSP, 0x7E08}},
     {}},
    {"RTE of format 3 is a format error below the unchanged stack pointer",
     "rte",
     k_020,
     {{M68K_REG_A7, 0x7F00}},
     {{0x7F00, 0x2000, 16}, {0x7F02, 0x2400, 32}, {0x7F06, 0x3000, 16}},
     {{M68K_REG_PC, handler(14)}, {M68K_REG_A7, 0x7EF8}},
     {{0x7EFA, k_prog + 2, 32}, {0x7EFE, 0x0038, 16}}},
    {"RESET costs 518 cycles on the 68EC020", "reset", k_020, {}, {}, {{M68K_REG_PC, k_prog + 2}}, {}, 518},
    {"RESET costs 132 cycles on the 68000", "reset", k_000, {}, {}, {{M68K_REG_PC, k_prog + 2}}, {}, 132},
    {"MOVE SR,D0 in user mode is allowed on the 68000",
     "move_frs_d0",
     k_000,
     {{M68K_REG_SR, 0x0005}, {M68K_REG_D0, 0xFFFFFFFF}},
     {},
     {{M68K_REG_D0, 0xFFFF0005}, {M68K_REG_PC, k_prog + 2}},
     {},
     6},
    {"MOVE SR,D0 in user mode is a privilege violation on the 68EC020",
     "move_frs_d0",
     k_020,
     {{M68K_REG_SR, 0x0005}, {M68K_REG_D0, 0xFFFFFFFF}},
     {},
     {{M68K_REG_D0, 0xFFFFFFFF}, {M68K_REG_PC, handler(8)}},
     {}},
    {"MOVE CCR,D0 on the 68000 is an illegal instruction",
     "move_frc_d0",
     k_000,
     {},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     34},
    {"MOVE CCR,D0 on the 68EC020 writes the CCR into the low word",
     "move_frc_d0",
     k_020,
     {{M68K_REG_SR, 0x271F}, {M68K_REG_D0, 0xFFFFFFFF}},
     {},
     {{M68K_REG_D0, 0xFFFF001F}},
     {},
     4},
    {"MOVE #0x0700,SR leaves supervisor mode: A7 becomes the user stack pointer",
     "move_tos_user",
     k_020,
     {{M68K_REG_USP, 0x6000}},
     {},
     {{M68K_REG_SR, 0x0700}, {M68K_REG_A7, 0x6000}, {M68K_REG_ISP, k_ssp}},
     {},
     10},

    // ---- branches, jumps and returns ----
    {"BNE.L taken adds the 32-bit displacement",
     "bne_l",
     k_020,
     {{M68K_REG_SR, 0x2700}},
     {},
     {{M68K_REG_PC, k_prog + 2 + 0x100}},
     {},
     6},
    {"BNE.L not taken skips both words unread",
     "bne_l",
     k_020,
     {{M68K_REG_SR, 0x2704}},
     {},
     {{M68K_REG_PC, k_prog + 6}},
     {},
     6,
     0,
     0,
     {}},
    {"BSR.L pushes the address after the displacement",
     "bsr_l",
     k_020,
     {},
     {},
     {{M68K_REG_PC, k_prog + 2 + 0x200}, {M68K_REG_A7, k_ssp - 4}},
     {{k_ssp - 4, k_prog + 6, 32}},
     7},
    {"BRA with displacement byte 0xFF on the 68000 goes to its own address + 1",
     "bra_ff",
     k_000,
     {},
     {},
     {{M68K_REG_PC, k_prog + 1}},
     {},
     10},
    {"DBF with an expired counter falls through",
     "dbf_d0",
     k_020,
     {{M68K_REG_D0, 0x12340000}},
     {},
     {{M68K_REG_D0, 0x1234FFFF}, {M68K_REG_PC, k_prog + 4}},
     {},
     10},
    {"DBF with a counter of 1 branches",
     "dbf_d0",
     k_020,
     {{M68K_REG_D0, 0x12340001}},
     {},
     {{M68K_REG_D0, 0x12340000}, {M68K_REG_PC, k_prog}},
     {},
     6},
    {"RTD #8 returns and frees 8 more bytes",
     "rtd_8",
     k_020,
     {{M68K_REG_A7, 0x2000}},
     {{0x2000, 0x2400, 32}},
     {{M68K_REG_PC, 0x2400}, {M68K_REG_A7, 0x200C}},
     {},
     10},
    {"RTD on the 68000 is an illegal instruction",
     "rtd_8",
     k_000,
     {{M68K_REG_A7, 0x2000}},
     {},
     {{M68K_REG_PC, handler(4)}},
     {},
     34},
    {"CALLM on the 68EC020 only moves PC past the instruction",
     "callm_ai",
     k_020,
     {{M68K_REG_A0, 0x3000}},
     {},
     {{M68K_REG_PC, k_prog + 4}, {M68K_REG_A7, k_ssp}, {M68K_REG_A0, 0x3000}},
     {},
     64},
    {"CALLM on the 68030 is an illegal instruction",
     "callm_ai",
     k_030,
     {{M68K_REG_A0, 0x3000}},
     {},
     {{M68K_REG_PC, handler(4)}},
     {}},
    {"RTM on the 68EC020 does nothing", "rtm_d0", k_020, {}, {}, {{M68K_REG_PC, k_prog + 2}}, {}, 19},

    // ---- line 1111 ----
    {"A coprocessor general word does nothing on the 68EC020",
     "line_f_cpgen",
     k_020,
     {},
     {},
     {{M68K_REG_PC, k_prog + 2}},
     {},
     4},
    {"A coprocessor general word takes line 1111 on the 68000",
     "line_f_cpgen",
     k_000,
     {},
     {},
     {{M68K_REG_PC, handler(11)}},
     {},
     34},
    {"A coprocessor TRAPcc word skips four bytes on the 68EC020",
     "line_f_cptrapcc",
     k_020,
     {},
     {},
     {{M68K_REG_PC, k_prog + 6}},
     {},
     4},
    {"An FPU word takes line 1111 on the 68EC020",
     "line_f_fpu",
     k_020,
     {},
     {},
     {{M68K_REG_PC, handler(11)}},
     {{k_frame0 + 2, k_prog, 32}},
     20},
    {"A PMMU word takes line 1111 on the 68EC020",
     "line_f_pmmu",
     k_020,
     {},
     {},
     {{M68K_REG_PC, handler(11)}},
     {},
     20},
    {"PFLUSH takes line 1111 on the 68EC020",
     "line_f_pflush",
     k_020,
     {},
     {},
     {{M68K_REG_PC, handler(11)}},
     {},
     20},
};

// gtest prints a failing parameter with this: its title says which case it was.
void PrintTo(const flow_case_t& c, std::ostream* os) {
    *os << c.title;
}

// Holds no state of its own: the parameter is the row, and the test body calls boot() for itself,
// so instances do not rely on the order they run in.
class FlowCase : public ::testing::TestWithParam<flow_case_t> {};

// Lays the row's program, memory and registers over a booted machine, steps once and compares what
// the row lists. The EXPECT checks go on after a mismatch, so one run reports each wrong register
// and byte; ASSERT stands where the code after it could not run.
TEST_P(FlowCase, Runs) {
    const flow_case_t& c = GetParam();
    auto it = programs().find(c.prog);
    // Has to stop the test, since the next line dereferences the iterator.
    ASSERT_NE(it, programs().end()) << "no program " << c.prog << " in " << QV_FLOW_PROGS_BIN;
    const std::vector<uint16_t>& words = it->second;
    // Comes before the row's own values, which are laid over the state it leaves. What a row does
    // not set keeps its value from here: the rows that expect A7 = k_ssp without setting it count
    // on that.
    boot(c.type);
    flatbus_load_words(k_prog, words.data(), words.size());
    // Written after the program, so an entry inside the program's own words would replace them.
    for (auto& m : c.mem_in) poke(m.addr, m.value, m.size);
    for (auto& r : c.regs_in) m68k_set_reg(r.first, r.second);
    // First address past the program, at two bytes a word: three words end at k_prog + 6. The
    // access filter below needs it.
    uint32_t end = k_prog + 2 * (uint32_t)words.size();

    // Logging covers step() alone. Clearing first drops entries left by an earlier test, and
    // switching off right afterwards keeps the reads of the checks below out of the list.
    flatbus_log_clear();
    flatbus_log_enable(true);
    // One instruction, with the exception it takes counted in: CAS.W on the 68000 is expected to
    // return 34 with the PC already at the handler.
    int cycles = step();
    flatbus_log_enable(false);

    for (auto& r : c.regs_out)
        EXPECT_EQ(reg(r.first), r.second) << c.title << ": " << reg_name(r.first) << std::hex << " is 0x"
                                          << reg(r.first) << ", want 0x" << r.second;
    // Rows also use this to show that nothing was written: after the CAS.W mismatch, 0x4321 must
    // still be at 0x3000.
    for (auto& m : c.mem_out)
        EXPECT_EQ(peek(m.addr, m.size), m.value) << c.title << std::hex << ": memory 0x" << m.addr << " is 0x"
                                                 << peek(m.addr, m.size) << ", want 0x" << m.value;
    // Any count from 0 up is compared; a negative one, the default, turns the check off.
    if (c.cycles >= 0) {
        EXPECT_EQ(cycles, c.cycles) << c.title;
    }
    // Both sides are masked, so bits of ccr outside the mask have no effect. An SR of 0x2704 under
    // k_nzvc compares as 4.
    if (c.ccr_mask) {
        uint32_t ccr = reg(M68K_REG_SR) & c.ccr_mask;
        EXPECT_EQ(ccr, c.ccr & c.ccr_mask)
            << c.title << std::hex << ": CCR 0x" << ccr << ", want 0x" << c.ccr;
    }
    if (!c.accesses.empty()) {
        // Data accesses only: instruction-stream reads of the program itself are left out.
        std::vector<access_t> seen;
        // A write counts wherever it lands, a read only outside k_prog to end - 1. The CAS.W row
        // thus keeps its read and write at 0x3000 and loses the fetches of its opcode. An operand
        // read from within the program's words would be dropped too, and a fetch at or past end
        // would count, so a row with an access list should keep its data elsewhere.
        for (auto& a : flatbus_log())
            if (a.write || a.address < k_prog || a.address >= end)
                seen.push_back({a.address, a.size, a.write});
        // The loop below indexes both lists with the same i, so unequal lengths must end the test
        // here.
        ASSERT_EQ(seen.size(), c.accesses.size()) << c.title << ": bus access count";
        // Compared position by position, so the order counts: CAS2.L has to read 0x3000 and 0x3010
        // before it writes 0x3000 and then 0x3010.
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_TRUE(seen[i].addr == c.accesses[i].addr && seen[i].size == c.accesses[i].size &&
                        seen[i].write == c.accesses[i].write)
                << c.title << std::hex << ": access " << i << " is " << (seen[i].write ? "write" : "read")
                << std::dec << seen[i].size << std::hex << " at 0x" << seen[i].addr << ", want "
                << (c.accesses[i].write ? "write" : "read") << std::dec << c.accesses[i].size << std::hex
                << " at 0x" << c.accesses[i].addr;
    }
}

// Builds the last part of an instance's name. gtest requires these names to be unique, and several
// rows share a program, so the row's index goes first: the CAS.W rows become 0_cas_w, 1_cas_w and
// 3_cas_w. Inserting a row renumbers those after it.
std::string case_name(const ::testing::TestParamInfo<flow_case_t>& info) {
    std::string s = std::to_string(info.index) + "_" + info.param.prog;
    // gtest takes only letters, digits and underscores in a name. The cast matters because
    // isalnum() is undefined for a negative char.
    for (char& ch : s)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return s;
}

// Makes one test of each row, named like Flow/FlowCase.Runs/0_cas_w, which is the form a gtest
// filter needs to run a single row.
INSTANTIATE_TEST_SUITE_P(Flow, FlowCase, ::testing::ValuesIn(k_cases), case_name);

// Every program in the assembled file has a case that runs it.
TEST(FlowPrograms, EveryProgramHasACase) {
    // With an empty map the loop below would pass without having checked anything.
    ASSERT_FALSE(programs().empty()) << "no programs in " << QV_FLOW_PROGS_BIN;
    for (auto& p : programs()) {
        // The entry "end" has no row in k_cases, so it is passed over.
        if (p.first == "end") continue;
        // Only rows of k_cases count as use; a program run by FlowTypeGates alone would still fail
        // here.
        bool used = false;
        for (auto& c : k_cases) used |= p.first == c.prog;
        EXPECT_TRUE(used) << "program " << p.first << " has no case";
    }
}

// The 68LC040 and the SCC68070 fail the type tests of the 68EC020-and-later instructions (and
// MOVEC's 68010-and-later test): each takes the illegal-instruction exception with its own
// address stacked in a format-0 frame, at its type's cost; the 68EC020 runs the same words.
TEST(FlowTypeGates, LcAndSccTypesTakeTheIllegalInstruction) {
    // A type and the time of its illegal-instruction exception. One count serves all the programs,
    // since the exception is what is timed and not the instruction that was refused.
    struct gate_t {
        unsigned type;
        int cycles;
    };
    const gate_t gated[] = {{M68K_CPU_TYPE_68LC040, 20}, {M68K_CPU_TYPE_SCC68070, 38}};
    // These name the same assembled words that the rows of k_cases run, so a refusal here and a
    // normal run there concern one encoding.
    const char* const progs[] = {"chk2_b", "chk_l", "trapeq", "trapne_w", "cas_w", "cas2_l", "movec_vbr_d1"};
    for (const char* name : progs) {
        auto it = programs().find(name);
        ASSERT_NE(it, programs().end()) << name;
        const std::vector<uint16_t>& words = it->second;
        for (const gate_t& g : gated) {
            // The checks below print neither program nor type; the trace adds both to a failure in
            // this pass of the two loops.
            SCOPED_TRACE(std::string(name) + " on type " + std::to_string(g.type));
            // The 68LC040 keeps the previous type's address mask (none in a fresh record).
            boot(g.type == M68K_CPU_TYPE_68LC040 ? (unsigned)M68K_CPU_TYPE_68040 : g.type);
            // Must follow boot(), which sets a type itself. For the 68LC040 it switches a machine
            // booted as a 68040; for the SCC68070 it names the booted type again.
            m68k_set_cpu_type(g.type);
            flatbus_load_words(k_prog, words.data(), words.size());
            // A0 and A1 get the same values in the 68EC020 run below, so the two set-ups differ in
            // the type alone.
            m68k_set_reg(M68K_REG_A0, 0x3000);
            m68k_set_reg(M68K_REG_A1, 0x3100);
            EXPECT_EQ(step(), g.cycles);
            EXPECT_EQ(reg(M68K_REG_PC), handler(4));
            // Format 0 takes 8 bytes, so A7 goes from 0x8000 to 0x7FF8; the stacked PC is then at
            // 0x7FFA and the format word at 0x7FFE.
            EXPECT_EQ(reg(M68K_REG_A7), k_frame0);
            EXPECT_EQ(flatbus_peek32(k_frame0 + 2), k_prog) << "the instruction's own address";
            EXPECT_EQ(flatbus_peek16(k_frame0 + 6), 0x0010) << "format 0, vector 4";
        }
        // The counterpart run: the same words must get past the type test here, which shows that
        // the type and not the encoding caused the exceptions above.
        boot(k_020);
        flatbus_load_words(k_prog, words.data(), words.size());
        m68k_set_reg(M68K_REG_A0, 0x3000);
        m68k_set_reg(M68K_REG_A1, 0x3100);
        step();
        // Any PC but vector 4's will do. Operands and bounds are not set up for this run, so CHK2
        // or TRAPNE may end in its own trap, at vector 6 or 7, and still have been accepted.
        EXPECT_NE(reg(M68K_REG_PC), handler(4)) << name << " runs on the 68EC020";
    }
}

// With M set, an interrupt on the 68EC020 pushes its frame on the master stack, a throwaway
// frame on the interrupt stack, and leaves M clear.
TEST(FlowInterrupt, MasterStackInterruptPushesThrowawayFrame) {
    // Two NOPs. The frame is expected to hold k_prog, so the interrupt has to be taken before the
    // first of them runs.
    boot(k_020, {0x4E71, 0x4E71});
    // 0x3000 is S and M with an interrupt mask of 0, which lets level 3 through. It has to be set
    // before SP, because M makes SP the master stack pointer.
    m68k_set_reg(M68K_REG_SR, 0x3000);
    m68k_set_reg(M68K_REG_SP, 0x7000); // the master stack, now active
    // Set by its own name, since SP does not stand for the interrupt stack while M is set.
    m68k_set_reg(M68K_REG_ISP, k_ssp);
    m68k_set_irq(3);
    m68k_execute(1);
    // Each stack receives one 8-byte frame: the master stack goes from 0x7000 to 0x6FF8, the
    // interrupt stack from 0x8000 to 0x7FF8.
    EXPECT_EQ(reg(M68K_REG_MSP), 0x7000u - 8);
    EXPECT_EQ(reg(M68K_REG_ISP), k_ssp - 8);
    // 0xF700 keeps the trace bits, S, M and the interrupt mask and drops the condition codes.
    // 0x2300 is S set, M cleared and the mask raised to the level taken, 3.
    EXPECT_EQ(reg(M68K_REG_SR) & 0xF700, 0x2300u);
    // Level 3 autovectors through 24 + 3 = 27, and 27 * 4 = 0x6C. Both frames carry that offset;
    // only the format digit above it tells them apart.
    EXPECT_EQ(flatbus_peek16(0x7000 - 8 + 6), 0x006Cu) << "format 0, vector 27 on the master stack";
    EXPECT_EQ(flatbus_peek16(k_ssp - 8 + 6), 0x106Cu) << "format 1 on the interrupt stack";
    EXPECT_EQ(flatbus_peek32(0x7000 - 8 + 2), k_prog) << "the interrupted PC";
}

// A jump or branch to itself uses up the rest of the slice in one go: the count left is taken
// modulo the instruction's cycles before the loop charges them.
TEST(FlowSelfLoop, JumpToItselfEndsTheSlice) {
    // budget is what m68k_execute() is given and used what it must return, which is more than the
    // budget when the last instruction overruns it.
    struct loop_t {
        const char* what;
        std::vector<uint16_t> words;
        int budget;
        int used;
    };
    // JMP (A0) costs 4: from 25 the remainder is 1, charging 4 leaves -3, and 25 + 3 = 28. From 24
    // the remainder is 0, charging 4 leaves -4, and the sum is again 28. BRA.L costs 10, so 25
    // leaves 5 - 10 = -5 and 20 leaves -10, both making 30. Its displacement of -2 counts from
    // k_prog + 2 and so leads back to k_prog.
    const loop_t loops[] = {
        {"JMP (A0), 25 cycles", {0x4ED0}, 25, 28},
        {"JMP (A0), 24 cycles", {0x4ED0}, 24, 28},
        {"BRA.L -2, 25 cycles", {0x60FF, 0xFFFF, 0xFFFE}, 25, 30},
        {"BRA.L -2, 20 cycles", {0x60FF, 0xFFFF, 0xFFFE}, 20, 30},
    };
    for (auto& l : loops) {
        boot(k_020);
        flatbus_load_words(k_prog, l.words.data(), l.words.size());
        // Makes JMP (A0) its own target; the BRA.L rows do not use A0.
        m68k_set_reg(M68K_REG_A0, k_prog);
        EXPECT_EQ(m68k_execute(l.budget), l.used) << l.what;
        EXPECT_EQ(reg(M68K_REG_PC), k_prog) << l.what;
    }
    // JSR to itself is no busy loop: it pushes and runs one instruction.
    boot(k_020, {0x4E90});
    m68k_set_reg(M68K_REG_A0, k_prog);
    // A budget of 1 still runs a whole instruction, and its 4 cycles are returned. A7 having moved
    // by only 4 shows that JSR ran once.
    EXPECT_EQ(m68k_execute(1), 4);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 4);
    // JSR (A0) is a single word, so the return address is k_prog + 2.
    EXPECT_EQ(flatbus_peek32(k_ssp - 4), k_prog + 2);
}

} // namespace
