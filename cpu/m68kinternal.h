// Internals shared by the execute loop, the exception code and the instruction handlers: bus
// access through the PMMU and the address mask, instruction-stream reads, effective addresses,
// flag packing and condition tests. Everything here works on the live record m68ki_cpu.
#pragma once

#include "cpu/m68kcpu.h"
#include "cpu/m68kfpu.h"

#include <array>
#include <cstdint>

#define M68KI_LIKELY(x) __builtin_expect(!!(x), 1)
#define M68KI_UNLIKELY(x) __builtin_expect(!!(x), 0)

// Type groups tested by handlers (type_bit AND mask).
enum {
    M68KI_TYPES_000 = 0x1,      // equal: 68000 only
    M68KI_TYPES_000_010 = 0x7,  // 68000, 68010
    M68KI_TYPES_010_UP = 0x2FC, // 68010 and later, not 68LC040 / SCC68070
    M68KI_TYPES_020_UP = 0x2F8, // 68EC020 and later, not 68LC040 / SCC68070
    M68KI_TYPES_020 = 0x18,     // 68EC020, 68020
    M68KI_TYPES_030_UP = 0x2E0, // 68EC030, 68030, 68EC040, 68040
    M68KI_TYPES_040 = 0x280     // 68EC040, 68040
};

// Exception vectors.
enum {
    M68KI_VEC_RESET_SP = 0,
    M68KI_VEC_BUS_ERROR = 2,
    M68KI_VEC_ILLEGAL = 4,
    M68KI_VEC_ZERO_DIVIDE = 5,
    M68KI_VEC_CHK = 6,
    M68KI_VEC_TRAPV = 7,
    M68KI_VEC_PRIVILEGE = 8,
    M68KI_VEC_LINE_1010 = 10,
    M68KI_VEC_LINE_1111 = 11,
    M68KI_VEC_FORMAT_ERROR = 14,
    M68KI_VEC_UNINIT_INTERRUPT = 15,
    M68KI_VEC_SPURIOUS = 24,
    M68KI_VEC_AUTOVECTOR_BASE = 24,
    M68KI_VEC_TRAP_BASE = 32
};

extern const uint8_t (&m68ki_exception_cycle_table)[5][256];
extern const uint8_t* const m68ki_ea_idx_cycle_table;

// ---- bus access ----------------------------------------------------------------------------

// Data address: PMMU first (when on), then the mask.
static inline uint32_t m68ki_data_addr(uint32_t a) {
    if (M68KI_UNLIKELY(m68ki_cpu.pmmu_enabled)) a = pmmu_translate_addr(a);
    return a & m68ki_cpu.address_mask;
}

// Instruction-stream address: mask, then PMMU, then mask again.
static inline uint32_t m68ki_fetch_addr(uint32_t a) {
    a &= m68ki_cpu.address_mask;
    if (M68KI_UNLIKELY(m68ki_cpu.pmmu_enabled)) a = pmmu_translate_addr(a) & m68ki_cpu.address_mask;
    return a;
}

static inline uint32_t m68ki_read_8_fc(uint32_t a) {
    return m68k_read_memory_8(m68ki_data_addr(a)) & 0xFF;
}
static inline uint32_t m68ki_read_16_fc(uint32_t a) {
    return m68k_read_memory_16(m68ki_data_addr(a)) & 0xFFFF;
}
static inline uint32_t m68ki_read_32_fc(uint32_t a) {
    return m68k_read_memory_32(m68ki_data_addr(a));
}
static inline void m68ki_write_8_fc(uint32_t a, uint32_t v) {
    m68k_write_memory_8(m68ki_data_addr(a), v & 0xFF);
}
static inline void m68ki_write_16_fc(uint32_t a, uint32_t v) {
    m68k_write_memory_16(m68ki_data_addr(a), v & 0xFFFF);
}
static inline void m68ki_write_32_fc(uint32_t a, uint32_t v) {
    m68k_write_memory_32(m68ki_data_addr(a), v);
}

// A long written to -(An) by MOVE.L and MOVEM.L: low word at the higher address first.
static inline void m68ki_write_32_pd_fc(uint32_t a, uint32_t v) {
    m68k_write_memory_16(m68ki_data_addr(a + 2), v & 0xFFFF);
    m68k_write_memory_16(m68ki_data_addr(a), v >> 16);
}

static inline uint32_t m68ki_read_imm_16(void) {
    uint32_t a = m68ki_fetch_addr(m68ki_cpu.pc);
    m68ki_cpu.pc += 2;
    return m68k_read_memory_16(a) & 0xFFFF;
}

static inline uint32_t m68ki_read_imm_32(void) {
    uint32_t a = m68ki_fetch_addr(m68ki_cpu.pc);
    m68ki_cpu.pc += 4;
    return m68k_read_memory_32(a);
}

static inline uint32_t m68ki_read_imm_8(void) {
    return m68ki_read_imm_16() & 0xFF;
}

// ---- registers and values ------------------------------------------------------------------

#define REG_D (m68ki_cpu.regs)
#define REG_A (m68ki_cpu.regs + 8)
#define REG_IR (m68ki_cpu.ir)
#define DX (REG_D[(REG_IR >> 9) & 7])
#define DY (REG_D[REG_IR & 7])
#define AX (REG_A[(REG_IR >> 9) & 7])
#define AY (REG_A[REG_IR & 7])
#define REG_SP (m68ki_cpu.regs[15])

static inline uint32_t MASK_OUT_ABOVE_8(uint32_t v) {
    return v & 0xFF;
}
static inline uint32_t MASK_OUT_ABOVE_16(uint32_t v) {
    return v & 0xFFFF;
}
static inline uint32_t MASK_OUT_BELOW_8(uint32_t v) {
    return v & ~0xFFu;
}
static inline uint32_t MASK_OUT_BELOW_16(uint32_t v) {
    return v & ~0xFFFFu;
}
static inline uint32_t MAKE_INT_8(uint32_t v) {
    return (uint32_t)(int32_t)(int8_t)(v & 0xFF);
}
static inline uint32_t MAKE_INT_16(uint32_t v) {
    return (uint32_t)(int32_t)(int16_t)(v & 0xFFFF);
}

// ---- effective addresses -------------------------------------------------------------------

uint32_t m68ki_get_ea_ix(uint32_t base);

static inline uint32_t m68ki_ea_ai(uint32_t* an) {
    return *an;
}
static inline uint32_t m68ki_ea_pi(uint32_t* an, uint32_t n) {
    uint32_t a = *an;
    *an = a + n;
    return a;
}
static inline uint32_t m68ki_ea_pd(uint32_t* an, uint32_t n) {
    uint32_t a = *an - n;
    *an = a;
    return a;
}
static inline uint32_t m68ki_ea_di(uint32_t* an) {
    return *an + MAKE_INT_16(m68ki_read_imm_16());
}
static inline uint32_t m68ki_ea_ix(uint32_t* an) {
    return m68ki_get_ea_ix(*an);
}
static inline uint32_t m68ki_ea_aw(void) {
    return MAKE_INT_16(m68ki_read_imm_16());
}
static inline uint32_t m68ki_ea_al(void) {
    return m68ki_read_imm_32();
}
static inline uint32_t m68ki_ea_pcdi(void) {
    uint32_t base = m68ki_cpu.pc;
    return base + MAKE_INT_16(m68ki_read_imm_16());
}
static inline uint32_t m68ki_ea_pcix(void) {
    return m68ki_get_ea_ix(m68ki_cpu.pc);
}

// ---- flags ---------------------------------------------------------------------------------

#define NFLAG_8(r) (r)
#define NFLAG_16(r) ((r) >> 8)
#define NFLAG_32(r) ((r) >> 24)
#define VFLAG_ADD_8(s, d, r) (((s) ^ (r)) & ((d) ^ (r)))
#define VFLAG_ADD_16(s, d, r) ((((s) ^ (r)) & ((d) ^ (r))) >> 8)
#define VFLAG_ADD_32(s, d, r) ((((s) ^ (r)) & ((d) ^ (r))) >> 24)
#define VFLAG_SUB_8(s, d, r) (((s) ^ (d)) & ((r) ^ (d)))
#define VFLAG_SUB_16(s, d, r) ((((s) ^ (d)) & ((r) ^ (d))) >> 8)
#define VFLAG_SUB_32(s, d, r) ((((s) ^ (d)) & ((r) ^ (d))) >> 24)
#define CFLAG_8(r) (r)
#define CFLAG_16(r) ((r) >> 8)
#define CFLAG_ADD_32(s, d, r) ((((s) & (d)) | (~(r) & ((s) | (d)))) >> 23)
#define CFLAG_SUB_32(s, d, r) ((((s) & (r)) | (~(d) & ((s) | (r)))) >> 23)

static inline uint32_t m68ki_get_ccr(void) {
    return ((m68ki_cpu.flag_x >> 4) & 0x10) | ((m68ki_cpu.flag_n >> 4) & 0x08) |
           (m68ki_cpu.flag_z_clear ? 0 : 4) | ((m68ki_cpu.flag_v >> 6) & 0x02) |
           ((m68ki_cpu.flag_c >> 8) & 0x01);
}

static inline uint32_t m68ki_get_sr(void) {
    return m68ki_cpu.flag_t1 | m68ki_cpu.flag_t0 | m68ki_cpu.int_mask | (m68ki_cpu.flag_s << 11) |
           (m68ki_cpu.flag_m << 11) | m68ki_get_ccr();
}

static inline void m68ki_set_ccr(uint32_t v) {
    m68ki_cpu.flag_x = (v << 4) & 0x100;
    m68ki_cpu.flag_n = (v << 4) & 0x80;
    m68ki_cpu.flag_z_clear = (v & 4) ? 0 : 1;
    m68ki_cpu.flag_v = (v << 6) & 0x80;
    m68ki_cpu.flag_c = (v << 8) & 0x100;
}

// Stack bank slot of the current S and M: 0 user, 4 interrupt, 6 master.
static inline uint32_t m68ki_stack_slot(void) {
    return m68ki_cpu.flag_s | (m68ki_cpu.flag_m & (m68ki_cpu.flag_s >> 1));
}

// Changes S and M (given as 4/0 and 2/0), swapping A7 through the stack bank.
static inline void m68ki_set_sm_flag(uint32_t s, uint32_t m) {
    m68ki_cpu.stack_bank[m68ki_stack_slot()] = REG_SP;
    m68ki_cpu.flag_s = s;
    m68ki_cpu.flag_m = m;
    REG_SP = m68ki_cpu.stack_bank[m68ki_stack_slot()];
}

// SR write without looking at interrupts.
static inline void m68ki_set_sr_noint(uint32_t value) {
    uint32_t v = value & 0xFFFF & m68ki_cpu.sr_mask;
    m68ki_cpu.flag_t1 = v & 0x8000;
    m68ki_cpu.flag_t0 = v & 0x4000;
    m68ki_cpu.int_mask = v & 0x700;
    m68ki_set_ccr(v);
    m68ki_set_sm_flag((v >> 11) & 4, (v >> 11) & 2);
}

void m68ki_check_interrupts(void);

// Instruction-level SR write: the one place an interrupt is taken in mid-slice.
static inline void m68ki_set_sr(uint32_t value) {
    m68ki_set_sr_noint(value);
    m68ki_check_interrupts();
}

// ---- condition tests -----------------------------------------------------------------------

#define COND_T() 1
#define COND_F() 0
#define COND_HI() (!(m68ki_cpu.flag_c & 0x100) && m68ki_cpu.flag_z_clear)
#define COND_LS() ((m68ki_cpu.flag_c & 0x100) || !m68ki_cpu.flag_z_clear)
#define COND_CC() (!(m68ki_cpu.flag_c & 0x100))
#define COND_CS() (m68ki_cpu.flag_c & 0x100)
#define COND_NE() (m68ki_cpu.flag_z_clear)
#define COND_EQ() (!m68ki_cpu.flag_z_clear)
#define COND_VC() (!(m68ki_cpu.flag_v & 0x80))
#define COND_VS() (m68ki_cpu.flag_v & 0x80)
#define COND_PL() (!(m68ki_cpu.flag_n & 0x80))
#define COND_MI() (m68ki_cpu.flag_n & 0x80)
#define COND_GE() (!((m68ki_cpu.flag_n ^ m68ki_cpu.flag_v) & 0x80))
#define COND_LT() ((m68ki_cpu.flag_n ^ m68ki_cpu.flag_v) & 0x80)
#define COND_GT() (!((m68ki_cpu.flag_n ^ m68ki_cpu.flag_v) & 0x80) && m68ki_cpu.flag_z_clear)
#define COND_LE() (((m68ki_cpu.flag_n ^ m68ki_cpu.flag_v) & 0x80) || !m68ki_cpu.flag_z_clear)

// ---- stack and exceptions ------------------------------------------------------------------

static inline void m68ki_push_16(uint32_t v) {
    REG_SP -= 2;
    m68ki_write_16_fc(REG_SP, v);
}
static inline void m68ki_push_32(uint32_t v) {
    REG_SP -= 4;
    m68ki_write_32_fc(REG_SP, v);
}
static inline uint32_t m68ki_pull_16(void) {
    uint32_t v = m68ki_read_16_fc(REG_SP);
    REG_SP += 2;
    return v;
}
static inline uint32_t m68ki_pull_32(void) {
    uint32_t v = m68ki_read_32_fc(REG_SP);
    REG_SP += 4;
    return v;
}

uint32_t m68ki_init_exception(void);
void m68ki_stack_frame_0000(uint32_t pc, uint32_t sr, uint32_t vector);
void m68ki_exception_trap(uint32_t vector);
void m68ki_exception_trapN(uint32_t vector);
void m68ki_exception_illegal(void);
void m68ki_exception_privilege_violation(void);
void m68ki_exception_1010(void);
void m68ki_exception_1111(void);
void m68ki_exception_format_error(void);
void m68ki_exception_interrupt(uint32_t level);

// Settles an exception raised by a handler so that the instruction costs the exception's cycles.
static inline void m68ki_settle_exception_cycles(uint32_t vector) {
    m68ki_remaining_cycles += m68ki_cpu.opcode_cycles[m68ki_cpu.ir] - m68ki_cpu.exception_cycles[vector];
}

// ---- bit fields in memory ------------------------------------------------------------------

// A field of 1-32 bits starting `offset` (0-7) bits into the byte at the address, as read:
// `shifted` has the field's first bit in bit 31, `raw` the bytes read (left-aligned), `extra`
// the fifth byte of a field that touches five.
struct m68ki_bitfield_t {
    uint32_t shifted;
    uint32_t raw;
    uint32_t extra;
};

m68ki_bitfield_t m68ki_load_bitfield(uint32_t address, uint32_t offset, uint32_t width);
void m68ki_store_bitfield(uint32_t address, uint32_t offset, uint32_t width, uint32_t data, uint32_t raw,
                          uint32_t extra);

// ---- shift masks ---------------------------------------------------------------------------

// Entry k (0-64) is the mask of the top k bits of a value of the width, all ones from the width on:
// ASR ORs entry n in as the sign fill, ASL tests entry n + 1 for overflow.
extern const std::array<uint8_t, 65> m68ki_shift_8_table;
extern const std::array<uint16_t, 65> m68ki_shift_16_table;
extern const std::array<uint32_t, 65> m68ki_shift_32_table;
