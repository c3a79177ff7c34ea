// Verify mode on the real board, interpreter and runtime: a verification still pending when the
// frame's first run ends is finished before the frame interrupt (level 2) is taken, so the game's
// interrupt code never runs in the middle of a routine being verified.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "native/kz_native_table.h"
#include "native/vexa_native.h"
#include "native/vexamem_shim.h"
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t STACK = 0x41FF00;
constexpr uint32_t LEVEL2_VECTOR = 0x68; // autovector of interrupt level 2
constexpr uint32_t LEVEL3_VECTOR = 0x6C;
constexpr uint32_t DONE = 0x2000;        // NOP, BRA.S DONE
constexpr uint32_t LEVEL2 = 0x2200;      // copies the routine's mark, counts itself, RTE
constexpr uint32_t LEVEL3 = 0x2300;      // RTE
constexpr uint32_t R_SLOW = 0x1000;      // counts D1 down from SLOW_LOOPS, marks its end, returns
constexpr uint32_t MARK = 0x400500;      // the routine's last write
constexpr uint32_t MARK_SEEN = 0x400501; // MARK as the level-2 code found it
constexpr uint32_t LEVEL2_RUNS = 0x400502;
// Long enough for the interpreter's run of the routine to outlast the frame's first run, well
// inside what the scheduler gives a pending verification to finish.
constexpr uint32_t SLOW_LOOPS = 100000;

struct Rom {
    std::vector<uint8_t> b = std::vector<uint8_t>(0x4000, 0);
    uint32_t at = 0;
    Rom& org(uint32_t a) {
        at = a;
        return *this;
    }
    Rom& w(uint16_t x) {
        b[at] = uint8_t(x >> 8);
        b[at + 1] = uint8_t(x);
        at += 2;
        return *this;
    }
    Rom& l(uint32_t x) { return w(uint16_t(x >> 16)).w(uint16_t(x)); }
};

std::string program_zip() {
    Rom r;
    r.org(0).l(STACK).l(DONE);
    r.org(LEVEL2_VECTOR).l(LEVEL2).l(LEVEL3);
    r.org(DONE).w(0x4E71).w(0x60FC);
    r.org(R_SLOW).w(0x223C).l(SLOW_LOOPS);          // MOVE.L #SLOW_LOOPS,D1
    r.w(0x5381).w(0x66FC);                          // loop: SUBQ.L #1,D1; BNE.S loop
    r.w(0x13FC).w(0x0001).l(MARK);                  // MOVE.B #1,MARK
    r.w(0x588F).w(0x6000).w(uint16_t(DONE - r.at)); // ADDQ.L #4,A7; BRA.W DONE
    r.org(LEVEL2).w(0x13F9).l(MARK).l(MARK_SEEN);   // MOVE.B MARK,MARK_SEEN
    r.w(0x5239).l(LEVEL2_RUNS).w(0x4E73);           // ADDQ.B #1,LEVEL2_RUNS; RTE
    r.org(LEVEL3).w(0x4E73);
    return romset_fixture::write_program_set(r.b, "verify_frame_prog.zip");
}

// The native double: the same end state at once.
int32_t slow(native_mem_t* fm, native_regs_t* r) {
    r->d[1] = 0;
    wr8(fm, MARK, 1);
    return 0;
}

int32_t rts_slow(native_mem_t* fm, native_regs_t* r) {
    return kz_native_rts(slow, R_SLOW, fm, r);
}

const native_entry_t ROWS[] = {{R_SLOW, 0, rts_slow, "Zq 0x001000", {}}};

} // namespace

TEST(VerifyFrame, PendingVerificationEndsBeforeTheFrameInterrupt) {
    auto owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    char err[256] = "";
    ASSERT_EQ(vexa_init(m, program_zip().c_str(), err, sizeof err), 0) << err;
    run_cycles(m, 200); // reset, then the DONE loop
    vexa_native_set_table(ROWS, 1);
    vexa_native_set_filter(nullptr, 0, nullptr, 0);
    vexa_native_enable(m, 1);

    // The routine is entered as if called from DONE, at the start of a frame, with interrupts on.
    for (int i = 0; i < 4; i++) vexa_bus_wr8(m, STACK + i, DONE >> (24 - 8 * i));
    m68k_set_reg(M68K_REG_A7, STACK);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_reg(M68K_REG_PC, R_SLOW);
    vexa_run_frame(m);

    EXPECT_EQ(m->wram[LEVEL2_RUNS & 0xFFFF], 1) << "the frame interrupt was taken once";
    EXPECT_EQ(m->wram[MARK_SEEN & 0xFFFF], 1) << "the level-2 code ran after the routine's end";
    EXPECT_FALSE(vexa_native_verify_pending());
    const native_entry_stats_t* s = kz_native_entry_stats(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->calls, 1u);
    ASSERT_EQ(s->verified, 1u) << "the verification ends within the frame";
    EXPECT_EQ(s->mismatches, 0u);
    EXPECT_GT(s->interp_cycles, uint64_t(FRAME_CYCLES_BEFORE_IRQ2))
        << "the interpreter's run outlasts the frame's first run, so it was pending at its end";
    m68k_set_instr_hook_callback(nullptr);
    vexa_free(m);
}
