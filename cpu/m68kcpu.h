// 68000-family interpreter: the CPU state record, its register interface, the execute loop and
// the callbacks. One live record (m68ki_cpu) runs at a time; a second CPU is a saved copy.
#pragma once

#include <cstddef>
#include <cstdint>

// An 80-bit extended-precision FPU register: 64-bit mantissa and sign/exponent word.
struct m68k_float80_t {
    uint64_t low;
    uint16_t high;
};

// Register numbers of m68k_get_reg and m68k_set_reg.
enum m68k_register {
    M68K_REG_D0 = 0,
    M68K_REG_D1,
    M68K_REG_D2,
    M68K_REG_D3,
    M68K_REG_D4,
    M68K_REG_D5,
    M68K_REG_D6,
    M68K_REG_D7,
    M68K_REG_A0,
    M68K_REG_A1,
    M68K_REG_A2,
    M68K_REG_A3,
    M68K_REG_A4,
    M68K_REG_A5,
    M68K_REG_A6,
    M68K_REG_A7,
    M68K_REG_PC,        // 16
    M68K_REG_SR,        // 17
    M68K_REG_SP,        // 18: the active stack pointer
    M68K_REG_USP,       // 19
    M68K_REG_ISP,       // 20
    M68K_REG_MSP,       // 21
    M68K_REG_SFC,       // 22
    M68K_REG_DFC,       // 23
    M68K_REG_VBR,       // 24
    M68K_REG_CACR,      // 25
    M68K_REG_CAAR,      // 26
    M68K_REG_PREF_ADDR, // 27
    M68K_REG_PREF_DATA, // 28
    M68K_REG_PPC,       // 29: previous PC
    M68K_REG_IR,        // 30
    M68K_REG_CPU_TYPE   // 31
};

// CPU type numbers of m68k_set_cpu_type.
enum m68k_cpu_type {
    M68K_CPU_TYPE_INVALID = 0,
    M68K_CPU_TYPE_68000 = 1,
    M68K_CPU_TYPE_68010 = 2,
    M68K_CPU_TYPE_68EC020 = 3,
    M68K_CPU_TYPE_68020 = 4,
    M68K_CPU_TYPE_68EC030 = 5,
    M68K_CPU_TYPE_68030 = 6,
    M68K_CPU_TYPE_68EC040 = 7,
    M68K_CPU_TYPE_68LC040 = 8,
    M68K_CPU_TYPE_68040 = 9,
    M68K_CPU_TYPE_SCC68070 = 10
};

// type_bit values.
enum {
    M68K_TYPE_BIT_68000 = 0x1,
    M68K_TYPE_BIT_68010 = 0x4,
    M68K_TYPE_BIT_68EC020 = 0x8,
    M68K_TYPE_BIT_68020 = 0x10,
    M68K_TYPE_BIT_68EC030 = 0x20,
    M68K_TYPE_BIT_68030 = 0x40,
    M68K_TYPE_BIT_68EC040 = 0x80,
    M68K_TYPE_BIT_68LC040 = 0x100,
    M68K_TYPE_BIT_68040 = 0x200,
    M68K_TYPE_BIT_SCC68070 = 0x400
};

// Interrupt acknowledge results besides a vector number 0-255.
enum { M68K_INT_ACK_AUTOVECTOR = -1, M68K_INT_ACK_SPURIOUS = -2 };

// Callback types. Only the interrupt acknowledge and the instruction hook are ever called; the
// others are stored and copied with the context.
using m68k_int_ack_fn = int (*)(int level);
using m68k_bkpt_ack_fn = void (*)(unsigned int data);
using m68k_reset_instr_fn = void (*)(void);
using m68k_cmpild_instr_fn = void (*)(unsigned int value, int reg);
using m68k_rte_instr_fn = void (*)(void);
using m68k_tas_instr_fn = int (*)(void);
using m68k_illg_instr_fn = int (*)(int opcode);
using m68k_trap_instr_fn = int (*)(int trap);
using m68k_pc_changed_fn = void (*)(unsigned int new_pc);
using m68k_fc_fn = void (*)(unsigned int fc);
using m68k_instr_hook_fn = void (*)(unsigned int pc);

// The whole state of one CPU. Flags are unpacked: N and V in bit 7, C and X in bit 8, Z held
// inverted (flag_z_clear is 0 when Z is set), T1 0x8000, T0 0x4000, S 4, M 2.
struct m68k_cpu_state {
    uint32_t type_bit;
    uint32_t regs[16];       // D0-D7, A0-A7; A7 is the active stack pointer
    uint32_t saved_regs[16]; // restored by the bus-error entry
    uint32_t prev_pc;
    uint32_t pc;
    uint32_t stack_bank[7]; // slot 0 USP, 4 ISP, 6 MSP
    uint32_t vbr;
    uint32_t sfc, dfc;
    uint32_t cacr, caar;
    uint32_t ir;
    m68k_float80_t fpr[8];
    uint32_t fpiar, fpsr, fpcr;
    uint32_t flag_t1, flag_t0, flag_s, flag_m, flag_x, flag_n, flag_z_clear, flag_v, flag_c;
    uint32_t int_mask;   // mask << 8
    uint32_t irq_level;  // level << 8
    uint32_t stop_state; // bit 0 stopped, bit 1 halted
    uint32_t prefetch_addr, prefetch_data;
    uint32_t address_mask;
    uint32_t sr_mask;
    int32_t instr_mode;
    int32_t run_mode;
    int32_t has_pmmu;
    int32_t pmmu_enabled;
    int32_t fpu_just_reset;
    int32_t reset_cycles;
    int32_t cycles_bcc_b_untaken, cycles_bcc_w_untaken, cycles_dbcc_false, cycles_dbcc_false_expired,
        cycles_scc_true, cycles_movem_word, cycles_movem_long, cycles_shift_bit, cycles_reset_instr;
    uint32_t virq_lines;
    int32_t nmi_pending;
    uint32_t crp[2], srp[2];
    uint32_t tc;
    uint16_t mmusr;
    const uint8_t* opcode_cycles;    // 65,536 base cycles for this CPU type
    const uint8_t* exception_cycles; // 256 exception cycles for this CPU type
    m68k_int_ack_fn int_ack_callback;
    m68k_bkpt_ack_fn bkpt_ack_callback;
    m68k_reset_instr_fn reset_instr_callback;
    m68k_cmpild_instr_fn cmpild_instr_callback;
    m68k_rte_instr_fn rte_instr_callback;
    m68k_tas_instr_fn tas_instr_callback;
    m68k_illg_instr_fn illg_instr_callback;
    m68k_trap_instr_fn trap_instr_callback;
    m68k_pc_changed_fn pc_changed_callback;
    m68k_fc_fn fc_callback;
    m68k_instr_hook_fn instr_hook_callback;
};

// The live CPU and the timeslice counters, shared by every context.
extern m68k_cpu_state m68ki_cpu;
extern int32_t m68ki_remaining_cycles;
extern int32_t m68ki_initial_cycles;

// Set-up.
void m68k_init(void);
void m68k_set_cpu_type(unsigned int type);
void m68k_pulse_reset(void);
void m68k_pulse_halt(void);
void m68k_pulse_bus_error(void);

// Running.
int m68k_execute(int cycles);
int m68k_cycles_run(void);
int m68k_cycles_remaining(void);
void m68k_modify_timeslice(int delta);
void m68k_end_timeslice(void);

// Interrupt inputs.
void m68k_set_irq(unsigned int level);
void m68k_set_virq(unsigned int level, unsigned int active);
unsigned int m68k_get_virq(unsigned int level);

// Callbacks: null installs the default.
void m68k_set_int_ack_callback(m68k_int_ack_fn callback);
void m68k_set_bkpt_ack_callback(m68k_bkpt_ack_fn callback);
void m68k_set_reset_instr_callback(m68k_reset_instr_fn callback);
void m68k_set_cmpild_instr_callback(m68k_cmpild_instr_fn callback);
void m68k_set_rte_instr_callback(m68k_rte_instr_fn callback);
void m68k_set_tas_instr_callback(m68k_tas_instr_fn callback);
void m68k_set_illg_instr_callback(m68k_illg_instr_fn callback);
void m68k_set_trap_instr_callback(m68k_trap_instr_fn callback);
void m68k_set_pc_changed_callback(m68k_pc_changed_fn callback);
void m68k_set_fc_callback(m68k_fc_fn callback);
void m68k_set_instr_hook_callback(m68k_instr_hook_fn callback);

// Contexts: opaque blocks of m68k_context_size() bytes.
unsigned int m68k_context_size(void);
unsigned int m68k_get_context(void* dst);
void m68k_set_context(const void* src);

// Registers (m68k_register numbers). A null context reads the live record.
unsigned int m68k_get_reg(const void* context, int regnum);
void m68k_set_reg(int regnum, unsigned int value);

// Ends the process with a message on standard error (used by the FPU and PMMU code).
[[noreturn]] void fatalerror(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bus. The program that embeds the interpreter defines these six and the interpreter calls
// them directly, so an access costs one plain call. The interpreter's library names nothing of the
// board: each program binds its bus at link time, from a library that every link takes whole,
// whatever the order of its libraries. A program without one fails to link, naming these
// functions; a program with two fails on the duplicate. Writes take the low 8, 16 or 32 bits of
// value.
unsigned int m68k_read_memory_8(unsigned int address);
unsigned int m68k_read_memory_16(unsigned int address);
unsigned int m68k_read_memory_32(unsigned int address);
void m68k_write_memory_8(unsigned int address, unsigned int value);
void m68k_write_memory_16(unsigned int address, unsigned int value);
void m68k_write_memory_32(unsigned int address, unsigned int value);
