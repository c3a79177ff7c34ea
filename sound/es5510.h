// Ensoniq ES5510 effects DSP: 24-bit registers, a program of up to 160 pipelined instructions
// run once per frame, a 48-bit multiply-accumulator, an ALU and 1M words of delay RAM.
#pragma once

#include <cstdint>

constexpr int ES5510_GPRS = 192;
constexpr int ES5510_STEPS = 160;
constexpr uint32_t ES5510_DRAM_WORDS = 1u << 20;

struct es5510_alu_stage_t {
    uint8_t dest, write, op, enabled, set_ccr;
    uint32_t a, b;
};

struct es5510_mac_stage_t {
    uint8_t dest, write, enabled, accumulate;
    uint32_t c, d;
};

struct es5510_ram_stage_t {
    uint32_t address;
    uint32_t op; // 0 read, 1 write, 2 dump the write FIFO
    uint8_t port;
};

struct es5510_t {
    uint32_t gpr[ES5510_GPRS];
    uint64_t program[ES5510_STEPS];
    uint16_t dram[ES5510_DRAM_WORDS];
    int16_t ser[8]; // 0-5 inputs (pairs 1-3, left and right), 6 output left, 7 output right
    uint16_t dram_in;
    uint16_t dol_fifo[2];
    uint32_t dol_count;
    uint32_t gpr_latch, dil_latch, dol_latch, dadr_latch;
    uint64_t instr_latch;
    uint8_t host_read;
    uint8_t halt, frame_done;
    uint32_t mem_mask, mem_size, mem_shift, mac_shift;
    uint32_t dlength, abase, bbase, sigreg, dbase;
    uint8_t ccr, cmr;
    int64_t mac; // always within 48 bits
    uint8_t mac_overflow;
    uint32_t pc;
    es5510_alu_stage_t alu_stage;
    es5510_mac_stage_t mac_stage;
    es5510_ram_stage_t ram_cur, ram_prev;
};

// Condition-code bits.
enum : uint8_t {
    ES5510_N = 0x80,
    ES5510_C = 0x40,
    ES5510_V = 0x20,
    ES5510_LT = 0x10,
    ES5510_Z = 0x08,
};

void es5510_init(es5510_t* es);
void es5510_host_write(es5510_t* es, int n, uint8_t byte);
uint8_t es5510_host_read(es5510_t* es, int n);
// Runs the program once, from instruction 0 to the first end instruction (or instruction 159).
void es5510_run_frame(es5510_t* es);
// Registers as the program sees them; numbers 192 and up are the special registers.
uint32_t reg_read_slow(es5510_t* es, int n);
void reg_write_slow(es5510_t* es, int n, uint32_t value);
