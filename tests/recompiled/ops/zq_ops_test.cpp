// The 68000 arithmetic helpers of recompiled code against the interpreter: each helper and the
// instruction it stands for run on the same operands and condition codes (a 68EC020, as on the
// board), and the result register and all of X N Z V C must agree.
#include "cpu/m68kcpu.h"
#include "recompiled/zq_ops.h"
#include "tests/cpu/cpu_fixture.h"
#include "tests/cpu/cpu_programs.h"

#include <gtest/gtest.h>

#include <string>

using namespace cpu_test;

namespace {

// The file is read on the first call and kept for the whole run. SetUp stops a test on an empty
// map, so a failed lookup in cpu_run means one missing name and not a missing file.
const program_map_t& programs() {
    static const program_map_t progs = load_named_programs(QV_ZQ_OPS_PROGS_BIN);
    return progs;
}

// Operands with every edge of the three sizes, and two mixed patterns.
const uint32_t k_values[] = {0,      1,          0x7F,       0x80,       0xFF,       0x7FFF,    0x8000,
                             0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0xA5C3E181};
// Condition codes on entry: X and Z matter to ADDX, SUBX, the rotates through X and a count of 0;
// every other operation must keep or replace them as the instruction does.
const uint16_t k_ccrs[] = {0, CC_Z, CC_X, CC_X | CC_Z, CC_X | CC_NZVC};
// Both sides are cut down to these five flags before comparing, so the 0x2700 of the status word
// takes no part. The same value serves as the "all flags set" entry state in later tests.
constexpr uint16_t k_ccr_bits = CC_X | CC_NZVC;

// The check of Mismatches looks at d0 and ccr only; pc is there for the DBF test, which tells a
// taken branch by it.
struct cpu_result_t {
    uint32_t d0;
    uint16_t ccr;
    uint32_t pc;
};

// Runs the named one-instruction program with D0, D1 and the condition codes given.
cpu_result_t cpu_run(const std::string& prog, uint32_t d0, uint32_t d1, uint16_t ccr) {
    const auto it = programs().find(prog);
    if (it == programs().end()) {
        ADD_FAILURE() << "no program " << prog;
        // The failure is already recorded by name; the zeros only let the caller's loop go on, and
        // its comparison may then report a mismatch as well.
        return {};
    }
    flatbus_load_words(k_prog, it->second.data(), it->second.size());
    m68k_set_reg(M68K_REG_PC, k_prog);
    // Supervisor state with interrupt mask 7, plus the entry flags in the low byte; the same word
    // goes into helper_regs, so both sides start alike.
    m68k_set_reg(M68K_REG_SR, 0x2700u | ccr);
    m68k_set_reg(M68K_REG_SP, k_ssp);
    m68k_set_reg(M68K_REG_D0, d0);
    m68k_set_reg(M68K_REG_D1, d1);
    step();
    // Read after a single step, so the values are those left by the one instruction under test.
    return {reg(M68K_REG_D0), static_cast<uint16_t>(reg(M68K_REG_SR) & k_ccr_bits), reg(M68K_REG_PC)};
}

// Everything but the status word is zero, because the helpers take their operands as arguments and
// use the registers here only for flags.
native_regs_t helper_regs(uint16_t ccr) {
    native_regs_t r{};
    r.sr = static_cast<uint16_t>(0x2700u | ccr);
    return r;
}

// An operation narrower than a long replaces just the low part of a data register:
// merge<8>(0x12345678, 0xFF) gives 0x123456FF. It also drops whatever a helper returns above its
// size, so those bits are not compared.
template <int BITS> uint32_t merge(uint32_t reg, uint32_t low) {
    return (reg & ~zq_mask<BITS>()) | (low & zq_mask<BITS>());
}

// Counts the cases that differ and prints the first few, so one wrong rule does not flood the log.
class Mismatches {
  public:
    // Takes helper_d0 as the full 32-bit register, since cpu.d0 is one; callers with a sized
    // result must merge it into the old value first.
    void check(const std::string& what, uint32_t d0, uint32_t d1, uint16_t ccr_in, const cpu_result_t& cpu,
               uint32_t helper_d0, uint16_t helper_sr) {
        const uint16_t helper_ccr = helper_sr & k_ccr_bits;
        cases_++;
        if (cpu.d0 == helper_d0 && cpu.ccr == helper_ccr) return;
        // The increment comes before the limit, so cases past the twelfth are still counted and
        // show up in the destructor's total.
        if (++bad_ <= 12)
            ADD_FAILURE() << std::hex << what << " d0=0x" << d0 << " d1=0x" << d1 << " ccr=0x" << ccr_in
                          << ": interpreter d0=0x" << cpu.d0 << " ccr=0x" << cpu.ccr << ", helper d0=0x"
                          << helper_d0 << " ccr=0x" << helper_ccr;
    }
    // The verdict falls when the object leaves scope, so a test needs no closing call. A run that
    // compared nothing fails too, or an empty loop would pass unnoticed.
    ~Mismatches() {
        EXPECT_GT(cases_, 0) << "nothing compared";
        EXPECT_EQ(bad_, 0) << "cases that differ of " << cases_;
    }

  private:
    int cases_ = 0;
    int bad_ = 0;
};

class ZqOps : public ::testing::Test {
  protected:
    // The processor is booted once for the suite and shared by its tests; this works because
    // cpu_run sets the program, PC, SR, SP, D0 and D1 again before each step.
    static void SetUpTestSuite() { boot(M68K_CPU_TYPE_68EC020); }
    // A fatal failure in SetUp keeps the test body from running, which avoids one lookup failure
    // for each case.
    void SetUp() override { ASSERT_FALSE(programs().empty()) << "no programs in " << QV_ZQ_OPS_PROGS_BIN; }
};

// ---- ADD, SUB, CMP, ADDX, SUBX, NEG, TST -------------------------------------------------------

template <int BITS> void arithmetic_at_size(const std::string& sz) {
    Mismatches bad;
    using binary_fn = uint32_t (*)(native_regs_t*, uint32_t, uint32_t);
    struct Op {
        const char* name;
        binary_fn fn;
        bool writes; // CMP leaves the register
    };
    // The argument order is destination, source, matching D0 and D1 in cpu_run. CMP has no result
    // to store, so its lambda uses the comma operator to return 0 and fit the common signature;
    // writes then makes the caller expect D0 unchanged.
    const Op ops[] = {
        {"add", zq_add<BITS>, true},
        {"sub", zq_sub<BITS>, true},
        {"cmp", [](native_regs_t* r, uint32_t d, uint32_t s) { return zq_cmp<BITS>(r, d, s), 0u; }, false},
        {"addx", zq_addx<BITS>, true},
        {"subx", zq_subx<BITS>, true},
    };
    // Each operation and size gets 13 * 13 * 5 = 845 cases. For ADDX the entry flags decide the
    // outcome: byte 0xFF plus 0 with X set gives 0 and a carry, yet Z stays as it was on entry, so
    // CC_X and CC_X | CC_Z must end differently.
    for (const Op& op : ops) {
        const std::string prog = std::string(op.name) + "_" + sz;
        for (uint32_t d : k_values)
            for (uint32_t s : k_values)
                for (uint16_t ccr : k_ccrs) {
                    native_regs_t r = helper_regs(ccr);
                    // The helper runs in its own statement so that r.sr, passed below, already
                    // holds the flags it left; inside the argument list the order of evaluation
                    // would not be fixed.
                    const uint32_t res = op.fn(&r, d, s);
                    bad.check(prog, d, s, ccr, cpu_run(prog, d, s, ccr), op.writes ? merge<BITS>(d, res) : d,
                              r.sr);
                }
    }
    for (uint32_t d : k_values)
        for (uint16_t ccr : k_ccrs) {
            native_regs_t r = helper_regs(ccr);
            const uint32_t neg = zq_neg<BITS>(&r, d);
            bad.check("neg_" + sz, d, 0, ccr, cpu_run("neg_" + sz, d, 0, ccr), merge<BITS>(d, neg), r.sr);
            r = helper_regs(ccr);
            zq_tst<BITS>(&r, d);
            // One interpreter run serves two comparisons, zq_tst here and the zq_cc_nz helper of
            // the same size further down.
            const cpu_result_t tst = cpu_run("tst_" + sz, d, 0, ccr);
            bad.check("tst_" + sz, d, 0, ccr, tst, d, r.sr);
            // The older flag helpers of MOVE and CLR results.
            if constexpr (BITS != 8) {
                // Fresh flags again, otherwise the result left by zq_tst would hide a zq_cc_nz
                // helper that sets nothing.
                r = helper_regs(ccr);
                if constexpr (BITS == 16) zq_cc_nz16(&r, d);
                if constexpr (BITS == 32) zq_cc_nz32(&r, d);
                bad.check("zq_cc_nz of tst_" + sz, d, 0, ccr, tst, d, r.sr);
            }
        }
}

TEST_F(ZqOps, AddSubCmpNegAndTstMatchTheInterpreter) {
    arithmetic_at_size<8>("b");
    arithmetic_at_size<16>("w");
    arithmetic_at_size<32>("l");
}

// ---- Shifts and rotates ------------------------------------------------------------------------

template <int BITS> void shifts_at_size(const std::string& sz) {
    Mismatches bad;
    using shift_fn = uint32_t (*)(native_regs_t*, uint32_t, uint32_t);
    struct Op {
        const char* name;
        shift_fn fn;
    };
    // Each size runs 8 operations on 13 values, 5 flag states and 23 counts, 11960 cases in all,
    // and needs a program for every name built below, such as lsl_b_r and lsl_b_i1 to lsl_b_i8.
    const Op ops[] = {{"lsl", zq_lsl<BITS>},   {"lsr", zq_lsr<BITS>},  {"asl", zq_asl<BITS>},
                      {"asr", zq_asr<BITS>},   {"rol", zq_rol<BITS>},  {"ror", zq_ror<BITS>},
                      {"roxl", zq_roxl<BITS>}, {"roxr", zq_roxr<BITS>}};
    // Register counts are taken modulo 64; 0x103 shows the bits above 5 are ignored.
    const uint32_t reg_counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 0x103};
    for (const Op& op : ops) {
        const std::string base = std::string(op.name) + "_" + sz;
        for (uint32_t v : k_values)
            for (uint16_t ccr : k_ccrs) {
                // The helpers get the raw count and must reduce it themselves: 64 acts as 0 and 65
                // as 1. Counts of 32 and up matter because a C++ shift of a 32-bit value by its
                // width or more is undefined. 9, 17 and 33 are full turns of ROXL and ROXR, whose
                // ring includes X.
                for (uint32_t count : reg_counts) {
                    native_regs_t r = helper_regs(ccr);
                    const uint32_t res = op.fn(&r, v, count);
                    bad.check(base + "_r", v, count, ccr, cpu_run(base + "_r", v, count, ccr),
                              merge<BITS>(v, res), r.sr);
                }
                // The instruction encodes immediate counts 1 to 8 only, and the count is part of
                // the opcode, hence one program per count.
                for (uint32_t n = 1; n <= 8; n++) {
                    native_regs_t r = helper_regs(ccr);
                    const uint32_t res = op.fn(&r, v, n);
                    const std::string prog = base + "_i" + std::to_string(n);
                    // D1 is 0 for the interpreter because the program carries the count itself; n
                    // is passed to check only to be printed.
                    bad.check(prog, v, n, ccr, cpu_run(prog, v, 0, ccr), merge<BITS>(v, res), r.sr);
                }
            }
    }
}

TEST_F(ZqOps, ShiftsAndRotatesMatchTheInterpreter) {
    shifts_at_size<8>("b");
    shifts_at_size<16>("w");
    shifts_at_size<32>("l");
}

// ---- Branch conditions -------------------------------------------------------------------------

TEST_F(ZqOps, BranchConditionsMatchSccOverEveryNzvc) {
    using cond_fn = bool (*)(const native_regs_t*);
    struct Cond {
        const char* name;
        cond_fn fn;
    };
    // "t" and "f" have no helper, so constants stand in for them and the table covers all sixteen
    // conditions of Scc.
    const Cond conds[] = {
        {"t", [](const native_regs_t*) { return true; }},
        {"f", [](const native_regs_t*) { return false; }},
        {"hi", zq_bhi},
        {"ls", zq_bls},
        {"cc", zq_bcc},
        {"cs", zq_bcs},
        {"ne", zq_bne},
        {"eq", zq_beq},
        {"vc", zq_bvc},
        {"vs", zq_bvs},
        {"pl", zq_bpl},
        {"mi", zq_bmi},
        {"ge", zq_bge},
        {"lt", zq_blt},
        {"gt", zq_bgt},
        {"le", zq_ble},
    };
    Mismatches bad;
    // N Z V C are the low four bits of the status word, so counting from 0 to 15 gives each
    // combination once, with X clear.
    for (const Cond& c : conds)
        for (uint16_t nzvc = 0; nzvc < 16; nzvc++) {
            const native_regs_t r = helper_regs(nzvc);
            // Scc writes 0xFF or 0 to the low byte alone. The old byte 0x77 is neither, so a
            // missing write shows. With nzvc 0xA, N and V are both set: "ge" wants 0x123456FF and
            // "lt" 0x12345600.
            const uint32_t want = 0x12345600u | (c.fn(&r) ? 0xFF : 0);
            bad.check(std::string("s") + c.name, 0x12345677u, 0, nzvc,
                      cpu_run(std::string("s") + c.name, 0x12345677u, 0, nzvc), want, r.sr);
        }
}

// ---- Multiply, divide, extend, DBF -------------------------------------------------------------

TEST_F(ZqOps, MultiplyMatchesTheInterpreter) {
    Mismatches bad;
    for (uint32_t d : k_values)
        for (uint32_t s : k_values)
            for (uint16_t ccr : {uint16_t{0}, k_ccr_bits}) {
                native_regs_t r = helper_regs(ccr);
                // The product of two low words fills the whole register, so no merge is needed.
                // 0xFFFF by 0xFFFF gives 0xFFFE0001 here, but 1 from zq_muls, where both are -1.
                const uint32_t u = zq_mulu(&r, d, s);
                bad.check("mulu", d, s, ccr, cpu_run("mulu", d, s, ccr), u, r.sr);
                r = helper_regs(ccr);
                const uint32_t m = zq_muls(&r, d, s);
                bad.check("muls", d, s, ccr, cpu_run("muls", d, s, ccr), m, r.sr);
            }
}

TEST_F(ZqOps, DivideMatchesTheInterpreterIncludingOverflow) {
    Mismatches bad;
    // Chosen around the 16-bit quotient limit: 0x10000 by 1 overflows in both forms, 0x8000 by 1
    // only in the signed one. 0x80000000 by 0xFFFF is the most negative long by -1, whose quotient
    // does not even fit 32 bits.
    const uint32_t dividends[] = {0,          1,          0x7F,       0xFFFF,     0x10000,    0x1FFFF,
                                  0x7FFF8000, 0x7FFFFFFF, 0x80000000, 0xFFFF0000, 0xFFFFFFFF, 0xFFFFFF9C,
                                  0x12345678, 0xA5C3E181, 0x00008000, 0xFFFF8000};
    // Only the low word divides, so 0x12340005 counts as 5; 0xFFFD and 0xFFFF are -3 and -1 for
    // DIVS.
    const uint32_t divisors[] = {1,     2,      3,      0x7F,   0x80,   0xFF,
                                 0x100, 0x7FFF, 0x8000, 0xFFFD, 0xFFFF, 0x12340005};
    for (uint32_t d : dividends)
        for (uint32_t s : divisors)
            for (uint16_t ccr : {uint16_t{0}, k_ccr_bits}) {
                native_regs_t r = helper_regs(ccr);
                uint32_t q = d;
                // True means the helper dealt with the case, not that the quotient fitted: it is
                // expected on overflow too, where q must still match the interpreter's D0.
                // Otherwise q holds remainder and quotient, as for DIVS of -100 by 3: remainder -1
                // and quotient -33, 0xFFFFFFDF.
                EXPECT_TRUE(zq_divu(&r, &q, s));
                bad.check("divu", d, s, ccr, cpu_run("divu", d, s, ccr), q, r.sr);
                r = helper_regs(ccr);
                q = d;
                EXPECT_TRUE(zq_divs(&r, &q, s));
                bad.check("divs", d, s, ccr, cpu_run("divs", d, s, ccr), q, r.sr);
            }
    // A zero divisor (the low word) would trap: the helper refuses and changes nothing.
    for (uint32_t s : {0u, 0x10000u}) {
        // Both helpers run in turn on the same r and q, so a change by either one shows in the
        // checks after them.
        native_regs_t r = helper_regs(CC_X | CC_N);
        uint32_t q = 1234;
        EXPECT_FALSE(zq_divu(&r, &q, s));
        EXPECT_FALSE(zq_divs(&r, &q, s));
        EXPECT_EQ(q, 1234u);
        EXPECT_EQ(r.sr, 0x2700 | CC_X | CC_N);
    }
}

TEST_F(ZqOps, ExtendMatchesTheInterpreter) {
    Mismatches bad;
    using ext_fn = void (*)(native_regs_t*, uint32_t*);
    const std::pair<const char*, ext_fn> exts[] = {
        {"ext_w", zq_ext_w}, {"ext_l", zq_ext_l}, {"extb_l", zq_extb_l}};
    for (const auto& [name, fn] : exts)
        for (uint32_t v : k_values)
            for (uint16_t ccr : {uint16_t{0}, k_ccr_bits}) {
                native_regs_t r = helper_regs(ccr);
                uint32_t x = v;
                // The helper changes the full register in place and must itself keep what the
                // instruction keeps. From 0x80, ext_w gives 0xFF80, ext_l leaves 0x80 since the
                // low word is positive, and extb_l gives 0xFFFFFF80.
                fn(&r, &x);
                bad.check(name, v, 0, ccr, cpu_run(name, v, 0, ccr), x, r.sr);
            }
}

TEST_F(ZqOps, DbfCountsTheLowWordDownPastZero) {
    // The upper word must never borrow: 0x12340000 becomes 0x1234FFFF and ends the loop, while
    // 0x00010001 becomes 0x00010000 and goes on.
    const uint32_t counters[] = {0, 1, 2, 0x8000, 0xFFFF, 0x12340000, 0x1234FFFF, 0x00010001};
    for (uint32_t d : counters) {
        SCOPED_TRACE(testing::Message() << "D0 0x" << std::hex << d);
        const cpu_result_t cpu = cpu_run("dbf", d, 0, 0);
        uint32_t reg_value = d;
        const bool again = zq_dbf(&reg_value);
        EXPECT_EQ(reg_value, cpu.d0);
        // The program branches to its own start, so a PC back at k_prog means the branch was
        // taken, which is what zq_dbf reports by returning true.
        EXPECT_EQ(again, cpu.pc == k_prog) << "the interpreter went on at 0x" << std::hex << cpu.pc;
    }
}

} // namespace
