// The interpreter core: CPU types, register access, contexts, the execute loop and timeslice,
// interrupts, STOP, reset, exception frames and the bus-error entry.
#include "cpu/m68kcpu.h"
#include "cpu/m68kinternal.h"
#include "cpu_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace cpu_test;

namespace {

constexpr uint16_t k_nop = 0x4E71;

int g_ack_result;
// Returns whatever the test last stored, for any level, and leaves the interrupt input as it is. A
// test using it must lower the line itself.
int ack(int) {
    return g_ack_result;
}

TEST(CpuTypes, TypeNumbersRoundTripAndInvalidNumbersChangeNothing) {
    for (unsigned n = 1; n <= 10; n++) {
        boot(n);
        EXPECT_EQ(reg(M68K_REG_CPU_TYPE), n);
        // 0 and 11 lie just outside the valid range 1 to 10, so both calls must leave type n
        // selected.
        m68k_set_cpu_type(0);
        m68k_set_cpu_type(11);
        EXPECT_EQ(reg(M68K_REG_CPU_TYPE), n);
    }
    boot(M68K_CPU_TYPE_68000);
    m68k_set_cpu_type(M68K_CPU_TYPE_68LC040);
    EXPECT_EQ(m68ki_cpu.address_mask, 0x00FFFFFFu) << "68LC040 keeps the previous address mask";
    m68k_set_cpu_type(M68K_CPU_TYPE_SCC68070);
    EXPECT_EQ(m68ki_cpu.address_mask, 0xFFFFFFFFu);
    EXPECT_EQ(m68ki_cpu.type_bit, 0x400u);
    EXPECT_EQ(m68ki_cpu.cycles_reset_instr, 130);
}

TEST(CpuRegisters, StatusRegisterPackingAndMasks) {
    boot(M68K_CPU_TYPE_68000);
    // Supervisor mode with interrupt mask 7. The mask 0xFFE0 leaves the five condition flags out
    // of the comparison.
    EXPECT_EQ(reg(M68K_REG_SR) & 0xFFE0, 0x2700u);
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    // 0xA71F is T1 (0x8000), S (0x2000), mask 7 (0x0700) and the five flags (0x1F). The bits the
    // 68000 lacks read back as zero.
    EXPECT_EQ(reg(M68K_REG_SR), 0xA71Fu);
    boot(M68K_CPU_TYPE_68EC020);
    m68k_set_reg(M68K_REG_SR, 0xFFFF);
    // The 68EC020 also keeps T0 (0x4000) and M (0x1000), which turns 0xA71F into 0xF71F.
    EXPECT_EQ(reg(M68K_REG_SR), 0xF71Fu);
}

TEST(CpuRegisters, SrWriteThroughSetRegDoesNotSwapStacks) {
    boot(M68K_CPU_TYPE_68EC020);
    m68k_set_reg(M68K_REG_A7, 0x1234);
    // Clears S in the flags only. A7 is not exchanged with a banked value, so the same 0x1234 now
    // counts as the user stack pointer.
    m68k_set_reg(M68K_REG_SR, 0x0000);
    EXPECT_EQ(reg(M68K_REG_A7), 0x1234u);
    EXPECT_EQ(reg(M68K_REG_USP), 0x1234u) << "user mode: USP is the active A7";
}

TEST(CpuRegisters, BankedStackPointers) {
    boot(M68K_CPU_TYPE_68EC020);
    m68k_set_reg(M68K_REG_A7, 0x5000);
    EXPECT_EQ(reg(M68K_REG_ISP), 0x5000u) << "S set, M clear: ISP is A7";
    // Bank slot 0 holds the inactive USP, slot 4 the ISP and slot 6 the MSP. The pointer in use
    // lives in A7, and its slot may be stale.
    m68ki_cpu.stack_bank[4] = 0x4444;
    m68ki_cpu.stack_bank[6] = 0x6666;
    m68k_set_reg(M68K_REG_SR, 0x3000); // S and M
    EXPECT_EQ(reg(M68K_REG_ISP), 0x4444u);
    // Setting M without a swap leaves 0x5000 in A7, which is now read as the MSP, while the ISP
    // comes from slot 4. The planted 0x6666 must not show up.
    EXPECT_EQ(reg(M68K_REG_MSP), 0x5000u);
    // The ISP is inactive here, so the write lands in its bank slot. The MSP write below goes to
    // A7 because that stack is active.
    m68k_set_reg(M68K_REG_ISP, 0x4440);
    EXPECT_EQ(m68ki_cpu.stack_bank[4], 0x4440u);
    m68k_set_reg(M68K_REG_MSP, 0x5550);
    EXPECT_EQ(reg(M68K_REG_A7), 0x5550u);
    m68k_set_reg(M68K_REG_USP, 0x1110);
    EXPECT_EQ(m68ki_cpu.stack_bank[0], 0x1110u);
}

TEST(CpuRegisters, OtherRegisterNumbers) {
    boot(M68K_CPU_TYPE_68EC020);
    // Where write and read differ, the register is narrower than the value: SFC and DFC keep three
    // bits (0x1F gives 7, 0xFA gives 2) and IR keeps sixteen. PREF_ADDR and the unknown number 40
    // read as 0 whatever is written.
    struct {
        int reg;
        uint32_t write, read;
    } cases[] = {
        {M68K_REG_D3, 0xDEADBEEF, 0xDEADBEEF},
        {M68K_REG_A2, 0x12345678, 0x12345678},
        {M68K_REG_SFC, 0x1F, 7},
        {M68K_REG_DFC, 0xFA, 2},
        {M68K_REG_VBR, 0x100000, 0x100000},
        {M68K_REG_CACR, 5, 5},
        {M68K_REG_CAAR, 9, 9},
        {M68K_REG_PPC, 0x2222, 0x2222},
        {M68K_REG_IR, 0x14E71, 0x4E71},
        {M68K_REG_PREF_ADDR, 77, 0},
        {40, 1, 0},
    };
    for (auto& c : cases) {
        m68k_set_reg(c.reg, c.write);
        EXPECT_EQ(reg(c.reg), c.read) << "register " << c.reg;
    }
}

TEST(CpuContext, CopiesTheWholeRecord) {
    boot(M68K_CPU_TYPE_68EC020);
    EXPECT_EQ(m68k_context_size(), sizeof(m68k_cpu_state));
    // A null buffer copies nothing and still returns the size, so callers can use it to size their
    // storage.
    EXPECT_EQ(m68k_get_context(nullptr), sizeof(m68k_cpu_state));
    std::vector<unsigned char> saved(m68k_context_size());
    m68k_set_reg(M68K_REG_D0, 0x11);
    m68k_get_context(saved.data());
    EXPECT_EQ(m68k_get_reg(saved.data(), M68K_REG_D0), 0x11u);
    EXPECT_EQ(m68k_get_reg(saved.data(), M68K_REG_CPU_TYPE), 3u);
    // Type and D0 are both changed after the save, so the restore has to bring back the CPU type
    // as well as the registers.
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    m68k_set_reg(M68K_REG_D0, 0x22);
    // A null context is ignored, so D0 keeps 0x22.
    m68k_set_context(nullptr);
    EXPECT_EQ(reg(M68K_REG_D0), 0x22u);
    m68k_set_context(saved.data());
    EXPECT_EQ(reg(M68K_REG_D0), 0x11u);
    EXPECT_EQ(reg(M68K_REG_CPU_TYPE), 3u);
}

TEST(CpuExecute, ResetCyclesAreChargedByTheNextCall) {
    boot(M68K_CPU_TYPE_68000);
    m68k_pulse_reset();
    // The reset costs 40 cycles, more than the budget of 1. The call returns the whole reset cost
    // and stops before the first fetch.
    EXPECT_EQ(m68k_execute(1), 40);
    EXPECT_EQ(reg(M68K_REG_PC), k_prog) << "no instruction ran";

    boot(M68K_CPU_TYPE_68EC020);
    for (int i = 0; i < 600; i++) flatbus_poke16(k_prog + 2 * i, k_nop);
    m68k_pulse_reset();
    EXPECT_EQ(reg(M68K_REG_SR) & 0xFF00, 0x2700u);
    int used = m68k_execute(1000);
    // 1000 less 4 reset cycles leaves 996, which is 498 NOPs. The 600 words poked above keep the
    // run inside the program.
    EXPECT_EQ(used, 996) << "budget 996 after the reset, in NOPs of 2";
    EXPECT_EQ(m68k_cycles_run(), 996);
}

TEST(CpuExecute, ZeroBudgetRunsOneInstructionAndTimesliceCanBeModified) {
    boot(M68K_CPU_TYPE_68000, {k_nop, k_nop, k_nop});
    // The budget is tested after an instruction, not before, so even 0 runs one NOP of 4 cycles.
    EXPECT_EQ(m68k_execute(0), 4);
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 2);
    m68k_modify_timeslice(-3);
    EXPECT_EQ(m68k_cycles_run(), 4);
    // The NOP left 0 - 4 = -4 and the change of -3 makes it -7. The slice's starting budget moves
    // by the same amount, so cycles run stays at 4.
    EXPECT_EQ(m68k_cycles_remaining(), -7);
}

unsigned g_hook_calls;
void hook_jump(unsigned int pc) {
    g_hook_calls++;
    // The PC test limits the jump to the first address. Without it, each later instruction would
    // be sent back to the same place.
    if (pc == k_prog) m68k_set_reg(M68K_REG_PC, k_prog + 0x100);
}

TEST(CpuExecute, HookRunsBeforeEachInstructionAndMayMoveThePc) {
    boot(M68K_CPU_TYPE_68EC020, {0x4AFC});
    flatbus_poke16(k_prog + 0x100, k_nop);
    g_hook_calls = 0;
    m68k_set_instr_hook_callback(hook_jump);
    EXPECT_EQ(step(), 2) << "the NOP at the new PC ran, not the ILLEGAL";
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 0x102);
    EXPECT_EQ(g_hook_calls, 1u);
    m68k_set_instr_hook_callback(nullptr);
}

TEST(CpuExceptions, UnmatchedWordFrameOn68000And68020) {
    boot(M68K_CPU_TYPE_68000, {0x4AFB});
    // Sets Z on top of the supervisor state, giving the stacked status word a known value to
    // compare.
    m68k_set_reg(M68K_REG_SR, 0x2704);
    EXPECT_EQ(step(), 34);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 6);
    EXPECT_EQ(flatbus_peek16(k_ssp - 6), 0x2704);
    // The 68000 frame is six bytes: SR at the new A7, then the PC two bytes above it.
    EXPECT_EQ(flatbus_peek32(k_ssp - 4), k_prog);
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 16);

    boot(M68K_CPU_TYPE_68EC020, {0x4AFB});
    EXPECT_EQ(step(), 20);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 8);
    EXPECT_EQ(flatbus_peek32(k_ssp - 6), k_prog);
    // The 68EC020 adds a fourth word holding the format in its top four bits and the vector offset
    // below: format 0, vector 4 times 4 is 0x0010.
    EXPECT_EQ(flatbus_peek16(k_ssp - 2), 0x0010);
}

TEST(CpuExceptions, VectorBaseAndLineExceptions) {
    boot(M68K_CPU_TYPE_68EC020, {0x4AFC});
    m68k_set_reg(M68K_REG_VBR, 0x100000);
    // Vector 4 sits at VBR + 4 * 4. The new target differs from the default handler, so a read
    // that ignored VBR would fail the check.
    flatbus_poke32(0x100010, 0x3000);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), 0x3000u);

    struct {
        unsigned type;
        uint16_t word;
        uint32_t vector;
        int cycles;
    } cases[] = {
        {M68K_CPU_TYPE_68000, 0xA123, 10, 34}, {M68K_CPU_TYPE_68000, 0xF800, 11, 34},
        {M68K_CPU_TYPE_68010, 0xA000, 10, 4},  {M68K_CPU_TYPE_68EC020, 0xAFFF, 10, 20},
        {M68K_CPU_TYPE_68000, 0x4AFC, 4, 34},  {M68K_CPU_TYPE_68010, 0x4AFC, 4, 38},
    };
    for (auto& c : cases) {
        boot(c.type, {c.word});
        EXPECT_EQ(step(), c.cycles) << std::hex << c.word;
        EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * c.vector) << std::hex << c.word;
        // The PC is two bytes above A7 in both the six-byte and the eight-byte frame, so one check
        // serves all types here.
        EXPECT_EQ(flatbus_peek32(reg(M68K_REG_A7) + 2), k_prog) << "stacked PC is the instruction itself";
    }
}

TEST(CpuExceptions, PrivilegeViolationSwapsToTheInterruptStack) {
    boot(M68K_CPU_TYPE_68EC020, {0x46FC, 0x2700}); // MOVE #$2700,SR
    // Writing SR this way does not swap stacks, so the test sets up both by hand: A7 as the user
    // stack and bank slot 4 as the interrupt stack.
    m68k_set_reg(M68K_REG_SR, 0x0000);
    m68k_set_reg(M68K_REG_A7, k_usp);
    m68ki_cpu.stack_bank[4] = k_ssp;
    EXPECT_EQ(step(), 34);
    // Entry saves the user A7 in slot 0 before loading slot 4. The frame then goes on the
    // interrupt stack, with vector 8 stored as offset 0x20.
    EXPECT_EQ(m68ki_cpu.stack_bank[0], k_usp);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 8);
    EXPECT_EQ(flatbus_peek16(k_ssp - 2), 0x0020);
    EXPECT_EQ(flatbus_peek32(k_ssp - 6), k_prog);
    EXPECT_EQ(reg(M68K_REG_SR) & 0x2000, 0x2000u);
}

TEST(CpuExceptions, TrapClassFramesOnEachType) {
    // The trap class is raised through its entry directly; the families that raise it come later.
    boot(M68K_CPU_TYPE_68EC020);
    // prev_pc is the trapping instruction and pc the one after it. They differ so the checks below
    // can tell which went into which frame field.
    m68ki_cpu.prev_pc = 0x1000;
    m68ki_cpu.pc = 0x1002;
    m68ki_cpu.ir = 0x4AFB; // no table cycles
    // A known starting count lets the exception's cost be read as a difference.
    m68ki_remaining_cycles = 100;
    m68ki_exception_trap(5);
    EXPECT_EQ(m68ki_remaining_cycles, 100 - 38);
    uint32_t sp = reg(M68K_REG_A7);
    // Format 2 takes 12 bytes: SR, the next PC, the format word 0x2014 (vector 5 times 4 is 0x14)
    // and the address of the trapping instruction.
    EXPECT_EQ(sp, k_ssp - 12);
    EXPECT_EQ(flatbus_peek32(sp + 2), 0x1002u);
    EXPECT_EQ(flatbus_peek16(sp + 6), 0x2014);
    EXPECT_EQ(flatbus_peek32(sp + 8), 0x1000u);

    boot(M68K_CPU_TYPE_68000);
    m68ki_cpu.prev_pc = 0x1000;
    m68ki_cpu.pc = 0x1002;
    m68ki_cpu.ir = 0x4AFB;
    m68ki_exception_trap(5);
    // The 68000 has no format 2, so only SR and the next PC are stacked and prev_pc is not kept.
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 6);
    EXPECT_EQ(flatbus_peek32(k_ssp - 4), 0x1002u);
}

TEST(CpuInterrupts, MaskEdgeAndAcknowledge) {
    boot(M68K_CPU_TYPE_68EC020, {k_nop, k_nop, k_nop, k_nop});
    m68k_set_irq(6); // mask 7: not taken
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 2);
    // Lowering the mask to 5 lets the still-raised level 6 through. The autovector is 24 + 6 = 30,
    // and its offset 30 * 4 = 0x78 goes in the frame.
    m68k_set_reg(M68K_REG_SR, 0x2500);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 30 + 2) << "autovector 30 taken, then its NOP";
    // Entry raises the mask to the accepted level, so another level 6 request cannot interrupt the
    // handler.
    EXPECT_EQ(reg(M68K_REG_SR) & 0x0700, 0x0600u);
    EXPECT_EQ(flatbus_peek16(k_ssp - 2), 0x0078);
    EXPECT_EQ(m68ki_cpu.irq_level, 0u) << "default acknowledge clears the input";

    // Level 7 is taken on its edge only (the acknowledge here leaves the input raised).
    boot(M68K_CPU_TYPE_68000, {k_nop, k_nop, k_nop, k_nop});
    m68k_set_int_ack_callback(ack);
    g_ack_result = M68K_INT_ACK_AUTOVECTOR;
    m68k_set_irq(7);
    // The mask is still 7 after boot. Level 7 gets through regardless, at vector 24 + 7 = 31.
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 31 + 2);
    m68k_set_reg(M68K_REG_PC, k_prog);
    // The input is already at 7, so setting it again is no transition and the NOP at k_prog runs.
    // Dropping it to 0 first makes the next raise count.
    m68k_set_irq(7);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 2) << "no new edge";
    m68k_set_irq(0);
    m68k_set_irq(7);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 31 + 2);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 12) << "two six-byte 68000 frames";
    m68k_set_int_ack_callback(nullptr);

    // An acknowledge result outside -2..255 cancels the interrupt.
    boot(M68K_CPU_TYPE_68EC020, {k_nop, k_nop});
    m68k_set_int_ack_callback(ack);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    g_ack_result = 256;
    m68k_set_irq(2);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 2);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp);
    // The cancelled request is still raised because ack does not lower it. A valid vector number
    // is now enough for the next step to take it.
    g_ack_result = 0x40;
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 0x40 + 2);
    m68k_set_int_ack_callback(nullptr);

    // A zero vector entry falls back to vector 15, but the frame keeps the acknowledged vector.
    boot(M68K_CPU_TYPE_68EC020, {k_nop});
    flatbus_poke32(4 * 27, 0);
    m68k_set_reg(M68K_REG_SR, 0x2000);
    m68k_set_irq(3);
    step();
    // Level 3 gives vector 24 + 3 = 27, whose entry was just zeroed. Execution starts at handler
    // 15 while the frame still names 27.
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 15 + 2);
    EXPECT_EQ(flatbus_peek16(k_ssp - 2), 27 * 4);
}

TEST(CpuInterrupts, MasterStackGetsAThrowawayFrame) {
    boot(M68K_CPU_TYPE_68EC020, {k_nop});
    m68ki_cpu.stack_bank[4] = k_ssp;
    // M must be set before A7 is written. From then on A7 is the master stack pointer, and slot 4
    // supplies the interrupt stack.
    m68k_set_reg(M68K_REG_SR, 0x3000);
    m68k_set_reg(M68K_REG_A7, k_msp);
    m68k_set_irq(1);
    step();
    EXPECT_EQ(m68ki_cpu.flag_m, 0u);
    // The real eight-byte frame goes on the master stack, with vector 24 + 1 = 25. Entry then
    // clears M and pushes a second frame on the interrupt stack.
    EXPECT_EQ(m68ki_cpu.stack_bank[6], k_msp - 8);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 8);
    EXPECT_EQ(flatbus_peek16(k_msp - 2), 25 * 4);
    // Format 1 marks the throwaway frame. Its SR word still has M set, which lets RTE find its way
    // back to the master stack.
    EXPECT_EQ(flatbus_peek16(k_ssp - 2), 0x1000 | 25 * 4);
    EXPECT_EQ(flatbus_peek16(k_ssp - 8), 0x3000 | 0x2000);
}

TEST(CpuInterrupts, SrWriteTakesAPendingInterruptAtOnce) {
    boot(M68K_CPU_TYPE_68EC020, {0x46FC, 0x2700, 0x46FC, 0x2000, k_nop});
    // Level 3 waits through the first MOVE, which leaves the mask at 7. The second drops it to 0.
    m68k_set_irq(3);
    // 10 + 10 for the two MOVEs, 30 for the interrupt taken by the second one.
    EXPECT_EQ(m68k_execute(11), 50);
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 27);
    EXPECT_EQ(flatbus_peek32(k_ssp - 6), k_prog + 8) << "stacked PC is after the second MOVE";
}

TEST(CpuStop, StopEndsTheSliceAndAnInterruptWakesIt) {
    boot(M68K_CPU_TYPE_68EC020, {0x4E72, 0x2000, k_nop});
    EXPECT_GE(m68k_execute(100), 100);
    EXPECT_EQ(m68ki_cpu.stop_state, 1u);
    // While stopped, a slice consumes exactly its budget and runs nothing.
    EXPECT_EQ(m68k_execute(500), 500);
    EXPECT_EQ(m68k_execute(50), 50);
    // An acknowledge that cancels still wakes the CPU.
    m68k_set_int_ack_callback(ack);
    g_ack_result = 300;
    m68k_set_irq(1);
    m68k_execute(2);
    EXPECT_EQ(m68ki_cpu.stop_state, 0u);
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 6) << "woken, ran the NOP after STOP";
    m68k_set_int_ack_callback(nullptr);

    boot(M68K_CPU_TYPE_68000, {0x4E72, 0x2000, k_nop});
    m68k_execute(100);
    m68k_set_irq(4);
    m68k_execute(1);
    // STOP is two words long, so the return address is k_prog + 4. An RTE from the handler resumes
    // after STOP instead of stopping again.
    EXPECT_EQ(flatbus_peek32(k_ssp - 4), k_prog + 4) << "stacked PC is the instruction after STOP";

    boot(M68K_CPU_TYPE_68EC020, {k_nop});
    m68k_pulse_halt();
    // Halting has the same effect on a slice as STOP: the budget is used up and the PC stays put.
    EXPECT_EQ(m68k_execute(77), 77);
    EXPECT_EQ(reg(M68K_REG_PC), k_prog);
}

TEST(CpuRte, FramesByFormat) {
    // The top four bits of the format word choose how much RTE pops: format 0 takes 8 bytes,
    // format 2 takes 12, format 8 takes 58. The 68000 has no format word and always pops 6. Format
    // 2 on the 68010 and format 3 on the 68EC020 are rejected.
    struct {
        unsigned type;
        uint16_t format_word;
        uint32_t pop;
        bool format_error;
    } cases[] = {
        {M68K_CPU_TYPE_68000, 0x0000, 6, false},   {M68K_CPU_TYPE_68010, 0x0010, 8, false},
        {M68K_CPU_TYPE_68010, 0x8008, 58, false},  {M68K_CPU_TYPE_68010, 0x2010, 0, true},
        {M68K_CPU_TYPE_68EC020, 0x0010, 8, false}, {M68K_CPU_TYPE_68EC020, 0x2014, 12, false},
        {M68K_CPU_TYPE_68EC020, 0x3010, 0, true},
    };
    for (auto& c : cases) {
        boot(c.type, {0x4E73});
        // 64 bytes of room hold even the 58-byte frame below k_ssp.
        uint32_t sp = k_ssp - 64;
        m68k_set_reg(M68K_REG_A7, sp);
        flatbus_poke16(sp, 0x2715);
        flatbus_poke32(sp + 2, 0x2000);
        flatbus_poke16(sp + 6, c.format_word);
        step();
        if (c.format_error) {
            EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 4 * 14) << std::hex << c.format_word;
            // A format error pushes a new eight-byte frame under the rejected one, which is left
            // in place. Its offset is 14 * 4 = 0x38 and its PC is the address after the RTE.
            EXPECT_EQ(flatbus_peek16(sp - 2), 0x0038);
            EXPECT_EQ(flatbus_peek32(sp - 6), k_prog + 2);
        } else {
            EXPECT_EQ(reg(M68K_REG_PC), 0x2000u) << std::hex << c.format_word;
            EXPECT_EQ(reg(M68K_REG_A7), sp + c.pop) << std::hex << c.format_word;
            EXPECT_EQ(reg(M68K_REG_SR), 0x2715u);
        }
    }
    // A throwaway frame switches to the stack its SR selects, then returns through that one.
    boot(M68K_CPU_TYPE_68EC020, {0x4E73});
    // The interrupt stack holds a format 1 frame whose SR, 0x3000, selects the master stack. The
    // format 0 frame there supplies the final SR 0x0004 and PC 0x2222.
    m68k_set_reg(M68K_REG_A7, k_ssp - 8);
    flatbus_poke16(k_ssp - 8, 0x3000);
    flatbus_poke16(k_ssp - 2, 0x1064);
    m68ki_cpu.stack_bank[6] = k_msp - 8;
    flatbus_poke16(k_msp - 8, 0x0004);
    flatbus_poke32(k_msp - 6, 0x2222);
    flatbus_poke16(k_msp - 2, 0x0064);
    step();
    EXPECT_EQ(reg(M68K_REG_PC), 0x2222u);
    EXPECT_EQ(reg(M68K_REG_SR), 0x0004u);
    // Both frames are popped, 8 bytes from each stack. The final SR selects user mode, so both
    // supervisor pointers end up back in their bank slots.
    EXPECT_EQ(m68ki_cpu.stack_bank[6], k_msp);
    EXPECT_EQ(m68ki_cpu.stack_bank[4], k_ssp);
}

TEST(CpuBranch, BranchToItselfEndsTheSlice) {
    boot(M68K_CPU_TYPE_68000, {0x60FE});
    // The result equals three branches of 10 cycles, the first total to reach 25, which leaves 25
    // - 30 = -5.
    EXPECT_EQ(m68k_execute(25), 30);
    EXPECT_EQ(m68ki_remaining_cycles, -5);
    boot(M68K_CPU_TYPE_68000, {0x60FF});
    step();
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 1) << "68000: 0x60FF is BRA.B -1";
    boot(M68K_CPU_TYPE_68EC020, {0x60FF, 0x0000, 0x0010});
    step();
    // From the 68020 on, a displacement byte of 0xFF announces a 32-bit displacement in the next
    // two words. The base is k_prog + 2, so 0x10 lands at k_prog + 0x12.
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 0x12);
}

void hook_bus_error(unsigned int pc) {
    // The PC test raises the error for the first instruction only, so entering the handler cannot
    // raise it again.
    if (pc == k_prog) m68k_pulse_bus_error();
}

TEST(CpuBusError, FrameIsBuiltFromTheSavedRegisters) {
    boot(M68K_CPU_TYPE_68EC020, {k_nop, k_nop});
    // Slots 0 to 7 stand for D0 to D7 and 8 to 15 for A0 to A7. Distinct values show that the
    // entry reloads the registers from here.
    for (int i = 0; i < 16; i++) m68ki_cpu.saved_regs[i] = 0x100 + i;
    // Slot 15 becomes A7 before the frame is pushed, so it must point at usable stack.
    m68ki_cpu.saved_regs[15] = k_ssp;
    m68k_set_instr_hook_callback(hook_bus_error);
    int used = m68k_execute(1);
    m68k_set_instr_hook_callback(nullptr);
    EXPECT_EQ(used, 50);
    EXPECT_EQ(reg(M68K_REG_D1), 0x101u);
    EXPECT_EQ(reg(M68K_REG_A7), k_ssp - 58);
    // Format 8 with vector 2 times 4 gives 0x8008. This is the 58-byte frame that the RTE test
    // pops on the 68010.
    EXPECT_EQ(flatbus_peek16(k_ssp - 58 + 6), 0x8008);
    EXPECT_EQ(flatbus_peek32(k_ssp - 58 + 2), k_prog);
    EXPECT_EQ(reg(M68K_REG_PC), k_handlers + 8);
    EXPECT_EQ(m68ki_cpu.run_mode, 2);
}

TEST(CpuInterrupts, VirtualLinesSetTheInputLevel) {
    boot(M68K_CPU_TYPE_68EC020);
    m68k_set_virq(3, 1);
    m68k_set_virq(5, 1);
    EXPECT_EQ(m68ki_cpu.irq_level, 0x500u);
    EXPECT_EQ(m68k_get_virq(3), 1u);
    m68k_set_virq(5, 0);
    EXPECT_EQ(m68ki_cpu.irq_level, 0x300u);
    m68k_set_virq(0, 1);
    m68k_set_virq(3, 0);
    EXPECT_EQ(m68ki_cpu.irq_level, 0u) << "line 0 never counts";
    EXPECT_EQ(m68ki_cpu.nmi_pending, 0);
    m68k_set_virq(7, 1);
    EXPECT_EQ(m68ki_cpu.irq_level, 0x700u);
    EXPECT_EQ(m68ki_cpu.nmi_pending, 1);
}

TEST(CpuContext, TwoCpusTakeTurnsOnOneInterpreter) {
    // A 68000 counting in D0 at 0x1000 and a 68EC020 counting in D1 at 0x2000, swapped per slice.
    boot(M68K_CPU_TYPE_68000, {0x5280, 0x60FC}); // addq.l #1,d0; bra.s -4
    std::vector<unsigned char> sound(m68k_context_size()), main_cpu(m68k_context_size());
    m68k_get_context(sound.data());
    m68k_cpu_state zero;
    std::memset(&zero, 0, sizeof(zero));
    // Loading a zeroed record keeps the second CPU from inheriting registers, type or callbacks
    // from the first. It then needs its own init, type and reset.
    m68k_set_context(&zero);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_pulse_reset();
    // Uses up the pending reset cycles without running an instruction, so the slices below are
    // spent on the loop alone.
    m68k_execute(1);
    m68k_set_reg(M68K_REG_PC, 0x2000);
    flatbus_poke16(0x2000, 0x5281); // addq.l #1,d1
    flatbus_poke16(0x2002, 0x60FC);
    m68k_get_context(main_cpu.data());
    for (int slice = 0; slice < 10; slice++) {
        // Each turn must load, run and save in this order. Without the save, the next load would
        // undo the slice.
        m68k_set_context(main_cpu.data());
        m68k_execute(120); // 12 cycles per addq + bra on the 68EC020
        m68k_get_context(main_cpu.data());
        m68k_set_context(sound.data());
        m68k_execute(180); // 18 on the 68000
        m68k_get_context(sound.data());
    }
    // 120 / 12 and 180 / 18 both give 10 passes per slice, so ten slices count to 100 on each CPU.
    // D0 staying 0 in the second record shows that the counts do not mix.
    EXPECT_EQ(m68k_get_reg(main_cpu.data(), M68K_REG_D1), 100u);
    EXPECT_EQ(m68k_get_reg(main_cpu.data(), M68K_REG_D0), 0u);
    EXPECT_EQ(m68k_get_reg(sound.data(), M68K_REG_D0), 100u);
    EXPECT_EQ(m68k_get_reg(sound.data(), M68K_REG_CPU_TYPE), 1u);
}

TEST(CpuStop, ResetClearsHalt) {
    boot(M68K_CPU_TYPE_68000, {k_nop});
    m68k_pulse_halt();
    EXPECT_EQ(m68k_execute(10), 10);
    m68k_pulse_reset();
    EXPECT_EQ(m68ki_cpu.stop_state, 0u);
    EXPECT_EQ(m68k_execute(44), 4) << "40 reset cycles come off the budget and are not in the result";
    EXPECT_EQ(reg(M68K_REG_PC), k_prog + 2);
}

} // namespace
