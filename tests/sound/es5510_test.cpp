// ES5510: host port, special registers, ALU results and flags, the multiply-accumulator, the
// pipeline's latencies and the delay RAM, with programs loaded through the host port.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sound/es5510.h"
#include "sound/es5510_asm.h"

using namespace es5510_asm;

namespace {

struct Dsp {
    std::unique_ptr<es5510_t> es = std::make_unique<es5510_t>();
    HostWrite host = [this](int reg, uint8_t b) { es5510_host_write(es.get(), reg, b); };
    Dsp() { es5510_init(es.get()); }
    void program(const std::vector<Ins>& code) {
        for (size_t i = 0; i < code.size(); i++) load_instruction(host, int(i), code[i].word());
    }
    void reg(int n, uint32_t v) { load_register(host, n, v); }
    // A register read back through the host port's fetch latch.
    uint32_t fetch(int n) {
        host(128, uint8_t(n));
        return uint32_t(es5510_host_read(es.get(), 0)) << 16 | es5510_host_read(es.get(), 1) << 8 |
               es5510_host_read(es.get(), 2);
    }
    void run(int frames = 1) {
        es->halt = 0;
        for (int i = 0; i < frames; i++) es5510_run_frame(es.get());
    }
};

Ins alu(int op, int dest_a, int b, int sel = 0) {
    Ins i;
    i.op = op;
    i.a = dest_a;
    i.b = b;
    i.sel = sel;
    return i;
}

TEST(Es5510, HostPortLatches) {
    Dsp d;
    d.host(0, 0x12);
    d.host(1, 0x34);
    d.host(2, 0x56);
    d.host(160, 5);
    EXPECT_EQ(d.es->gpr[5], 0x123456u);
    d.host(0, 0);
    d.host(1, 0);
    d.host(2, 0);
    d.host(128, 5);
    EXPECT_EQ(es5510_host_read(d.es.get(), 0), 0x12);
    EXPECT_EQ(es5510_host_read(d.es.get(), 1), 0x34);
    EXPECT_EQ(es5510_host_read(d.es.get(), 2), 0x56);
    EXPECT_EQ(es5510_host_read(d.es.get(), 14), 0xFF);
    EXPECT_EQ(es5510_host_read(d.es.get(), 22), 0x27);
    EXPECT_EQ(es5510_host_read(d.es.get(), 40), 0);

    const uint64_t word = 0xA1B2C3D4E5F6ull & 0xFFFFFFFFFFF8ull;
    load_instruction(d.host, 7, word);
    EXPECT_EQ(d.es->program[7], word);
    d.host(128, 7);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(es5510_host_read(d.es.get(), 3 + k), uint8_t(word >> (40 - 8 * k))) << "byte " << k;
    // Store both: instruction and register from the latches at once (the fetch of 7 loaded
    // register 7, which is 0, into the register latch).
    d.host(0, 0x0A);
    d.host(224, 9);
    EXPECT_EQ(d.es->program[9], word);
    EXPECT_EQ(d.es->gpr[9], 0x0A0000u);
}

TEST(Es5510, HostDelayRamAccess) {
    Dsp d;
    d.reg(MEMSIZ, 0); // word addressing
    d.host(12, 0x00);
    d.host(13, 0xBE);
    d.host(14, 0xEF);
    d.host(16, 0x01);
    d.host(17, 0x23);
    d.host(20, 0x00); // writes
    d.host(15, 0x00); // the access happens on this byte
    EXPECT_EQ(d.es->dram[0x123], 0xBEu);
    d.es->dram[0x123] = 0x4242;
    d.host(20, 0x80); // reads
    d.host(15, 0x00);
    EXPECT_EQ(es5510_host_read(d.es.get(), 9), 0x42);
    EXPECT_EQ(es5510_host_read(d.es.get(), 10), 0x42);
    EXPECT_EQ(es5510_host_read(d.es.get(), 11), 0x00);
    // Clearing the delay RAM needs a finished frame.
    d.host(18, 0x02);
    EXPECT_EQ(d.es->dram[0x123], 0x4242);
    d.host(31, 0); // halted: marks the frame done
    d.host(18, 0x02);
    EXPECT_EQ(d.es->dram[0x123], 0);
}

TEST(Es5510, MemorySizeRegister) {
    struct Case {
        uint32_t value, shift, size, mask;
    };
    const Case cases[] = {
        {0x00FFFF, 16, 0x10000, 0xFF0000}, {0x000000, 0, 1, 0xFFFFFF},   {0x000001, 1, 2, 0xFFFFFE},
        {0x0000F7, 3, 8, 0xFFFFF8},        {0xFFFFFF, 24, 0x1000000, 0},
    };
    for (const Case& k : cases) {
        Dsp d;
        d.reg(DBASE, 0x123457);
        d.reg(MEMSIZ, k.value);
        EXPECT_EQ(d.es->mem_shift, k.shift) << std::hex << k.value;
        EXPECT_EQ(d.es->mem_size, k.size) << std::hex << k.value;
        EXPECT_EQ(d.es->mem_mask, k.mask) << std::hex << k.value;
        EXPECT_EQ(d.es->dbase, 0x123457u & k.mask) << std::hex << k.value;
    }
}

TEST(Es5510, HaltedDspKeepsItsOutputs) {
    Dsp d;
    d.program({alu(MOV, OUTL, SER1L), end()});
    d.es->ser[6] = 77;
    d.es->ser[0] = 5;
    for (int i = 0; i < 100; i++) es5510_run_frame(d.es.get());
    EXPECT_EQ(d.es->ser[6], 77);
    d.run();
    EXPECT_EQ(d.es->ser[6], 5);
}

TEST(Es5510, EndAtStepZeroWalksTheDelayBase) {
    Dsp d;
    d.program({end()});
    d.reg(MEMSIZ, 0x0000FF); // granule of 256 words
    d.reg(DLENGTH, 0x000300);
    d.reg(DBASE, 0x000200);
    const uint32_t expect[] = {0x100, 0x000, 0x300, 0x200, 0x100};
    for (uint32_t e : expect) {
        d.run();
        EXPECT_EQ(d.es->dbase, e);
        EXPECT_EQ(d.es->pc, 1u);
    }
}

// One ALU operation: instruction 0 computes R1 op R2 into R1; its result lands one step later.
TEST(Es5510, AluResultsAndFlags) {
    struct Case {
        const char* what;
        int op;
        uint32_t a, b, ccr_in, r;
        uint8_t flags;
    };
    const uint8_t N = ES5510_N, C = ES5510_C, V = ES5510_V, LT = ES5510_LT, Z = ES5510_Z;
    const Case cases[] = {
        {"saturating add overflows up", ADD_SAT, 0x700000, 0x200000, 0, 0x7FFFFF, V},
        {"saturating add overflows down", ADD_SAT, 0x900000, 0x900000, 0, 0x800000, N | C | V | LT},
        {"saturating add in range", ADD_SAT, 0x000010, 0xFFFFF0, 0, 0x000000, Z | C},
        {"plain add wraps", ADD, 0x700000, 0x200000, 0, 0x900000, N | V},
        {"plain add negative result", ADD, 0x000001, 0xFFFFFE, 0, 0xFFFFFF, N | LT},
        {"saturating subtract", SUB_SAT, 0x800000, 0x000001, 0, 0x800000, N | C | V | LT},
        {"plain subtract", SUB, 0x000005, 0x000007, 0, 0xFFFFFE, N | LT},
        {"compare writes nothing", CMP, 0x000005, 0x000005, 0, 0x000005, Z | C},
        {"and keeps carry", AND, 0xF0F0F0, 0x0F0F0F, C | V, 0x000000, C | V | Z},
        {"or", OR, 0x800000, 0x000001, 0, 0x800001, N},
        {"exclusive or", XOR, 0xFFFFFF, 0x0000FF, LT, 0xFFFF00, N | LT},
        {"absolute of -1 is ones' complement", ABS, 0, 0xFFFFFF, N, 0x000000, C | Z},
        {"absolute of positive", ABS, 0, 0x000123, 0, 0x000123, 0},
        {"move keeps flags", MOV, 0, 0x800000, Z | LT, 0x800000, Z | LT},
        {"shift left 2 in range", SHL2, 0, 0x100000, 0, 0x400000, 0},
        {"shift left 2 saturates", SHL2, 0, 0x300000, LT, 0x7FFFFF, V | LT},
        {"shift left 2 negative", SHL2, 0, 0xE00000, 0, 0x800000, N | C},
        {"shift left 8 saturates negative", SHL8, 0, 0x800000, 0, 0x800000, N | V},
        {"shift left 15", SHL15, 0, 0x800001, Z, 0x008000, C | Z},
        {"difference from maximum of 0", DIFFMAX, 0, 0x000000, 0, 0x7FFFFF, 0},
        {"difference from maximum of max", DIFFMAX, 0, 0x7FFFFF, 0, 0x000000, Z | C},
        {"difference from maximum overflows", DIFFMAX, 0, 0xFFFFFF, 0, 0x800000, N | V},
        {"shift right 1 arithmetic", SHR1, 0, 0x800001, 0, 0xC00000, N | C},
    };
    for (const Case& k : cases) {
        Dsp d;
        d.program({alu(k.op, 1, 2), end()});
        d.reg(1, k.a);
        d.reg(2, k.b);
        d.reg(CCR, uint32_t(k.ccr_in) << 16);
        d.run();
        EXPECT_EQ(d.es->gpr[1], k.r) << k.what;
        EXPECT_EQ(d.es->ccr, k.flags) << k.what << ": flags " << std::hex << int(d.es->ccr);
    }
}

TEST(Es5510, ConditionalInstructions) {
    // The mask selects Z; with the sense bit set the instruction runs when Z is set.
    struct Case {
        uint8_t ccr, cmr;
        bool runs;
    };
    const Case cases[] = {
        {ES5510_Z, ES5510_Z | 4, true},
        {0, ES5510_Z | 4, false},
        {0, ES5510_Z, true},
        {ES5510_Z, ES5510_Z, false},
        {ES5510_N, ES5510_Z | ES5510_N | 4, true},
    };
    for (const Case& k : cases) {
        Dsp d;
        Ins i = alu(MOV, 1, 2);
        i.cond = true;
        d.program({i, end()});
        d.reg(2, 0x123);
        d.reg(CCR, uint32_t(k.ccr) << 16);
        d.reg(CMR, uint32_t(k.cmr) << 16);
        d.run();
        EXPECT_EQ(d.es->gpr[1], k.runs ? 0x123u : 0u) << std::hex << int(k.ccr) << "/" << int(k.cmr);
    }
}

TEST(Es5510, MultiplyAccumulate) {
    Dsp d;
    Ins m;
    m.c = 3;
    m.d = 4;
    m.acc = true;
    // The end instruction's own multiply runs first in the next frame; accumulating a zero
    // product it keeps the sum.
    Ins e = end();
    e.acc = true;
    d.program({m, e});
    d.reg(3, 0x400000); // 0.5
    d.reg(4, 0xC00000); // -0.5
    d.run();
    // 0.5 x -0.5 x 2 = -0.5: -2^44 x 4 = -2^46, bits 24-47 into C's register.
    EXPECT_EQ(d.fetch(MACH), 0xC00000u);
    EXPECT_EQ(d.fetch(MACL), 0u);
    EXPECT_EQ(d.es->gpr[3], 0xC00000u);
    d.reg(3, 0x400000);
    d.run(); // accumulates: -2^47 exactly, still in range
    EXPECT_EQ(d.fetch(MACH), 0x800000u);
    EXPECT_EQ(d.es->mac_overflow, 0);
    // One shift less with the signal register's bit 22.
    d.reg(SIGREG, 0x400000);
    d.reg(MACH, 0);
    d.reg(MACL, 0);
    d.reg(3, 0x400000);
    d.run();
    EXPECT_EQ(d.fetch(MACH), 0xE00000u);
}

TEST(Es5510, AccumulatorOverflowSaturatesAndStaysWithin48Bits) {
    Dsp d;
    Ins m;
    m.c = 10; // max x max, accumulated, into register 10
    m.d = 12;
    m.acc = true;
    d.program({m, end()});
    d.reg(MACH, 0x7FFFFF);
    d.reg(MACL, 0xFFFFFF);
    d.reg(12, 0x7FFFFF);
    d.reg(10, 0x7FFFFF);
    d.run();
    EXPECT_EQ(d.es->mac_overflow, 1);
    EXPECT_EQ(d.fetch(MACH), 0x7FFFFFu);
    EXPECT_EQ(d.fetch(MACL), 0xFFFFFFu);
    EXPECT_EQ(d.es->gpr[10], 0x7FFFFFu);
    // Many more positive sums: the accumulator stays at its 48-bit limit instead of running away.
    d.run(200000);
    EXPECT_LE(d.es->mac, (int64_t(1) << 47) - 1);
    EXPECT_EQ(d.fetch(MACH), 0x7FFFFFu);
    // Writing the high half clears the overflow.
    d.reg(MACH, 0x000001);
    EXPECT_EQ(d.es->mac_overflow, 0);
    EXPECT_EQ(d.fetch(MACH), 0x000001u);
    EXPECT_EQ(d.fetch(MACL), 0xFFFFFFu);
    // The low half sign-extends through bit 47.
    d.reg(MACH, 0x800000);
    EXPECT_LT(d.es->mac, 0);
}

TEST(Es5510, PipelineLatencies) {
    // Instruction 0 moves R10 to R20. Instruction 1 reads R20 as an ALU operand (sees the new
    // value) and as a MAC operand (sees the old one): the ALU of one instruction completes in the
    // next step between the MAC operand fetch and the ALU operand fetch.
    Dsp d;
    Ins mac;
    mac.op = MOV;
    mac.a = 21;
    mac.b = 20;
    mac.c = 30;
    mac.d = 20;
    d.program({alu(MOV, 20, 10), mac, end()});
    d.reg(10, 0x400000);
    d.reg(20, 0x200000);
    d.reg(30, 0x400000);
    d.run();
    EXPECT_EQ(d.es->gpr[21], 0x400000u) << "ALU operand sees the result of the step before";
    // MAC: 0.5 x 0.25 (old R20) x 2 = 0.25 into R30, where the new R20 would give 0.5.
    EXPECT_EQ(d.es->gpr[30], 0x200000u) << "MAC operand saw the value before the move";
}

TEST(Es5510, DelayReadArrivesTwoStepsLater) {
    Dsp d;
    Ins rd0 = nop();
    rd0.mode = DLY_READ;
    Ins take1 = alu(MOV, 31, ZERO, 9); // row 9: the ALU operand from the delay-RAM input
    take1.mode = PORT_READ;
    Ins take2 = alu(MOV, 30, ZERO, 9);
    take2.mode = PORT_READ;
    d.program({rd0, take1, take2, end()});
    d.reg(MEMSIZ, 0);
    d.reg(DLENGTH, 0x1000);
    d.reg(0, 5); // instruction 0's delay offset lives in register 0
    d.es->dram[0] = 0x1111;
    d.es->dram[5] = 0x5555;
    d.run();
    EXPECT_EQ(d.es->gpr[30], 0x555500u) << "word of instruction 0 reaches instruction 2";
    EXPECT_EQ(d.es->gpr[31], 0x111100u) << "instruction 1 gets the access from before the frame";
    EXPECT_EQ(d.fetch(DIL), 0u) << "port reads clear the input latch";
}

TEST(Es5510, DelayWriteTakesTheFifoHeadOneStepLater) {
    Dsp d;
    Ins to_fifo = alu(MOV, ZERO, 40, 5); // row 5: the ALU result goes to the write FIFO
    Ins wr = nop();
    wr.mode = DLY_WRITE;
    d.program({to_fifo, wr, end()});
    d.reg(MEMSIZ, 0);
    d.reg(DLENGTH, 0x1000);
    d.reg(1, 7); // instruction 1 writes delay word 7
    d.reg(40, 0x123456);
    d.run();
    EXPECT_EQ(d.es->dram[7], 0x1234);
    EXPECT_EQ(d.es->dol_count, 0u);
}

TEST(Es5510, DelayLineAddressesWrap) {
    struct Case {
        uint32_t offset, dbase, length, word;
    };
    const Case cases[] = {
        {10, 0, 99, 10},  // inside the ring of length + size = 100 words
        {150, 0, 99, 50}, // past it: wraps
        {90, 20, 99, 10},
        {0xFFFFF5, 0, 0xFFFF, 0xFFF5}, // a negative offset wraps too
    };
    for (const Case& k : cases) {
        Dsp d;
        Ins rd0 = nop();
        rd0.mode = DLY_READ;
        d.program({rd0, nop(), alu(MOV, 30, ZERO, 9), end()});
        d.reg(MEMSIZ, 0);
        d.reg(DLENGTH, k.length);
        d.reg(DBASE, k.dbase);
        d.reg(0, k.offset);
        d.es->dram[k.word] = 0x7777;
        d.run();
        EXPECT_EQ(d.es->gpr[30], 0x777700u) << "offset " << k.offset << " base " << k.dbase;
    }
}

TEST(Es5510, SerialRegistersAndPassThrough) {
    Dsp d;
    d.program({alu(MOV, OUTL, SER1L), alu(MOV, OUTR, SER3R), end()});
    d.es->ser[0] = -1234;
    d.es->ser[5] = 32767;
    d.run();
    EXPECT_EQ(d.es->ser[6], -1234);
    EXPECT_EQ(d.es->ser[7], 32767);
    EXPECT_EQ(d.fetch(OUTL), 0xFB2E00u);
}

} // namespace
