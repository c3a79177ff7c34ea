// Ensoniq ES5510 effects DSP.
#include "sound/es5510.h"

#include <cstring>

namespace {

constexpr uint32_t MASK24 = 0xFFFFFF;
constexpr int64_t MAC_MAX = (int64_t(1) << 47) - 1;
constexpr int64_t MAC_MIN = -(int64_t(1) << 47);

// What a step's delay-RAM access does. A write and a dump both take a word from the output FIFO,
// but a dump stores nothing.
enum { RAM_READ = 0, RAM_WRITE = 1, RAM_DUMP = 2 };
enum { ALU_CMP = 4, ALU_END = 15 };

// Operand routing by the instruction's select field: b0 the ALU operand from the delay-RAM
// input, b1 the MAC operand C from it, b2 and b3 where the ALU and MAC results go
// (1 register, 2 write FIFO, 3 both).
struct select_t {
    uint8_t b0, b1, b2, b3;
};
constexpr select_t SELECT[16] = {
    {0, 0, 1, 1}, {0, 0, 1, 2}, {0, 0, 1, 3}, {0, 1, 1, 1}, {0, 1, 1, 3}, {0, 0, 2, 1},
    {0, 1, 2, 1}, {0, 0, 3, 1}, {0, 1, 3, 1}, {1, 0, 1, 1}, {1, 0, 1, 2}, {1, 0, 1, 3},
    {1, 1, 1, 1}, {1, 1, 1, 3}, {1, 0, 3, 1}, {1, 1, 3, 1},
};
// Indexed by the instruction's 3-bit RAM mode. Modes 6 and 7 address the port instead of the delay
// RAM.
constexpr uint8_t RAM_OPERATIONS[8] = {RAM_READ, RAM_WRITE, RAM_READ, RAM_WRITE,
                                       RAM_READ, RAM_DUMP,  RAM_READ, RAM_WRITE};

// Moves bit 23 up to the sign bit and shifts back arithmetically, so 0x800000 becomes -8388608.
int32_t sext24(uint32_t v) {
    return int32_t(v << 8) >> 8;
}
int64_t sext48(int64_t v) {
    return int64_t(uint64_t(v) << 16) >> 16;
}

// Plain registers are read directly. The higher numbers are special registers, some of them
// computed on each read.
uint32_t rd(es5510_t* es, int n) {
    return n < ES5510_GPRS ? es->gpr[n] : reg_read_slow(es, n);
}

void wr(es5510_t* es, int n, uint32_t v) {
    if (n < ES5510_GPRS)
        es->gpr[n] = v & MASK24;
    else
        reg_write_slow(es, n, v);
}

// Queues a word for a delay-RAM write. The FIFO holds two, and when it is full the older one is
// dropped. Callers pass the result shifted by 8, keeping the top 16 of its 24 bits.
void push_fifo(es5510_t* es, uint32_t v) {
    if (es->dol_count == 2) {
        es->dol_fifo[0] = es->dol_fifo[1];
        es->dol_fifo[1] = uint16_t(v);
    } else {
        es->dol_fifo[es->dol_count++] = uint16_t(v);
    }
}

// Replaces N and Z from a 24-bit result and leaves the other flags as they were.
uint8_t nz(uint8_t f, uint32_t r) {
    f &= uint8_t(~(ES5510_N | ES5510_Z));
    if (r & 0x800000) f |= ES5510_N;
    if (r == 0) f |= ES5510_Z;
    return f;
}

// Add of two 24-bit operands; saturating or plain. Every flag is replaced.
uint32_t alu_add(uint32_t a, uint32_t b, bool saturate, uint8_t* flags) {
    // Both operands must already be 24-bit, so that the carry shows up as a sum above MASK24.
    const uint32_t t = a + b;
    uint32_t r = t & MASK24;
    uint8_t f = nz(0, r);
    if (t > MASK24) f |= ES5510_C;
    // Signed overflow: operands of equal sign with a result of the other, as in 0x7FFFFF + 1 =
    // 0x800000.
    const bool ovf = ((a ^ b) & 0x800000) == 0 && ((r ^ a) & 0x800000) != 0;
    if (!saturate) {
        if (ovf) f |= ES5510_V;
        // LT is the sign of the exact result: the result's sign bit, inverted when the addition
        // overflowed. The saturating branches below follow the same rule.
        if (((t >> 23) & 1) ^ (ovf ? 1 : 0)) f |= ES5510_LT;
    } else if (!ovf) {
        if (t & 0x800000) f |= ES5510_LT;
    } else {
        f |= ES5510_V;
        if (!(t & 0x800000)) f |= ES5510_LT;
        f &= uint8_t(~(ES5510_N | ES5510_Z));
        if (a & 0x800000) {
            r = 0x800000;
            f |= ES5510_N;
        } else {
            r = 0x7FFFFF;
        }
    }
    *flags = f;
    return r;
}

// Saturating shift left of a sign-extended operand; LT is kept, C set by the caller.
uint32_t alu_shift_sat(uint32_t b, int shift, uint8_t* flags) {
    // The product is formed in 64 bits, so no bits are lost before the range test. Shifting
    // 0x100000 by 2 gives 0x400000, while 0x300000 would give 0xC00000 and is held at 0x7FFFFF.
    const int64_t t = int64_t(sext24(b)) * (int64_t(1) << shift);
    uint8_t f = uint8_t(*flags & ~(ES5510_N | ES5510_Z | ES5510_V));
    uint32_t r;
    if (t >= -0x800000 && t <= 0x7FFFFF) {
        r = uint32_t(t) & MASK24;
        f = nz(f, r);
    } else {
        f |= ES5510_V;
        if (t < 0) {
            r = 0x800000;
            f |= ES5510_N;
        } else {
            r = 0x7FFFFF;
        }
    }
    *flags = f;
    return r;
}

void set_bit(uint8_t* f, uint8_t bit, bool on) {
    if (on)
        *f |= bit;
    else
        *f &= uint8_t(~bit);
}

// Computes one operation without touching chip state. flags starts as a copy of ccr, so an
// operation keeps what it does not set; operation 9, a plain copy, keeps them all.
uint32_t alu(int op, uint32_t a, uint32_t b, uint8_t ccr, uint8_t* flags) {
    uint8_t f = ccr;
    uint32_t r = 0;
    switch (op) {
        case 0: r = alu_add(a, b, true, &f); break;
        // Subtraction adds the 24-bit negation, so C means no borrow for a nonzero b: 5 - 3 is 5 +
        // 0xFFFFFD = 0x1000002, which sets C and leaves 2.
        case 1: r = alu_add(a, (0 - b) & MASK24, true, &f); break;
        case 2: r = alu_add(a, b, false, &f); break;
        case 3:
        case 4: r = alu_add(a, (0 - b) & MASK24, false, &f); break;
        case 5:
            r = a & b;
            f = nz(f, r);
            break;
        case 6:
            r = a | b;
            f = nz(f, r);
            break;
        case 7:
            r = a ^ b;
            f = nz(f, r);
            break;
        case 8:
            // Absolute value by inverting the bits of a negative operand. This cannot overflow:
            // 0x800000 becomes 0x7FFFFF, and 0xFFFFFF becomes 0. C records that the operand was
            // negative.
            r = (b & 0x800000) ? b ^ MASK24 : b;
            set_bit(&f, ES5510_N, false);
            set_bit(&f, ES5510_C, b & 0x800000);
            set_bit(&f, ES5510_Z, r == 0);
            break;
        case 9: r = b; break;
        case 10:
            r = alu_shift_sat(b, 2, &f);
            // C is the last bit shifted out: bit 22 for a shift of 2, and bit 16 for the shift of
            // 8 below.
            set_bit(&f, ES5510_C, b & 0x400000);
            break;
        case 11:
            r = alu_shift_sat(b, 8, &f);
            set_bit(&f, ES5510_C, b & 0x010000);
            break;
        case 12:
            // Moves the low 8 bits up to just below the sign bit, so 0x80 becomes 0x400000, and C
            // takes the old sign. Z, V and LT are kept.
            r = (b << 15) & 0x7FFFFF;
            set_bit(&f, ES5510_N, false);
            set_bit(&f, ES5510_C, b & 0x800000);
            break;
        case 13: {
            // Computes 0x7FFFFF - b, the complement of a fraction: 0 gives 0x7FFFFF and 0x7FFFFF
            // gives 0. A negative b can overflow, as 0xFFFFFF does.
            const uint32_t nb = (0 - b) & MASK24;
            const uint32_t t = nb + 0x7FFFFF;
            r = t & MASK24;
            const bool v = !(nb & 0x800000) && (r & 0x800000);
            f = 0;
            if (v) f |= ES5510_V;
            if (((t >> 23) & 1) ^ (v ? 1 : 0)) f |= ES5510_LT;
            if (r == 0) {
                f |= ES5510_Z | ES5510_C;
            } else {
                if (r & 0x800000) f |= ES5510_N;
                if (t > MASK24) f |= ES5510_C;
            }
            break;
        }
        case 14:
            // Arithmetic shift right by one. The sign is kept and the lost bit goes to C, so
            // 0x800001 gives 0xC00000 with C set.
            r = (b & 0x800000) | (b >> 1);
            set_bit(&f, ES5510_N, b & 0x800000);
            set_bit(&f, ES5510_C, b & 1);
            break;
        default: r = 0; break;
    }
    *flags = f;
    return r;
}

} // namespace

// The chip starts halted. With the address mask cleared to 0, delay-RAM accesses go to word 0
// until register 244 sets the memory layout.
void es5510_init(es5510_t* es) {
    std::memset(es, 0, sizeof *es);
    es->halt = 1;
    es->mem_size = 0x1000000;
    es->mem_shift = 24;
    es->mac_shift = 2;
}

// Reads the special registers as 24-bit values. Serial data and the last delay-RAM word are 16
// bits wide and sit in the upper bits; the flag registers sit in bits 16 to 23.
uint32_t reg_read_slow(es5510_t* es, int n) {
    if (n < ES5510_GPRS) return es->gpr[n];
    switch (n) {
        case 234: return uint32_t(uint16_t(es->ser[1])) << 8;
        case 235: return uint32_t(uint16_t(es->ser[0])) << 8;
        case 236: return uint32_t(uint16_t(es->ser[3])) << 8;
        case 237: return uint32_t(uint16_t(es->ser[2])) << 8;
        case 238: return uint32_t(uint16_t(es->ser[5])) << 8;
        case 239: return uint32_t(uint16_t(es->ser[4])) << 8;
        case 240: return uint32_t(uint16_t(es->ser[7])) << 8;
        case 241: return uint32_t(uint16_t(es->ser[6])) << 8;
        case 242:
            // The accumulator reads as two 24-bit halves, 242 low and 243 high. After an overflow
            // both read as the limit of its sign.
            if (es->mac_overflow) return es->mac < 0 ? 0 : MASK24;
            return uint32_t(es->mac) & MASK24;
        case 243:
            if (es->mac_overflow) return es->mac < 0 ? 0x800000 : 0x7FFFFF;
            return uint32_t(es->mac >> 24) & MASK24;
        case 244: return uint32_t(es->dram_in) << 8;
        case 245: return es->dlength;
        case 246: return es->abase;
        case 247: return es->bbase;
        case 248: return es->dbase;
        case 249: return es->sigreg;
        case 250: return uint32_t(es->ccr) << 16;
        case 251: return uint32_t(es->cmr) << 16;
        case 252: return 0xFFFFFF;
        case 253: return 0x800000;
        case 254: return 0x7FFFFF;
        default: return 0;
    }
}

void reg_write_slow(es5510_t* es, int n, uint32_t value) {
    value &= MASK24;
    if (n < ES5510_GPRS) {
        es->gpr[n] = value;
        return;
    }
    // Serial registers come in right/left pairs: 234 is ser[1], 235 ser[0], and so on.
    if (n >= 234 && n <= 241) {
        es->ser[(n - 234) ^ 1] = int16_t(uint16_t(value >> 8));
        return;
    }
    switch (n) {
        // Replaces one half and keeps the other, then extends the sign again from bit 47. Only a
        // write of the high half clears the overflow mark.
        case 242: es->mac = sext48(int64_t((uint64_t(es->mac) & ~uint64_t(MASK24)) | value)); break;
        case 243:
            es->mac_overflow = 0;
            es->mac = sext48(int64_t((uint64_t(es->mac) & uint64_t(MASK24)) | (uint64_t(value) << 24)));
            break;
        case 244:
            // The run of ones at the bottom of the value sets the granule, the address distance
            // between neighbouring words. 0x0000FF gives a shift of 8, a size of 256 and a mask of
            // 0xFFFF00; an even value gives a granule of 1. Reading this register returns the last
            // delay-RAM word instead.
            if (!(value & 1)) {
                es->mem_shift = 0;
                es->mem_size = 1;
                es->mem_mask = MASK24;
            } else {
                uint32_t k = 0;
                while (k < 24 && (value >> k) & 1) k++;
                es->mem_shift = k;
                es->mem_size = 1u << k;
                es->mem_mask = (0 - es->mem_size) & MASK24;
            }
            // Rounds the base down to a granule, since the end of a frame moves it by whole
            // granules.
            es->dbase &= es->mem_mask;
            break;
        case 245: es->dlength = value; break;
        case 246: es->abase = value; break;
        case 247: es->bbase = value; break;
        case 248: es->dbase = value; break;
        case 249:
            es->sigreg = value;
            es->mac_shift = (value & 0x400000) ? 1 : 2;
            break;
        case 250: es->ccr = uint8_t((value >> 16) & 0xF8); break;
        case 251: es->cmr = uint8_t((value >> 16) & 0xFC); break;
        default: break;
    }
}

// The host builds wide values byte by byte in latches, high byte at the lowest number. It then
// writes a register or step number to 128 to load the latches, 160 to store a register, 192 to
// store an instruction, or 224 to store both.
void es5510_host_write(es5510_t* es, int n, uint8_t byte) {
    auto set_byte24 = [](uint32_t* latch, int shift, uint8_t b) {
        *latch = (*latch & ~(0xFFu << shift)) | (uint32_t(b) << shift);
    };
    switch (n) {
        case 0:
        case 1:
        case 2: set_byte24(&es->gpr_latch, 16 - 8 * n, byte); break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: {
            const int shift = 40 - 8 * (n - 3);
            es->instr_latch = (es->instr_latch & ~(uint64_t(0xFF) << shift)) | (uint64_t(byte) << shift);
            break;
        }
        case 12:
        case 13:
        case 14: set_byte24(&es->dol_latch, 16 - 8 * (n - 12), byte); break;
        case 15:
        case 16:
        case 17:
            set_byte24(&es->dadr_latch, 16 - 8 * (n - 15), byte);
            // The high address byte triggers the access, so the lower bytes, and the data for a
            // write, must be in place first. Register 20 bit 7 selects the direction.
            if (n == 15) {
                const uint32_t index = ((es->dadr_latch & es->mem_mask) >> es->mem_shift) & 0xFFFFF;
                if (es->host_read)
                    es->dil_latch = uint32_t(es->dram[index]) << 8;
                else
                    es->dram[index] = uint16_t(es->dol_latch >> 8);
            }
            break;
        case 18:
            // Cleared only between frames, not in the middle of a running program.
            if ((byte & 2) && es->frame_done) std::memset(es->dram, 0, sizeof es->dram);
            break;
        case 20: es->host_read = byte >> 7; break;
        case 31:
            // Ends the frame of a halted chip, so the next run starts at step 0.
            if (es->halt) es->frame_done = 1;
            break;
        case 128:
            // Step numbers are also register numbers, so a single select loads both the
            // instruction and that step's register. Numbers between the plain and special
            // registers leave the latches alone.
            if (byte < ES5510_STEPS) {
                es->instr_latch = es->program[byte];
                es->gpr_latch = es->gpr[byte];
            } else if (byte < ES5510_GPRS) {
                es->gpr_latch = es->gpr[byte];
            } else if (byte >= 234) {
                es->gpr_latch = reg_read_slow(es, byte);
            }
            break;
        case 160: reg_write_slow(es, byte, es->gpr_latch); break;
        case 192:
            if (byte < ES5510_STEPS) es->program[byte] = es->instr_latch;
            break;
        case 224:
            if (byte < ES5510_STEPS) {
                es->program[byte] = es->instr_latch;
                es->gpr[byte] = es->gpr_latch & MASK24;
            } else {
                reg_write_slow(es, byte, es->gpr_latch);
            }
            break;
        default: break;
    }
}

// Returns latch bytes and changes nothing; the fetching is done by es5510_host_write.
uint8_t es5510_host_read(es5510_t* es, int n) {
    if (n <= 2) return uint8_t(es->gpr_latch >> (16 - 8 * n));
    if (n <= 8) return uint8_t(es->instr_latch >> (40 - 8 * (n - 3)));
    if (n <= 11) return uint8_t(es->dil_latch >> (16 - 8 * (n - 9)));
    if (n <= 13) return uint8_t(es->dol_latch >> (16 - 8 * (n - 12)));
    if (n == 14) return 0xFF;
    if (n <= 17) return uint8_t(es->dadr_latch >> (16 - 8 * (n - 15)));
    return n == 22 ? 0x27 : 0;
}

// Runs the program once, up to an END or the last step. MAC and ALU work is set up in one step and
// carried out in the next, and a delay-RAM read arrives two steps later, so the order of the
// numbered sections decides which values an instruction sees. Pending stages are kept between
// frames: the last step's work finishes in the first step of the next frame.
void es5510_run_frame(es5510_t* es) {
    if (es->halt) return;
    if (es->frame_done) es->pc = 0;
    es->frame_done = 0;
    while (es->pc < ES5510_STEPS && !es->frame_done) {
        const uint32_t j = es->pc;
        const uint64_t ins = es->program[j];
        es->pc = j + 1;
        const int d_reg = int(ins >> 40) & 0xFF, c_reg = int(ins >> 32) & 0xFF;
        const int b_reg = int(ins >> 24) & 0xFF, a_reg = int(ins >> 16) & 0xFF;
        const int op = int(ins >> 12) & 15;
        const select_t sel = SELECT[(ins >> 8) & 15];
        const bool conditional = (ins >> 7) & 1;
        const int mode = int(ins >> 3) & 7;

        // 1. Condition.
        bool ok = true, alu_ok = true;
        if (conditional) {
            // Any masked flag in bits 3 to 7 makes the left side true, and CMR bit 2 says which
            // outcome runs the instruction. The previous instruction's ALU has not run yet, so
            // flags set by a compare are first seen two instructions later.
            ok = ((es->ccr & es->cmr) > 7) == bool(es->cmr & 4);
            // A compare is carried out even when the condition fails.
            alu_ok = ok || op == ALU_CMP;
        }

        // 2. The delay-RAM word of the access set up two steps earlier arrives.
        uint32_t dil;
        const es5510_ram_stage_t& old = es->ram_prev;
        if (old.op == RAM_WRITE) {
            // A write brings in no new word, so the last one read stays visible.
            dil = uint32_t(es->dram_in) << 8;
        } else if (old.port) {
            es->dram_in = 0;
            dil = 0;
        } else {
            es->dram_in = es->dram[old.address];
            dil = uint32_t(es->dram_in) << 8;
        }
        // Moves the pipeline on by one. old refers to ram_prev, so it must not be used after this
        // line.
        es->ram_prev = es->ram_cur;

        // 3. This instruction's delay-RAM access.
        {
            // Each step takes its delay-RAM offset from the register with its own number.
            uint32_t a = es->gpr[j];
            switch (mode) {
                case 0:
                case 1:
                case 5: {
                    a += es->dbase;
                    // The delay line is a ring. With a granule of 256 and dlength 0xFF00 it is
                    // 0x10000 long, so base 0xFF00 plus offset 0x200 wraps to 0x100.
                    const uint32_t ring = es->mem_size + es->dlength;
                    // Offset and base each lie inside the ring in a sensible program, so one
                    // subtraction usually does.
                    if (a >= ring) {
                        a -= ring;
                        if (a >= ring) a %= ring;
                    }
                    break;
                }
                case 2:
                case 3: a += es->abase; break;
                case 4: a += es->bbase; break;
                default: break;
            }
            // Drops the part below a granule and turns the address into an index of 16-bit words,
            // limited to 20 bits.
            es->ram_cur.address = ((a & es->mem_mask) >> es->mem_shift) & 0xFFFFF;
            es->ram_cur.op = RAM_OPERATIONS[mode];
            es->ram_cur.port = mode >= 6;
        }

        // 4. MAC of the previous instruction.
        if (es->mac_stage.enabled) {
            const es5510_mac_stage_t& m = es->mac_stage;
            // Operands are signed fractions. Half times half, 0x400000 twice, is 2^44; a shift of
            // 1 makes the high half 0x200000, a quarter, and a shift of 2 doubles that.
            int64_t p = int64_t(sext24(m.c)) * sext24(m.d) * (int64_t(1) << es->mac_shift);
            if (m.accumulate) p += es->mac;
            const bool ovf = p < MAC_MIN || p > MAC_MAX;
            es->mac_overflow = ovf;
            // The accumulator holds 48 bits: an overflowing sum is held at the limit of its sign, so
            // the reads that report an overflow keep their sign and repeated sums cannot run away.
            es->mac = ovf ? (p < 0 ? MAC_MIN : MAC_MAX) : p;
            const uint32_t r = ovf ? (p < 0 ? 0x800000 : 0x7FFFFF) : uint32_t(p >> 24) & MASK24;
            // Written before sections 5 and 8 read their operands, so the current instruction
            // already sees this result.
            if (m.write & 1) wr(es, m.dest, r);
            if (m.write & 2) push_fifo(es, r >> 8);
        }

        // 5. MAC stage for this instruction.
        es->mac_stage.enabled = ok;
        es->mac_stage.dest = uint8_t(c_reg);
        es->mac_stage.write = sel.b3;
        es->mac_stage.accumulate = (ins >> 6) & 1;
        // Read before the previous instruction's ALU result is written in section 6, so a MAC
        // operand still sees the register's older value, while the ALU operands in section 8 see
        // the new one.
        es->mac_stage.c = sel.b1 ? dil : rd(es, c_reg);
        es->mac_stage.d = rd(es, d_reg);

        // 6. ALU of the previous instruction.
        if (es->alu_stage.enabled) {
            // Refers to the live stage, which is replaced just below; its results must be stored
            // before that.
            const es5510_alu_stage_t& s = es->alu_stage;
            uint8_t flags;
            const uint32_t r = alu(s.op, s.a, s.b, es->ccr, &flags);
            // A compare only sets flags, so its difference is thrown away.
            if (s.op != ALU_CMP) {
                if (s.write & 1) wr(es, s.dest, r & MASK24);
                if (s.write & 2) push_fifo(es, r >> 8);
            }
            if (s.set_ccr) es->ccr = flags;
        }

        // 7-8. ALU stage for this instruction.
        es->alu_stage = es5510_alu_stage_t{};
        es->alu_stage.write = sel.b2;
        es->alu_stage.dest = uint8_t(a_reg);
        es->alu_stage.enabled = alu_ok;
        es->alu_stage.op = uint8_t(op);
        // Conditional instructions leave the flags alone, so a run of them can test the same
        // compare. A conditional compare still updates them.
        es->alu_stage.set_ccr = !conditional || op == ALU_CMP;
        if (op == ALU_END) {
            // The rest of this step, including the delay-RAM write in section 9, is still carried
            // out before the loop ends.
            es->frame_done = 1;
            // The delay line's base walks down one granule per frame and restarts at its length.
            const int32_t next = int32_t(es->dbase - es->mem_size);
            // With a granule of 256 the base goes 0x100, 0, and then back to dlength.
            es->dbase = next >= 0 ? uint32_t(next) : es->dlength;
        } else {
            es->alu_stage.b = rd(es, b_reg);
            // Operations 8 and up take only operand b, so the delay-RAM word replaces b for them
            // and a for the others.
            if (op >= 8) {
                if (sel.b0) es->alu_stage.b = dil;
            } else {
                es->alu_stage.a = sel.b0 ? dil : rd(es, a_reg);
            }
        }

        // 9. Delay-RAM write of the access set up one step earlier.
        const es5510_ram_stage_t& w = es->ram_prev;
        if (w.op != RAM_READ) {
            // The previous instruction's results were queued in sections 4 and 6, so an
            // instruction's own result can be stored by its own access. Port writes and dumps use
            // up the word without storing it.
            if (w.op == RAM_WRITE && !w.port) es->dram[w.address] = es->dol_fifo[0];
            // The second slot keeps its value, so further writes with nothing queued repeat the
            // last word.
            es->dol_fifo[0] = es->dol_fifo[1];
            if (es->dol_count) es->dol_count--;
        }
    }
    // Running past the last step also ends the frame, so the next call starts at step 0 again.
    es->frame_done = 1;
}
