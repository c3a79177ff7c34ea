// The instruction hook, roll-back, verify mode and profiles on the real board and interpreter. The
// table below is linked in place of the real one: each row's routine is a native double of a tiny
// 68000 snippet in the test's program ROM.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "native/kz_native_table.h"
#include "native/vexa_native.h"
#include "native/vexamem_shim.h"
#include "sound/korvu_oq.h"
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Program addresses of the snippets.
constexpr uint32_t DONE = 0x2000;  // NOP, BRA.S DONE
// A second idle loop, so a test can tell a jump to a replaced return address from a plain return
// to DONE.
constexpr uint32_t DONE2 = 0x2100; // NOP, BRA.S DONE2
constexpr uint32_t R_ROLL = 0x1000;
constexpr uint32_t R_PORT = 0x1100;
constexpr uint32_t R_DONE_OK = 0x1200;
constexpr uint32_t R_SLOT = 0x1300;
constexpr uint32_t R_CONT = 0x1400;
constexpr uint32_t R_COUNT = 0x1500;
constexpr uint32_t R_DIFF = 0x1600;
constexpr uint32_t R_STUCK = 0x1700;
constexpr uint32_t R_POKE = 0x1800;
constexpr uint32_t R_BIG = 0x1900;
constexpr uint32_t R_LOOP = 0x1A00;
constexpr uint32_t R_FLOOD = 0x1B00;
constexpr uint32_t R_LONG = 0x1C00;
constexpr uint32_t CALL_LOOP = 0x0800; // calls R_COUNT for ever
// The push takes 6 bytes and BRA.W takes 4, so the code after the call starts at CALL_LOOP + 10 =
// 0x080A. Changing the snippet at CALL_LOOP means changing this sum too.
constexpr uint32_t CALL_RET = CALL_LOOP + 10;
// Lies in work RAM, at offset 0x1FF00. call() puts the return address in STACK to STACK + 3, so a
// routine that returned properly leaves A7 at STACK + 4.
constexpr uint32_t STACK = 0x41FF00;
constexpr uint32_t PORT = 0xC00000; // shared RAM: a port for native code

// ---- 68000 encodings used by the snippets
struct Rom {
    // The 16 KB image is zero-filled and the emitters do not check bounds, so a new snippet must
    // lie below 0x4000 and clear of its neighbours, which are 0x100 bytes apart at the closest
    // among the routines.
    std::vector<uint8_t> b = std::vector<uint8_t>(0x4000, 0);
    uint32_t at = 0;
    Rom& org(uint32_t a) {
        at = a;
        return *this;
    }
    // High byte first, because the 68000 fetches its words big-endian.
    Rom& w(uint16_t x) {
        b[at] = uint8_t(x >> 8);
        b[at + 1] = uint8_t(x);
        at += 2;
        return *this;
    }
    Rom& l(uint32_t x) { return w(uint16_t(x >> 16)).w(uint16_t(x)); }
    // A byte immediate still takes a whole extension word with the value in its low half, so the
    // instruction is 8 bytes long: opcode, immediate, long address.
    Rom& move_b_abs(uint8_t v, uint32_t a) { return w(0x13FC).w(v).l(a); } // MOVE.B #v,a.L
    Rom& addq_b_abs(uint32_t a) { return w(0x5239).l(a); }                 // ADDQ.B #1,a.L
    Rom& move_l_d0(uint32_t v) { return w(0x203C).l(v); }                  // MOVE.L #v,D0
    Rom& push_l(uint32_t v) { return w(0x2F3C).l(v); }                     // MOVE.L #v,-(A7)
    Rom& pop4() { return w(0x588F); }                                      // ADDQ.L #4,A7
    Rom& pop8() { return w(0x508F); }                                      // ADDQ.L #8,A7
    // The displacement counts from the word after the opcode, which is where `at` stands once the
    // opcode is out; hence two statements. In R_ROLL the opcode sits at 0x100A, `at` is then
    // 0x100C, and DONE gives 0x2000 - 0x100C = 0x0FF4. A backward jump wraps to a negative 16-bit
    // value: from CALL_RET to CALL_LOOP it is 0x0800 - 0x080C = 0xFFF4.
    Rom& bra(uint32_t to) {                                                // BRA.W to
        w(0x6000);
        return w(uint16_t(to - at));
    }
    Rom& self() { return w(0x60FE); } // BRA.S *
};

// Builds the program set on the first call and hands out the same path afterwards, so every
// Machine in the process boots from one image.
std::string program_zip() {
    static std::string path;
    if (!path.empty()) return path;
    Rom r;
    // The 68000 reset vectors: the initial stack pointer at address 0 and the initial program
    // counter at 4.
    r.org(0).l(STACK).l(DONE);
    // A NOP ahead of each idle loop, so that no cycle count is folded by the branch-to-self skip.
    r.org(DONE).w(0x4E71).w(0x60FC);
    r.org(DONE2).w(0x4E71).w(0x60FC);
    // The snippets drop the stacked return address and branch to a fixed place instead of using
    // RTS. This one writes 0x400101 while its native double writes 0x400100, so the two bytes show
    // separately what each side did.
    r.org(R_ROLL).move_b_abs(0x77, 0x400101).pop4().bra(DONE);
    r.org(R_PORT).move_b_abs(0x42, PORT).pop4().bra(DONE);
    // Loads a value other than the double's 0xC0DE, so D0 tells which side ran.
    r.org(R_DONE_OK).move_l_d0(0x1234).pop4().bra(DONE);
    r.org(R_SLOT).move_l_d0(0x1234).pop4().bra(DONE);
    // The push is 6 bytes long, so the MOVE.B starts at R_CONT + 6, the address where the native
    // double hands over. The final pop of 8 removes the pushed long together with the return
    // address.
    r.org(R_CONT).push_l(0x0BADF00D).move_b_abs(0x99, 0x400102).pop8().bra(DONE);
    // Does exactly what count() does, in RAM and on the port, so a verification of this row has to
    // come out clean. It leaves through CALL_RET, which keeps the calling loop going.
    r.org(R_COUNT).addq_b_abs(0x400200).move_b_abs(0x10, PORT + 0x10).pop4().bra(CALL_RET);
    r.org(R_DIFF).move_b_abs(0xAA, 0x400300).pop4().bra(DONE);
    // Branches back to its own entry, so the interpreter keeps passing the hooked address and
    // never reaches a return.
    r.org(R_STUCK).w(0x4E71).w(0x60FC); // NOP, BRA.S R_STUCK
    r.org(R_POKE).pop4().bra(DONE);
    r.org(R_BIG).pop4().bra(DONE);
    r.org(R_LOOP).move_b_abs(0x66, 0x400401).pop4().bra(DONE);
    r.org(R_FLOOD).move_b_abs(0x67, 0x400402).pop4().bra(DONE);
    r.org(R_LONG).pop4().bra(DONE);
    r.org(CALL_LOOP).push_l(CALL_RET).bra(R_COUNT);
    r.org(CALL_RET).bra(CALL_LOOP);
    path = romset_fixture::write_program_set(r.b, "native_prog.zip");
    return path;
}

// ---- Native doubles

vexa_machine_t* board = nullptr;
// What the sound board held straight after the native port write; -1 means that the routine has
// not run, as no byte read can give it.
int port_seen_during_call = -1;

// Writes one byte three times and then bails with -1. The roll-back has to end at the value from
// before the first write; stopping at an intermediate one would leave 0x11 or 0x22.
int32_t roll(native_mem_t* fm, native_regs_t*) {
    for (uint32_t v : {0x11u, 0x22u, 0x33u}) wr8(fm, 0x400100, v);
    wr16(fm, 0x600000, 0xBEEF); // sprite RAM
    return -1;
}

// Bails after a write that has already reached the sound board. Unlike RAM, that write cannot be
// taken back, so the interpreter's rerun sends it a second time.
int32_t port(native_mem_t* fm, native_regs_t*) {
    wr8(fm, PORT, 0x42);
    port_seen_during_call = oq_dpram_read8(board->sound, 0);
    return -1;
}

uint32_t eeprom_advance_seen = 0;

// Completes without touching A7 or PC, which leaves the return to the wrapper.
int32_t ok(native_mem_t* fm, native_regs_t* r) {
    eeprom_advance_seen = vexa_eeprom_advance(fm, 10);
    r->d[0] = 0xC0DE; // the 68000 code loads 0x1234
    r->sr = 0x2300;   // mask 3, every condition code clear
    return 0;
}

// Overwrites the return address in its stack slot and pops it itself. The wrapper must notice the
// moved A7: a second pop would leave A7 at STACK + 8.
int32_t slot(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, r->a[7], DONE2);
    r->a[7] += 4;
    return 0;
}

// Does only the first instruction of the snippet, with a different pushed value, and names the
// second instruction as the place to go on. The return address stays on the stack for the
// interpreted rest to drop.
int32_t cont(native_mem_t* fm, native_regs_t* r) {
    r->a[7] -= 4;
    wr32(fm, r->a[7], 0x12345678);
    r->pc = R_CONT + 6;
    return 0;
}

int32_t count(native_mem_t* fm, native_regs_t*) {
    wr8(fm, 0x400200, rd8(fm, 0x400200) + 1);
    wr8(fm, PORT + 0x10, 0x10);
    return 0;
}

// Differs from the snippet in three ways at once: another RAM value, a port write that the snippet
// lacks, and a changed D0. The mismatch text has to name all three.
int32_t diff(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, 0x400300, 0xBB);
    wr8(fm, PORT + 0x20, 1);
    r->d[0] = 5;
    return 0;
}

// Returns at once as if complete, so only the interpreter's side of a verification hangs.
int32_t stuck(native_mem_t*, native_regs_t*) {
    return 0;
}

// RAM bytes the native run writes and the 68000 code (a bare return) does not.
std::vector<uint32_t> pokes;
int32_t poke(native_mem_t* fm, native_regs_t*) {
    for (uint32_t a : pokes) wr8(fm, a, 0xEE);
    return 0;
}

// More RAM writes than the journal's first capacity, then a bail.
constexpr uint32_t BIG_BASE = 0x401000;
constexpr uint32_t BIG_WRITES = 5000;
// The last write hits the first byte again, so the journal holds that address at both ends, on
// either side of any growth. Undoing the entries in the wrong order would leave 0xFF there instead
// of the original byte.
int32_t big(native_mem_t* fm, native_regs_t*) {
    for (uint32_t i = 0; i < BIG_WRITES; i++) wr8(fm, BIG_BASE + i, 0xFF);
    wr8(fm, BIG_BASE, 0x00);
    return -1;
}

// A walk that bad data never lets end: it writes one byte, then only reads.
int32_t loop(native_mem_t* fm, native_regs_t*) {
    // The one RAM change of the call, made before the endless reads so that there is something to
    // roll back.
    wr8(fm, 0x400400, 0x55);
    for (uint32_t a = 0;; a++)
        if (rd8(fm, 0x400000 + (a & 0xFFFF)) == 0x100) return 0;
}

// A fill that bad data never lets end: every byte written goes into the journal.
int32_t flood(native_mem_t* fm, native_regs_t*) {
    // Goes round the same 0x4000 bytes, so the journal grows with the number of writes and not
    // with the number of different addresses.
    for (uint32_t a = 0;; a++) wr8(fm, 0x404000 + (a & 0x3FFF), a);
}

// As long as the longest legitimate call known: about 1.1 million accesses, a million RAM bytes
// written (here the playfield RAM, cleared over and over, then read back).
constexpr uint32_t LONG_PF = 0x610000;
// 0x3000 longs are 0xC000 bytes.
constexpr uint32_t LONG_PF_LONGS = 0x3000; // the whole playfield RAM
constexpr uint32_t LONG_WRITES = 262144;   // longs
// Together with the writes this makes 262144 + 819232 = 1081376 accesses.
constexpr uint32_t LONG_READS = 819232;
int32_t long_call(native_mem_t* fm, native_regs_t*) {
    for (uint32_t i = 0; i < LONG_WRITES; i++) wr32(fm, LONG_PF + 4 * (i % LONG_PF_LONGS), i);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < LONG_READS; i++) sum += rd8(fm, LONG_PF + i % (4 * LONG_PF_LONGS));
    // Using the sum keeps the reads from being optimised away. It is at most 819232 * 255 =
    // 208904160, far below 0xFFFFFFFF, so the call always completes.
    return sum == 0xFFFFFFFF ? -1 : 0;
}

// Makes a plain function with the row's signature out of a routine and its address, both fixed at
// compile time, so that each row goes through kz_native_rts and its return handling.
template <native_routine_fn F, uint32_t A> int32_t rts(native_mem_t* fm, native_regs_t* r) {
    return kz_native_rts(F, A, fm, r);
}

constexpr uint32_t ALL = 0xFFFFFFFF;

} // namespace

// A const at namespace scope is local to its file by default; `extern` gives the table the
// external linkage it needs to stand in for the real one.
extern const native_entry_t kz_native_table[] = {
    {R_ROLL, 0, rts<roll, R_ROLL>, "Zq 0x001000", {}},
    {R_PORT, 0, rts<port, R_PORT>, "Zq 0x001100", {}},
    {R_DONE_OK, 0, rts<ok, R_DONE_OK>, "Zq 0x001200", {}},
    {R_SLOT, 0, rts<slot, R_SLOT>, "Zq 0x001300", {}},
    {R_CONT, 0, rts<cont, R_CONT>, "Zq 0x001400", {}},
    {R_COUNT, 0, rts<count, R_COUNT>, "Zq 0x001500", {}},
    {R_DIFF, 0, rts<diff, R_DIFF>, "Zq 0x001600", {ALL}},
    {R_STUCK, 0, rts<stuck, R_STUCK>, "Zq 0x001700", {}},
    {R_POKE, 0, rts<poke, R_POKE>, "Zq 0x001800", {}},
    {R_BIG, 0, rts<big, R_BIG>, "Zq 0x001900", {}},
    {R_LOOP, 0, rts<loop, R_LOOP>, "Zq 0x001A00", {}},
    {R_FLOOD, 0, rts<flood, R_FLOOD>, "Zq 0x001B00", {}},
    {R_LONG, 0, rts<long_call, R_LONG>, "Zq 0x001C00", {}},
};
// Has to match the number of rows above. The tests also expect 13 as the hook count in the totals
// and in the report text.
extern const int kz_native_count = 13;

// The runtime runs this table, not the program's.
const bool table_set = (vexa_native_set_table(kz_native_table, kz_native_count), true);

namespace {

// Tab-separated address, status and average cycles. R_COUNT, R_DIFF, R_STUCK and R_POKE are left
// out, so they are not run natively in normal mode. R_DONE_OK costs 250 where the others cost 100,
// so its charge can be recognised.
const char* const PROFILE = "001000\tclean\t100\n"
                            "001100\tclean\t100\n"
                            "001200\tclean\t250\n"
                            "001300\tclean\t100\n"
                            "001400\tclean\t100\n"
                            "001900\tclean\t100\n"
                            "001A00\tclean\t100\n"
                            "001B00\tclean\t100\n"
                            "001C00\tclean\t100\n";

int row_of(uint32_t a) {
    for (int i = 0; i < kz_native_count; i++)
        if (kz_native_table[i].addr == a) return i;
    return -1;
}

// Only for addresses in the table and while the hook tables exist: row_of() gives -1 for an
// unknown address, and the result is dereferenced unchecked.
const native_entry_stats_t& stats_of(uint32_t a) {
    return *kz_native_entry_stats(row_of(a));
}

// A slice can end before either instruction of the idle loop, the NOP or the branch two bytes on,
// so both addresses count as idle.
bool idle_at(uint32_t pc, uint32_t loop) {
    return pc == loop || pc == loop + 2;
}

int port_writes = 0;
// Counts only the byte at PORT itself, so the other bus writes of a run do not disturb the number.
void count_port_writes(uint32_t a, uint8_t) {
    port_writes += a == PORT;
}

// Boots a real board into the DONE loop and sets up the native runtime on it, in verify mode if
// `verify` is nonzero. The CPU core, the hook and the runtime's tables are global, so the set-up
// of one Machine replaces that of another.
struct Machine {
    std::unique_ptr<vexa_machine_t> owner = std::make_unique<vexa_machine_t>();
    // Must stay declared after `owner`, because members are initialised in declaration order and
    // this one reads it.
    vexa_machine_t* m = owner.get();
    explicit Machine(int verify) {
        char err[256] = "";
        EXPECT_EQ(vexa_init(m, program_zip().c_str(), err, sizeof err), 0) << err;
        board = m;
        // Runs before the hooks are enabled, so the reset leaves no trace in the counters that the
        // tests compare exactly.
        run_cycles(m, 200); // reset, then the DONE loop
        // Clears any row filter, so that every test starts with the whole table.
        vexa_native_set_filter(nullptr, 0, nullptr, 0);
        vexa_native_enable(m, verify);
        // Verify mode samples rows without a profile, but normal mode runs only profiled ones, so
        // the profile is needed here alone.
        if (!verify) {
            EXPECT_EQ(vexa_native_profile_load_string(PROFILE), 9);
        }
    }
    ~Machine() {
        // The callback belongs to the CPU core and not to the machine, so it is taken out before
        // the machine goes away.
        m68k_set_instr_hook_callback(nullptr);
        vexa_free(m);
        board = nullptr;
    }
    // Enters a routine as if a JSR from `ret` had called it.
    void call(uint32_t pc, uint32_t ret = DONE) {
        // Stores the return address high byte first, as a JSR would leave it: DONE becomes 00 00
        // 20 00.
        for (int i = 0; i < 4; i++) vexa_bus_wr8(m, STACK + i, ret >> (24 - 8 * i));
        m68k_set_reg(M68K_REG_A7, STACK);
        m68k_set_reg(M68K_REG_PC, pc);
    }
    uint32_t reg(int n) { return m68k_get_reg(nullptr, n); }
};

} // namespace

TEST(NativeHook, BailRollsBackRepeatedWrites) {
    Machine b(0);
    b.m->wram[0x100] = 0x5A;
    // The native 0xBEEF covers spr[0] and spr[1], so both bytes have to come back, which shows
    // that the journal covers sprite RAM as well as work RAM.
    b.m->spr[0] = 0x01;
    b.call(R_ROLL);
    run_cycles(b.m, 200);
    EXPECT_EQ(b.m->wram[0x100], 0x5A) << "three writes, one old value";
    EXPECT_EQ(b.m->spr[0], 0x01);
    EXPECT_EQ(b.m->spr[1], 0x00);
    EXPECT_EQ(b.m->wram[0x101], 0x77) << "the interpreter ran the routine";
    EXPECT_TRUE(idle_at(b.reg(M68K_REG_PC), DONE)) << std::hex << b.reg(M68K_REG_PC);
    EXPECT_EQ(b.reg(M68K_REG_A7), STACK + 4);
    const native_entry_stats_t& s = stats_of(R_ROLL);
    EXPECT_EQ(s.calls, 1u);
    EXPECT_EQ(s.bailouts, 1u);
    EXPECT_EQ(s.mmio_bailouts, 0u);
    // A bailed call charges nothing; its time is that of the interpreted run.
    EXPECT_EQ(s.native_cycles, 0u);
}

TEST(NativeHook, PortWritesOfABailingCallAreCounted) {
    Machine b(0);
    b.m->write_hook = count_port_writes;
    port_writes = 0;
    b.call(R_PORT);
    run_cycles(b.m, 200);
    EXPECT_EQ(port_seen_during_call, 0x42) << "the sound board saw the write at once";
    EXPECT_EQ(port_writes, 2) << "once by the native call, once more by the interpreter";
    EXPECT_EQ(stats_of(R_PORT).mmio_bailouts, 1u);
    native_stats_t t;
    vexa_native_stats(&t);
    // Counts every row of the table, including the four that the profile leaves out.
    EXPECT_EQ(t.hooks, 13u);
    EXPECT_EQ(t.calls, 1u);
    EXPECT_EQ(t.bailouts, 1u);
    EXPECT_EQ(t.mmio_bailouts, 1u);
    b.m->write_hook = nullptr;
}

TEST(NativeHook, CompletedCallResumesAtTheStackedReturnAddress) {
    Machine b(0);
    // 0x2715 is supervisor state, interrupt mask 7 and condition codes 0x15. The routine returns
    // 0x2300, so the merged result takes 0x23 from the routine and 0x15 from here.
    m68k_set_reg(M68K_REG_SR, 0x2715); // X, Z, C set
    m68k_set_reg(M68K_REG_D0, 0);
    b.call(R_DONE_OK);
    const int64_t before = b.m->total_cycles;
    // Only 50 cycles are asked for, so an advance of 250 or more has to come from the cost in the
    // profile.
    run_cycles(b.m, 50);
    EXPECT_EQ(b.reg(M68K_REG_D0), 0xC0DEu);
    EXPECT_TRUE(idle_at(b.reg(M68K_REG_PC), DONE)) << std::hex << b.reg(M68K_REG_PC);
    EXPECT_EQ(b.reg(M68K_REG_A7), STACK + 4) << "the wrapper popped the return address";
    EXPECT_EQ(b.reg(M68K_REG_SR), 0x2315u) << "mask from the routine, condition codes kept";
    EXPECT_EQ(stats_of(R_DONE_OK).native_cycles, 250u);
    EXPECT_GE(b.m->total_cycles - before, 250) << "the cost is charged as emulated time";
    EXPECT_EQ(b.m->native_cycles_pending, 0) << "the slice loop took it";
    // A routine that replaced its own return slot and popped it resumes at the new value, without
    // a second pop.
    b.call(R_SLOT);
    run_cycles(b.m, 50);
    EXPECT_TRUE(idle_at(b.reg(M68K_REG_PC), DONE2)) << std::hex << b.reg(M68K_REG_PC);
    EXPECT_EQ(b.reg(M68K_REG_A7), STACK + 4);
}

TEST(NativeHook, ExplicitPcContinuesInTheRoutine) {
    Machine b(0);
    b.call(R_CONT);
    run_cycles(b.m, 200);
    EXPECT_EQ(b.m->wram[0x102], 0x99) << "the interpreter ran the rest";
    // Had the interpreter started from the entry, its own push of 0x0BADF00D would have left 0x0B
    // in this byte.
    EXPECT_EQ(vexa_bus_rd8(b.m, STACK - 4), 0x12) << "the native push, not the 68000 code's";
    EXPECT_TRUE(idle_at(b.reg(M68K_REG_PC), DONE)) << std::hex << b.reg(M68K_REG_PC);
    EXPECT_EQ(b.reg(M68K_REG_A7), STACK + 4);
    EXPECT_EQ(stats_of(R_CONT).calls, 1u);
}

TEST(NativeHook, OnlyTheRowsOwnEvenAddressRuns) {
    Machine b(0);
    // Calls the hook directly with 0x1201, 0x1202 and 0x11FF, the neighbours of the row's address
    // 0x1200.
    for (uint32_t pc : {R_DONE_OK + 1, R_DONE_OK + 2, R_DONE_OK - 1}) kz_hook(pc);
    EXPECT_EQ(stats_of(R_DONE_OK).calls, 0u);
    // Blocked and unprofiled rows stay interpreted.
    b.call(R_COUNT);
    run_cycles(b.m, 100);
    EXPECT_EQ(stats_of(R_COUNT).calls, 0u);
    // At least 1 and not exactly 1: the snippet leaves through CALL_RET, which calls it again for
    // as long as the cycles last.
    EXPECT_GE(b.m->wram[0x200], 1);
}

TEST(NativeVerify, SamplesFirst300AndEvery256th) {
    Machine b(1);
    std::atomic<bool> stop{false};
    // Polls the totals from a second thread for the whole run, so the counters are read while the
    // emulation updates them.
    std::thread reader([&] {
        native_stats_t t;
        while (!stop.load()) vexa_native_stats(&t);
    });
    b.call(CALL_LOOP);
    m68k_set_reg(M68K_REG_A7, STACK);
    m68k_set_reg(M68K_REG_PC, CALL_LOOP);
    // Visits counted so far and the samples taken by then: every visit up to the 300th, then the
    // 512th, the 768th, ...
    struct Step {
        uint64_t visits, samples;
    };
    // Visit 256 already falls within the first 300, so the next sample is 512, then 768. The one
    // after that would be 1024, which is why 1000 visits still give 302 samples.
    const Step steps[] = {{300, 300}, {511, 300}, {512, 301}, {767, 301}, {768, 302}, {1000, 302}};
    // The loop below goes one cycle at a time so that it can stop at the exact visit. It also
    // waits for a pending verification, because the comparison of a sample happens only after the
    // interpreter has finished the routine.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.visits);
        while (stats_of(R_COUNT).verify_seen < st.visits || vexa_native_verify_pending()) run_cycles(b.m, 1);
        EXPECT_EQ(stats_of(R_COUNT).verify_seen, st.visits);
        EXPECT_EQ(stats_of(R_COUNT).calls, st.samples);
    }
    stop = true;
    reader.join();
    const native_entry_stats_t& s = stats_of(R_COUNT);
    EXPECT_EQ(s.verify_seen, 1000u);
    EXPECT_EQ(s.calls, 302u);
    EXPECT_EQ(s.verified, 302u);
    EXPECT_EQ(s.mismatches, 0u);
    EXPECT_GT(s.interp_cycles, 0u);
    // 1000 % 256 = 232. If the native increments of the 302 samples were kept, the counter would
    // run ahead of the visits.
    EXPECT_EQ(b.m->wram[0x200], 1000 % 256) << "the interpreter's results, once per visit";
    // A verification borrows the machine's write hook while it is pending, so the hook has to be
    // empty again once the last one is over.
    EXPECT_EQ(b.m->write_hook, nullptr);

    // The profile of this run, and the same loaded back in normal mode.
    const std::string path = ::testing::TempDir() + "verify.prof";
    ASSERT_EQ(vexa_native_profile_save(path.c_str()), 0);
    std::ifstream f(path);
    std::stringstream text;
    text << f.rdbuf();
    char line[128];
    std::snprintf(line, sizeof line, "001500\tclean\t%llu\t302\t0\tZq 0x001500\n",
                  (unsigned long long)(s.interp_cycles / 302));
    EXPECT_EQ(text.str(), std::string("# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n") + line);
    // Kept in a local because `s` refers to live counters and the runtime is set up again on the
    // next line.
    const int32_t avg = int32_t(s.interp_cycles / 302);
    vexa_native_enable(b.m, 0);
    ASSERT_EQ(vexa_native_profile_load(path.c_str()), 0);
    EXPECT_EQ(stats_of(R_COUNT).cost, avg);
    EXPECT_EQ(stats_of(R_COUNT).blocked, 0);
    // The saved file holds only the row that was verified, so loading it leaves the other rows
    // blocked.
    EXPECT_EQ(stats_of(R_DONE_OK).blocked, 1);
}

TEST(NativeVerify, MismatchIsReportedWithItsDifferences) {
    Machine b(1);
    // The snippet never touches D0, so this fixes the interpreter's value in the expected text at
    // 00000000.
    m68k_set_reg(M68K_REG_D0, 0);
    b.call(R_DIFF);
    testing::internal::CaptureStderr();
    run_cycles(b.m, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(vexa_native_verify_pending());
    EXPECT_EQ(err,
              "VERIFY MISMATCH 001600 Zq 0x001600 (call 1, frame 0): D0 interp=00000000 native=00000005; "
              "wram[400300] interp=aa native=bb; mmio writes interp=0 native=1;;\n");
    EXPECT_EQ(b.m->wram[0x300], 0xAA) << "the game goes on with the interpreter's results";
    const native_entry_stats_t& s = stats_of(R_DIFF);
    EXPECT_EQ(s.verified, 1u);
    EXPECT_EQ(s.mismatches, 1u);

    const std::string path = ::testing::TempDir() + "dirty.prof";
    ASSERT_EQ(vexa_native_profile_save(path.c_str()), 0);
    std::ifstream f(path);
    std::string header, row;
    std::getline(f, header);
    std::getline(f, row);
    // 13 characters are the six-digit address, a tab, "dirty" and another tab; the cycle count
    // after them is not compared.
    EXPECT_EQ(row.substr(0, 13), "001600\tdirty\t");

    char buf[1024] = "";
    FILE* out = fmemopen(buf, sizeof buf, "w");
    vexa_native_report(out);
    // Closing the stream flushes the text into buf, so it comes before any look at the buffer.
    std::fclose(out);
    EXPECT_NE(
        std::string(buf).find("native: 13 hooks, 1 calls, 0 bailouts (0 after MMIO writes), 1 verified, "
                              "1 mismatches"),
        std::string::npos)
        << buf;
    char row_line[128];
    // With a single verified call the average equals interp_cycles, so no division is needed here.
    std::snprintf(row_line, sizeof row_line,
                  "  001600 %-40s calls=1 bail=0 verified=1 mism=1 avg_cycles=%llu\n", "Zq 0x001600",
                  (unsigned long long)s.interp_cycles);
    EXPECT_NE(std::string(buf).find(row_line), std::string::npos) << buf;
}

TEST(NativeVerify, RoutineThatNeverReturnsTimesOut) {
    Machine b(1);
    b.call(R_STUCK);
    testing::internal::CaptureStderr();
    // Just long enough to enter the routine and open the verification, which then waits for a
    // return that never comes.
    run_cycles(b.m, 10);
    EXPECT_TRUE(vexa_native_verify_pending());
    // The interpreter alone, without the sound board, to keep the four million visits quick.
    while (vexa_native_verify_pending()) m68k_execute(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "VERIFY TIMEOUT 001700\n");
    // A timeout counts neither as verified nor as a mismatch, since there was no finished
    // interpreter run to compare with.
    EXPECT_EQ(stats_of(R_STUCK).verified, 0u);
    EXPECT_EQ(stats_of(R_STUCK).mismatches, 0u);
    EXPECT_EQ(b.m->write_hook, nullptr);
}

TEST(NativeVerify, BailRestoresRamAndLeavesNothingPending) {
    Machine b(1);
    b.m->wram[0x100] = 0x5A;
    b.call(R_ROLL);
    run_cycles(b.m, 200);
    EXPECT_EQ(b.m->wram[0x100], 0x5A);
    EXPECT_EQ(stats_of(R_ROLL).bailouts, 1u);
    // After a bail there is no native result to compare, so the interpreter's rerun must not be
    // treated as the second half of a sample.
    EXPECT_FALSE(vexa_native_verify_pending());
}

namespace {
// Stands in for realloc and always fails, to play an exhausted heap.
void* no_memory(void*, size_t) {
    return nullptr;
}
} // namespace

TEST(NativeVerify, SampleWithoutImagesRunsInterpreted) {
    Machine b(1);
    // Set after the Machine is built, so that its set-up still gets memory and only the images of
    // the sample fail. Passing nullptr afterwards brings the usual allocator back for later tests.
    kz_native_set_allocator(no_memory);
    b.call(R_DONE_OK);
    run_cycles(b.m, 50);
    kz_native_set_allocator(nullptr);
    EXPECT_EQ(stats_of(R_DONE_OK).calls, 0u);
    EXPECT_EQ(stats_of(R_DONE_OK).verify_seen, 1u);
    EXPECT_FALSE(vexa_native_verify_pending());
    EXPECT_EQ(b.reg(M68K_REG_D0), 0x1234u) << "the interpreter ran it";
}

TEST(NativeHookDeath, JournalThatCannotGrowStopsTheRun) {
    // The "threadsafe" style starts the test binary afresh for the child process, so the failing
    // allocator set inside the block never reaches the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Machine b(0);
            kz_native_set_allocator(no_memory);
            b.call(R_ROLL);
            run_cycles(b.m, 200);
        },
        testing::ExitedWithCode(1), "out of memory for the RAM journal");
}

TEST(NativeAccessors, BytesComposeBigEndianAtAnyAlignment) {
    Machine b(0);
    // Places 0x11 to 0x66 at offsets 0x401 to 0x406. The odd start matters: a 68000 word access
    // there would be an address error, so the accessors have to work byte by byte.
    for (uint32_t i = 0; i < 6; i++) b.m->wram[0x401 + i] = uint8_t(0x11 * (i + 1));
    EXPECT_EQ(kz_nb_rd16(0x400401), 0x1122u);
    EXPECT_EQ(kz_nb_rd32(0x400401), 0x11223344u);
    EXPECT_EQ(kz_nb_rd32(0x400403), 0x33445566u);
    kz_nb_wr32(0x400501, 0xA1B2C3D4);
    EXPECT_EQ(b.m->wram[0x500], 0x00);
    EXPECT_EQ(b.m->wram[0x501], 0xA1);
    EXPECT_EQ(b.m->wram[0x504], 0xD4);
    kz_nb_wr16(0x400601, 0xBEEF);
    EXPECT_EQ(b.m->wram[0x601], 0xBE);
    EXPECT_EQ(b.m->wram[0x602], 0xEF);
}

namespace {
std::vector<std::pair<uint32_t, uint8_t>> bus_writes;
void record_bus_write(uint32_t a, uint8_t v) {
    bus_writes.push_back({a, v});
}
} // namespace

TEST(NativeAccessors, LongAcrossTheEndOfProgramRomSendsOnlyItsUpperBytesToTheBus) {
    Machine b(0);
    // The long starts two bytes before the end of program ROM: 0x11 and 0x22 fall on ROM and are
    // dropped, while 0x33 and 0x44 land on 0x200000 and 0x200001.
    const uint32_t rom_before = kz_nb_rd16(0x1FFFFE);
    bus_writes.clear();
    b.m->write_hook = record_bus_write;
    kz_nb_wr32(0x1FFFFE, 0x11223344);
    b.m->write_hook = nullptr;
    EXPECT_EQ(kz_nb_rd16(0x1FFFFE), rom_before) << "program ROM is never written";
    const std::vector<std::pair<uint32_t, uint8_t>> want = {{0x200000, 0x33}, {0x200001, 0x44}};
    EXPECT_EQ(bus_writes, want);
}

TEST(NativeAccessors, UpperHalfOfTheWorkRamWindowMirrorsTheLower) {
    Machine b(0);
    // The window spans 0x400000 to 0x43FFFF over 0x20000 bytes of RAM, so 0x420010 is offset 0x10
    // again. The last case has a nonzero top byte, which must be ignored as on the 24-bit address
    // bus.
    const struct {
        uint32_t addr;
        size_t offset;
    } cases[] = {
        {0x400010, 0x10}, {0x420010, 0x10}, {0x41FFFF, 0x1FFFF}, {0x43FFFF, 0x1FFFF}, {0xFF420020, 0x20}};
    uint8_t v = 0x40;
    for (const auto& c : cases) {
        // Each case writes a new value. Several cases share an offset, and a constant value would
        // let a lost write pass unnoticed.
        kz_nb_wr8(c.addr, ++v);
        EXPECT_EQ(b.m->wram[c.offset], v) << std::hex << c.addr;
        // Flipping bit 17 moves the address to the same byte in the other half of the window.
        EXPECT_EQ(kz_nb_rd8(c.addr ^ 0x20000), v) << "the other half reads it, " << std::hex << c.addr;
        native_mem_t* fm = kz_native_fm();
        EXPECT_EQ(vexa_ptr(fm, c.addr), &b.m->wram[c.offset]) << std::hex << c.addr;
    }
}

TEST(NativeAccessors, PointerOutsideRamIsOnePrivateCell) {
    Machine b(0);
    native_mem_t* fm = kz_native_fm();
    EXPECT_EQ(vexa_ptr(fm, 0x600002), &b.m->spr[2]);
    EXPECT_EQ(vexa_ptr(fm, 0x630000), &b.m->pivot[0]);
    // A program ROM address yields a usable pointer and not null, and every other address outside
    // RAM has to give the same one.
    uint8_t* const cell = vexa_ptr(fm, 0x001000);
    ASSERT_NE(cell, nullptr);
    for (uint32_t a : {0x1FFFFFu, 0x4A0000u, 0xC00000u, 0x800000u}) {
        EXPECT_EQ(vexa_ptr(fm, a), cell) << std::hex << a;
    }
    const uint8_t* const lo = reinterpret_cast<const uint8_t*>(b.m);
    EXPECT_FALSE(cell >= lo && cell < lo + sizeof(vexa_machine_t)) << "never a byte of the machine";
}

TEST(NativeAccessors, EepromEntriesAdvanceTheBusyTimeAndReadDataOut) {
    {
        // This block ends before the verifying Machine is built, because the two would share the
        // one CPU core and runtime.
        Machine b(0);
        native_mem_t* fm = kz_native_fm();
        b.m->eeprom.busy_ns = 1000;
        // 1000 - 300 leaves 700. Advancing by 5000 from there has to stop at 0, where a plain
        // unsigned subtraction would wrap to a huge busy time.
        EXPECT_EQ(vexa_eeprom_advance(fm, 300), 700u);
        EXPECT_EQ(vexa_eeprom_advance(fm, 5000), 0u) << "no wrap-around";
        // Selected, the data-out line is the ready/busy status.
        b.m->eeprom.state = 1;
        b.m->eeprom.busy_ns = 50;
        EXPECT_EQ(vexa_eeprom_do(fm), 0u);
        b.m->eeprom.busy_ns = 0;
        EXPECT_EQ(vexa_eeprom_do(fm), 1u);
        b.m->eeprom.state = 0;
        // A value the call cannot leave by accident, so the 0 expected below has to come from the
        // routine. The verify case below starts from 0 for the same reason, as it expects nonzero.
        eeprom_advance_seen = 99;
        b.call(R_DONE_OK);
        run_cycles(b.m, 50);
        EXPECT_EQ(stats_of(R_DONE_OK).calls, 1u);
        EXPECT_EQ(eeprom_advance_seen, 0u) << "a ready chip has no busy time left";
    }
    // During the native run of a verification the entry does nothing and answers nonzero.
    Machine v(1);
    eeprom_advance_seen = 0;
    v.call(R_DONE_OK);
    run_cycles(v.m, 50);
    EXPECT_EQ(stats_of(R_DONE_OK).calls, 1u);
    EXPECT_NE(eeprom_advance_seen, 0u);
}

TEST(NativeHook, JournalGrownPastItsFirstCapacityRollsEveryByteBack) {
    Machine b(0);
    // Neighbouring bytes differ, so a roll-back that is shifted or incomplete shows up at the
    // first wrong byte.
    for (uint32_t i = 0; i < BIG_WRITES; i++) b.m->wram[BIG_BASE - VEXA_WRAM_BASE + i] = uint8_t(i * 7 + 1);
    // The second round starts with the journal already grown, which checks that its reuse works as
    // well as its growth.
    for (int round = 0; round < 2; round++) {
        b.call(R_BIG);
        run_cycles(b.m, 200);
        for (uint32_t i = 0; i < BIG_WRITES; i++)
            ASSERT_EQ(b.m->wram[BIG_BASE - VEXA_WRAM_BASE + i], uint8_t(i * 7 + 1))
                << "round " << round << ", byte " << std::hex << BIG_BASE + i;
    }
    EXPECT_EQ(stats_of(R_BIG).bailouts, 2u);
}

TEST(NativeVerify, StackWindowAndByteCountInTheMismatchText) {
    const std::string head = "VERIFY MISMATCH 001800 Zq 0x001800 (call 1, frame 0):";
    const struct {
        const char* what;
        // Bytes from STACK - 256 to STACK + 7 are left out of the comparison; the cases poke both
        // edges and the first byte beyond each. STACK to STACK + 3 is not poked, as it holds the
        // return address that the native side still needs.
        std::vector<uint32_t> pokes;
        std::string text; // empty: clean
    } cases[] = {
        {"window edges",
         {STACK - 257, STACK - 256, STACK + 7, STACK + 8},
         " wram[41fdff] interp=00 native=ee; wram[41ff08] interp=00 native=ee;"},
        {"inside the window only", {STACK - 256, STACK - 1, STACK + 4, STACK + 7}, ""},
        {"six bytes",
         {0x400400, 0x400401, 0x400402, 0x400403, 0x400404, 0x400405},
         " wram[400400] interp=00 native=ee; wram[400401] interp=00 native=ee; wram[400402] interp=00 "
         "native=ee; wram[400403] interp=00 native=ee; wram[400404] interp=00 native=ee; wram[400405] "
         "interp=00 native=ee;"},
        {"seven bytes",
         {0x400400, 0x400401, 0x400402, 0x400403, 0x400404, 0x400405, 0x630010},
         " wram[400400] interp=00 native=ee; wram[400401] interp=00 native=ee; wram[400402] interp=00 "
         "native=ee; wram[400403] interp=00 native=ee; wram[400404] interp=00 native=ee; wram[400405] "
         "interp=00 native=ee; (+1 more bytes)"},
    };
    for (const auto& c : cases) {
        // A fresh machine for each case restarts the row's counters, which is why the expected
        // text always says "call 1".
        Machine b(1);
        for (uint32_t a : c.pokes) {
            // Clears the byte so that the interpreter's side reads 00 in the text. The pointer is
            // null for an address outside RAM, hence the test.
            if (uint8_t* p = vexa_ram_ptr(b.m, a)) *p = 0;
        }
        pokes = c.pokes;
        b.call(R_POKE);
        testing::internal::CaptureStderr();
        run_cycles(b.m, 200);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(vexa_native_verify_pending()) << c.what;
        EXPECT_EQ(stats_of(R_POKE).verified, 1u) << c.what;
        EXPECT_EQ(stats_of(R_POKE).mismatches, c.text.empty() ? 0u : 1u) << c.what;
        EXPECT_EQ(err, c.text.empty() ? "" : head + c.text + "\n") << c.what;
    }
    // The list is global, so it is emptied for the tests that follow.
    pokes.clear();
}

TEST(NativeVerify, FourthMismatchOfARowIsCountedSilently) {
    Machine b(1);
    pokes = {0x400400};
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; i++) {
        b.call(R_POKE);
        run_cycles(b.m, 200);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    pokes.clear();
    std::string want;
    // Only the first three mismatches are printed, while the counters go on to 5. Each line shows
    // interp=00 because the interpreter's state is kept, so no 0xEE survives into the next call.
    for (int call = 1; call <= 3; call++)
        want += "VERIFY MISMATCH 001800 Zq 0x001800 (call " + std::to_string(call) +
                ", frame 0): wram[400400] interp=00 native=ee;\n";
    EXPECT_EQ(err, want);
    EXPECT_EQ(stats_of(R_POKE).mismatches, 5u);
    native_stats_t t;
    vexa_native_stats(&t);
    EXPECT_EQ(t.mismatches, 5u);
}

TEST(NativeEnable, SecondSetUpEndsThePendingVerificationOnItsOwnMachine) {
    Machine b(1);
    b.call(R_STUCK);
    run_cycles(b.m, 10);
    ASSERT_TRUE(vexa_native_verify_pending());
    ASSERT_EQ(b.m->write_hook, imm_hook);
    auto other = std::make_unique<vexa_machine_t>();
    // Gives the new machine a hook of its own, so that clearing the hook on the wrong machine
    // would be noticed.
    other->write_hook = record_bus_write;
    vexa_native_enable(other.get(), 0);
    EXPECT_FALSE(vexa_native_verify_pending());
    EXPECT_EQ(b.m->write_hook, nullptr) << "the old machine no longer logs for a verification";
    EXPECT_EQ(other->write_hook, record_bus_write) << "the new machine's own hook is kept";
    // `other` is destroyed before `b`, being declared later, so the runtime is first moved back to
    // the machine that outlives it.
    vexa_native_enable(b.m, 1);
}

TEST(NativeEnable, SecondSetUpWithoutMemoryLeavesNoHookBehind) {
    Machine b(0);
    // The first set-up has already succeeded, so this checks that a failing second one also takes
    // the earlier hooks away.
    kz_native_set_allocator(no_memory);
    testing::internal::CaptureStderr();
    vexa_native_enable(b.m, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    kz_native_set_allocator(nullptr);
    EXPECT_EQ(err, "native: out of memory for the hook tables; recompiled code stays off\n");
    native_stats_t t;
    vexa_native_stats(&t);
    EXPECT_EQ(t.hooks, 0u);
    // Without the tables there are no entry stats, so stats_of() must not be used from here on.
    EXPECT_EQ(kz_native_entry_stats(0), nullptr);
    m68k_set_reg(M68K_REG_D0, 0);
    b.call(R_DONE_OK);
    run_cycles(b.m, 100);
    EXPECT_EQ(b.reg(M68K_REG_D0), 0x1234u) << "the interpreter runs every routine";
}

// The runaway tests stop their calls at smaller limits than the real ones, which cost seconds under
// the thread sanitizer; the longest legitimate call runs under the real ones.
constexpr uint64_t SMALL_BUDGET = 1u << 20;
// Counted in journal entries, one for each byte written, and not in bytes of memory.
constexpr size_t SMALL_JOURNAL = 1u << 18;
// Holds the small limits for one test. Zeros in the destructor bring the real limits back even if
// the test leaves early, so the later tests are not cut short.
struct SmallLimits {
    SmallLimits() { kz_native_set_limits(SMALL_BUDGET, SMALL_JOURNAL); }
    ~SmallLimits() { kz_native_set_limits(0, 0); }
};

// A call that runs away on bad data ends at the call budget: its writes are rolled back, the
// interpreter runs the routine, and the first stop of the row says so on standard error once.
TEST(NativeRunaway, EndlessWalkIsStoppedRolledBackAndInterpreted) {
    const SmallLimits limits;
    Machine b(0);
    b.m->wram[0x400] = 0x11;
    testing::internal::CaptureStderr();
    // Two rounds show that the message appears once for the row while the counters go up each
    // time.
    for (int round = 0; round < 2; round++) {
        b.call(R_LOOP);
        run_cycles(b.m, 200);
        EXPECT_EQ(b.m->wram[0x400], 0x11) << "round " << round << ": the native write is rolled back";
        EXPECT_EQ(b.m->wram[0x401], 0x66) << "round " << round << ": the interpreter ran the routine";
        EXPECT_TRUE(idle_at(b.reg(M68K_REG_PC), DONE)) << std::hex << b.reg(M68K_REG_PC);
        EXPECT_EQ(b.reg(M68K_REG_A7), STACK + 4);
        // Cleared so that the second round has to prove again that the interpreter ran.
        b.m->wram[0x401] = 0;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "native: Zq 0x001A00 ran away (over 1048576 memory accesses in one call); rolled back, "
                   "left to the interpreter\n");
    const native_entry_stats_t& s = stats_of(R_LOOP);
    EXPECT_EQ(s.calls, 2u);
    EXPECT_EQ(s.bailouts, 2u);
    EXPECT_EQ(s.runaways, 2u);
    EXPECT_EQ(s.native_cycles, 0u);
    native_stats_t t;
    vexa_native_stats(&t);
    EXPECT_EQ(t.runaways, 2u);
    EXPECT_EQ(t.bailouts, 2u);

    // The report counts the stops, in the totals and on the routine's line.
    char buf[4096] = "";
    // One byte less than the buffer, so that its last zero stays and the text can be read as a
    // string.
    FILE* f = fmemopen(buf, sizeof buf - 1, "w");
    ASSERT_NE(f, nullptr);
    vexa_native_report(f);
    std::fclose(f);
    const std::string report = buf;
    EXPECT_NE(report.find("native: 13 hooks, 2 calls, 2 bailouts (0 after MMIO writes), 2 runaway"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("  001A00 Zq 0x001A00                              calls=2 bail=2 runaway=2\n"),
              std::string::npos)
        << report;
}

// The journal of a call that writes without end stops growing at its limit: the call is stopped
// there, rolled back, and the memory asked for never passes the limit.
size_t largest_request = 0;
// Passes each request through to realloc and remembers the largest, which shows how far the
// journal tried to grow.
void* counting_realloc(void* old, size_t bytes) {
    largest_request = std::max(largest_request, bytes);
    return std::realloc(old, bytes);
}

TEST(NativeRunaway, JournalPastItsLimitIsStoppedWithoutGrowing) {
    const SmallLimits limits;
    Machine b(0);
    for (uint32_t i = 0; i < 0x4000; i++) b.m->wram[0x4000 + i] = uint8_t(i * 3 + 1);
    largest_request = 0;
    kz_native_set_allocator(counting_realloc);
    testing::internal::CaptureStderr();
    b.call(R_FLOOD);
    run_cycles(b.m, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    kz_native_set_allocator(nullptr);
    // 262144 entries * 8 bytes = 2097152 bytes at most.
    EXPECT_LE(largest_request, SMALL_JOURNAL * 8) << "an entry is an address and a byte, 8 bytes";
    // 262144 writes over 0x4000 bytes go round 16 times, so the undo has to get back past 16 old
    // values for each byte.
    for (uint32_t i = 0; i < 0x4000; i++)
        ASSERT_EQ(b.m->wram[0x4000 + i], uint8_t(i * 3 + 1)) << "byte " << std::hex << 0x404000 + i;
    EXPECT_EQ(b.m->wram[0x402], 0x67) << "the interpreter ran the routine";
    EXPECT_EQ(err, "native: Zq 0x001B00 ran away (over 262144 bytes written in one call); rolled back, "
                   "left to the interpreter\n");
    EXPECT_EQ(stats_of(R_FLOOD).runaways, 1u);
    EXPECT_EQ(stats_of(R_FLOOD).bailouts, 1u);
}

// The real limits, far above the longest legitimate call known.
static_assert(NATIVE_CALL_BUDGET >= 16 * (LONG_WRITES + LONG_READS));
// The factor 4 is there because a long write journals four bytes: 16 * 4 * 262144 = 16777216
// entries.
static_assert(NATIVE_JOURNAL_LIMIT >= 16 * 4 * LONG_WRITES);

TEST(NativeRunaway, LongestLegitimateCallRunsNatively) {
    Machine b(0);
    testing::internal::CaptureStderr();
    b.call(R_LONG);
    run_cycles(b.m, 200);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const native_entry_stats_t& s = stats_of(R_LONG);
    EXPECT_EQ(s.calls, 1u);
    EXPECT_EQ(s.bailouts, 0u);
    EXPECT_EQ(s.runaways, 0u);
    EXPECT_EQ(s.native_cycles, 100u);
    // The last playfield long was last written with i = 258047 (0x3EFFF) and not with LONG_WRITES
    // - 1 (0x3FFFF). The low bytes agree because 0x3000 is a multiple of 256; another playfield
    // size could break this check.
    EXPECT_EQ(b.m->pf[4 * (LONG_PF_LONGS - 1) + 3], uint8_t(LONG_WRITES - 1)) << "the native writes stay";
}

// In verify mode a stopped native run is a bail-out: RAM is put back and nothing is left pending.
TEST(NativeRunaway, VerifySampleThatRunsAwayIsABail) {
    const SmallLimits limits;
    Machine b(1);
    b.m->wram[0x400] = 0x11;
    testing::internal::CaptureStderr();
    b.call(R_LOOP);
    run_cycles(b.m, 200);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("native: Zq 0x001A00 ran away"), std::string::npos) << err;
    EXPECT_FALSE(vexa_native_verify_pending());
    EXPECT_EQ(b.m->wram[0x400], 0x11);
    EXPECT_EQ(b.m->wram[0x401], 0x66) << "the interpreter ran the routine";
    const native_entry_stats_t& s = stats_of(R_LOOP);
    EXPECT_EQ(s.calls, 1u);
    EXPECT_EQ(s.bailouts, 1u);
    EXPECT_EQ(s.runaways, 1u);
    // No comparison took place, so the sample counts as a call and a bail-out but not as verified.
    EXPECT_EQ(s.verified, 0u);
}
