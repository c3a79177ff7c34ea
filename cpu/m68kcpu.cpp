// 68000-family interpreter core: CPU types, register access, contexts, callbacks, the execute
// loop with its timeslice, interrupts, reset, halt, the bus-error entry and exception frames.
#include "cpu/m68kcpu.h"

#include "cpu/m68kinternal.h"
#include "cpu/m68kops.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs 68000-family code against one global register record, charging each instruction and
// exception to a shared cycle count until the slice is used up. m68k_execute samples interrupts,
// then fetches opcodes and jumps through a handler table; exceptions push a frame on the
// supervisor stack and load pc from the vector table. Interrupt inputs and callbacks store state
// in the record, which the loop and the exception entries read later. The order of calls is
// m68k_init for the handler table and callbacks, m68k_set_cpu_type for the cycle tables and
// address mask, m68k_pulse_reset for the stack pointer and pc, then m68k_execute.
m68k_cpu_state m68ki_cpu;
// Counts down during a slice and may end below zero, since the last instruction is charged in
// full. Exception entries and effective-address code subtract from it too.
int32_t m68ki_remaining_cycles;
// The slice's budget. Cycles run are this minus the remaining count, so code that changes the
// slice length must move both together.
int32_t m68ki_initial_cycles;

namespace {

// Exception cycle rows: 68000, 68010, 68020, 68030, 68040.
enum { EXC_ROW_000, EXC_ROW_010, EXC_ROW_020, EXC_ROW_030, EXC_ROW_040, EXC_ROWS };

struct exc_cycles_t {
    uint8_t row[EXC_ROWS][256];
};

// Fills each row with 4, then overwrites the vectors that cost more, so the order of the
// assignments matters. TRAP #1 is vector 33 and falls in the 32 to 47 range: 34 cycles on the
// 68000, 38 on the 68010, 20 on the later types.
constexpr exc_cycles_t make_exception_cycles() {
    exc_cycles_t t{};
    for (int r = 0; r < EXC_ROWS; r++) {
        bool is000 = r == EXC_ROW_000, is010 = r == EXC_ROW_010, big = r >= EXC_ROW_020;
        for (int v = 0; v < 256; v++) t.row[r][v] = 4;
        // Vector 0 is the cost of a reset, which m68k_pulse_reset hands to the next m68k_execute
        // call.
        t.row[r][0] = big ? 4 : 40;
        t.row[r][2] = t.row[r][3] = is010 ? 126 : 50;
        t.row[r][4] = is000 ? 34 : is010 ? 38 : 20;
        t.row[r][5] = is010 ? 44 : 38;
        t.row[r][6] = is010 ? 44 : 40;
        t.row[r][7] = big ? 20 : 34;
        t.row[r][8] = is010 ? 38 : 34;
        t.row[r][9] = is000 ? 34 : is010 ? 38 : 25;
        t.row[r][10] = t.row[r][11] = is000 ? 34 : is010 ? 4 : 20;
        t.row[r][15] = big ? 30 : 44;
        for (int v = 24; v <= 31; v++) t.row[r][v] = is000 ? 44 : is010 ? 46 : 30;
        for (int v = 32; v <= 47; v++) t.row[r][v] = is000 ? 34 : is010 ? 38 : 20;
    }
    return t;
}

constexpr exc_cycles_t k_exception_cycles = make_exception_cycles();

// Per-type set-up: everything m68k_set_cpu_type writes.
struct cpu_type_setup_t {
    uint32_t type_bit;
    // Column of m68ki_cycles, the per-opcode cost table; types with the same costs share a column.
    int cycle_column;
    int exception_row;
    uint32_t address_mask; // 0: keep the previous mask
    uint32_t sr_mask;
    int has_pmmu;
    int timing; // 0: 68000, 1: 68010, 2: 68EC020 and later
};

// The position in this table is the public CPU type number, both for m68k_set_cpu_type and for
// cpu_type_number, so rows can't be reordered or removed without changing the interface.
constexpr cpu_type_setup_t k_types[] = {
    {0, 0, 0, 0, 0, 0, 0}, // 0: invalid
    {M68K_TYPE_BIT_68000, 0, EXC_ROW_000, 0x00FFFFFF, 0xA71F, 0, 0},
    {M68K_TYPE_BIT_68010, 1, EXC_ROW_010, 0x00FFFFFF, 0xA71F, 0, 1},
    {M68K_TYPE_BIT_68EC020, 2, EXC_ROW_020, 0x00FFFFFF, 0xF71F, 0, 2},
    {M68K_TYPE_BIT_68020, 2, EXC_ROW_020, 0xFFFFFFFF, 0xF71F, 0, 2},
    {M68K_TYPE_BIT_68EC030, 3, EXC_ROW_030, 0xFFFFFFFF, 0xF71F, 0, 2},
    {M68K_TYPE_BIT_68030, 3, EXC_ROW_030, 0xFFFFFFFF, 0xF71F, 1, 2},
    {M68K_TYPE_BIT_68EC040, 4, EXC_ROW_040, 0xFFFFFFFF, 0xF71F, 0, 2},
    {M68K_TYPE_BIT_68LC040, 4, EXC_ROW_040, 0, 0xF71F, 1, 2},
    {M68K_TYPE_BIT_68040, 4, EXC_ROW_040, 0xFFFFFFFF, 0xF71F, 1, 2},
    {M68K_TYPE_BIT_SCC68070, 1, EXC_ROW_010, 0xFFFFFFFF, 0xA71F, 0, 1},
};
constexpr unsigned k_type_count = sizeof(k_types) / sizeof(k_types[0]);

// Timing constants: bcc_b_untaken, bcc_w_untaken, dbcc_false, dbcc_false_expired, scc_true,
// movem_word, movem_long, shift_bit, reset_instr.
constexpr int32_t k_timing[3][9] = {
    {-2, 2, -2, 2, 2, 2, 3, 1, 132},
    {-4, 0, 0, 6, 0, 2, 3, 1, 130},
    {-2, 0, 0, 4, 0, 2, 2, 0, 518},
};

bool g_tables_built = false;

// Set by the bus-error entry; the execute loop finishes the entry after the handler returns.
bool g_bus_error_pending = false;
// The count to resume with after a bus error, with the exception's cost already taken off.
int32_t g_bus_error_remaining = 0;

// Drops the request on acknowledge. Otherwise the level would still be pending once the handler
// lowers the mask, and the same interrupt would be taken again.
int default_int_ack_callback(int) {
    m68ki_cpu.irq_level = 0;
    return M68K_INT_ACK_AUTOVECTOR;
}
void default_bkpt_ack_callback(unsigned int) {}
void default_reset_instr_callback(void) {}
void default_cmpild_instr_callback(unsigned int, int) {}
void default_rte_instr_callback(void) {}
int default_tas_instr_callback(void) {
    return 1;
}
int default_illg_instr_callback(int) {
    return 0;
}
int default_trap_instr_callback(int) {
    return 0;
}
void default_pc_changed_callback(unsigned int) {}
void default_set_fc_callback(unsigned int) {}
void default_instr_hook_callback(unsigned int) {}

// Each vector is a long at vbr + 4 * vector: with vbr at 0, vector 26 is read from 0x68.
uint32_t read_vector(uint32_t vector) {
    return m68ki_read_32_fc(m68ki_cpu.vbr + vector * 4);
}

} // namespace

// A reference, so code outside the unnamed namespace reads the same rows without a second copy.
const uint8_t (&m68ki_exception_cycle_table)[5][256] = k_exception_cycles.row;

// ---- CPU types -------------------------------------------------------------------------------

void m68k_set_cpu_type(unsigned int type) {
    // An invalid number leaves the previous type in force, with nothing half changed.
    if (type == 0 || type >= k_type_count) return;
    const cpu_type_setup_t& t = k_types[type];
    m68ki_cpu.type_bit = t.type_bit;
    // The 68LC040 row has a zero mask, so its address width is that of the type set before it.
    if (t.address_mask) m68ki_cpu.address_mask = t.address_mask;
    m68ki_cpu.sr_mask = t.sr_mask;
    m68ki_cpu.opcode_cycles = m68ki_cycles[t.cycle_column];
    m68ki_cpu.exception_cycles = k_exception_cycles.row[t.exception_row];
    // The nine columns are read by position, so the order here must match the one listed above
    // k_timing.
    const int32_t* c = k_timing[t.timing];
    m68ki_cpu.cycles_bcc_b_untaken = c[0];
    m68ki_cpu.cycles_bcc_w_untaken = c[1];
    m68ki_cpu.cycles_dbcc_false = c[2];
    m68ki_cpu.cycles_dbcc_false_expired = c[3];
    m68ki_cpu.cycles_scc_true = c[4];
    m68ki_cpu.cycles_movem_word = c[5];
    m68ki_cpu.cycles_movem_long = c[6];
    m68ki_cpu.cycles_shift_bit = c[7];
    m68ki_cpu.cycles_reset_instr = c[8];
    m68ki_cpu.has_pmmu = t.has_pmmu;
}

// The reverse of m68k_set_cpu_type. The search starts at 1 so that row 0 can't match, and gives 0
// while no type has been set.
static unsigned int cpu_type_number(uint32_t type_bit) {
    for (unsigned n = 1; n < k_type_count; n++)
        if (k_types[n].type_bit == type_bit) return n;
    return 0;
}

// ---- registers -------------------------------------------------------------------------------

static uint32_t packed_sr(const m68k_cpu_state* c) {
    // Flags are kept where the handlers find them cheap to compute: X and C in bit 8, N and V in
    // bit 7, Z inverted (zero means set), S as 4 and M as 2. Supervisor mode with mask 7 and a
    // zero result packs to 0x2000 + 0x700 + 4 = 0x2704.
    return c->flag_t1 | c->flag_t0 | c->int_mask | (c->flag_s << 11) | (c->flag_m << 11) |
           ((c->flag_x >> 4) & 0x10) | ((c->flag_n >> 4) & 0x08) | (c->flag_z_clear ? 0 : 4) |
           ((c->flag_v >> 6) & 0x02) | ((c->flag_c >> 8) & 0x01);
}

// A null context reads the live CPU; otherwise the context is a copy made by m68k_get_context.
unsigned int m68k_get_reg(const void* context, int regnum) {
    const m68k_cpu_state* c = context ? static_cast<const m68k_cpu_state*>(context) : &m68ki_cpu;
    if (regnum >= M68K_REG_D0 && regnum <= M68K_REG_A7) return c->regs[regnum];
    switch (regnum) {
        case M68K_REG_PC: return c->pc;
        case M68K_REG_SR: return packed_sr(c);
        case M68K_REG_SP: return c->regs[15];
        // The active stack pointer lives in A7 and its bank slot is stale meanwhile, so S and M
        // decide which of the two to read. Slot 0 is the user stack, 4 the interrupt stack and 6
        // the master stack.
        case M68K_REG_USP: return c->flag_s ? c->stack_bank[0] : c->regs[15];
        case M68K_REG_ISP: return (!c->flag_s || c->flag_m) ? c->stack_bank[4] : c->regs[15];
        case M68K_REG_MSP: return (c->flag_s && c->flag_m) ? c->regs[15] : c->stack_bank[6];
        case M68K_REG_SFC: return c->sfc;
        case M68K_REG_DFC: return c->dfc;
        case M68K_REG_VBR: return c->vbr;
        case M68K_REG_CACR: return c->cacr;
        case M68K_REG_CAAR: return c->caar;
        case M68K_REG_PREF_ADDR: return c->prefetch_addr;
        case M68K_REG_PREF_DATA: return c->prefetch_data;
        case M68K_REG_PPC: return c->prev_pc;
        case M68K_REG_IR: return c->ir;
        case M68K_REG_CPU_TYPE: return cpu_type_number(c->type_bit);
        default: return 0;
    }
}

void m68k_set_reg(int regnum, unsigned int value) {
    m68k_cpu_state& c = m68ki_cpu;
    if (regnum >= M68K_REG_D0 && regnum <= M68K_REG_A7) {
        c.regs[regnum] = value;
        return;
    }
    switch (regnum) {
        case M68K_REG_PC: c.pc = value; break;
        case M68K_REG_SR: {
            // Flags only: A7 is not swapped, so a caller can write A7 and SR separately.
            uint32_t v = value & c.sr_mask;
            // The trace bits and the mask stay in their SR positions, while S and M move down:
            // 0x2000 becomes 4 and 0x1000 becomes 2, the form packed_sr expects.
            c.flag_t1 = v & 0x8000;
            c.flag_t0 = v & 0x4000;
            c.flag_s = (v >> 11) & 4;
            c.flag_m = (v >> 11) & 2;
            c.int_mask = v & 0x700;
            m68ki_set_ccr(v);
            break;
        }
        case M68K_REG_SP: c.regs[15] = value; break;
        // The choice follows the current S and M, so a caller restoring a full register set should
        // write SR before USP, ISP and MSP.
        case M68K_REG_USP:
            if (!c.flag_s)
                c.regs[15] = value;
            else
                c.stack_bank[0] = value;
            break;
        case M68K_REG_ISP:
            if (c.flag_s && !c.flag_m)
                c.regs[15] = value;
            else
                c.stack_bank[4] = value;
            break;
        case M68K_REG_MSP:
            if (c.flag_s && c.flag_m)
                c.regs[15] = value;
            else
                c.stack_bank[6] = value;
            break;
        case M68K_REG_SFC: c.sfc = value & 7; break;
        case M68K_REG_DFC: c.dfc = value & 7; break;
        case M68K_REG_VBR: c.vbr = value; break;
        case M68K_REG_CACR: c.cacr = value; break;
        case M68K_REG_CAAR: c.caar = value; break;
        case M68K_REG_PPC: c.prev_pc = value; break;
        case M68K_REG_IR: c.ir = value & 0xFFFF; break;
        case M68K_REG_CPU_TYPE: m68k_set_cpu_type(value); break;
        default: break;
    }
}

// ---- callbacks and contexts --------------------------------------------------------------------

#define M68KI_SETTER(fn, member, type, def)                                                                  \
    void fn(type callback) {                                                                                 \
        m68ki_cpu.member = callback ? callback : def;                                                        \
    }
// Null puts the default back, so after m68k_init the pointers can be called without a null check.
// The default's address also serves as a marker: the execute loop skips the instruction hook and
// m68ki_exception_interrupt skips the acknowledge call when they find it.
M68KI_SETTER(m68k_set_int_ack_callback, int_ack_callback, m68k_int_ack_fn, default_int_ack_callback)
M68KI_SETTER(m68k_set_bkpt_ack_callback, bkpt_ack_callback, m68k_bkpt_ack_fn, default_bkpt_ack_callback)
M68KI_SETTER(m68k_set_reset_instr_callback, reset_instr_callback, m68k_reset_instr_fn,
             default_reset_instr_callback)
M68KI_SETTER(m68k_set_cmpild_instr_callback, cmpild_instr_callback, m68k_cmpild_instr_fn,
             default_cmpild_instr_callback)
M68KI_SETTER(m68k_set_rte_instr_callback, rte_instr_callback, m68k_rte_instr_fn, default_rte_instr_callback)
M68KI_SETTER(m68k_set_tas_instr_callback, tas_instr_callback, m68k_tas_instr_fn, default_tas_instr_callback)
M68KI_SETTER(m68k_set_illg_instr_callback, illg_instr_callback, m68k_illg_instr_fn,
             default_illg_instr_callback)
M68KI_SETTER(m68k_set_trap_instr_callback, trap_instr_callback, m68k_trap_instr_fn,
             default_trap_instr_callback)
M68KI_SETTER(m68k_set_pc_changed_callback, pc_changed_callback, m68k_pc_changed_fn,
             default_pc_changed_callback)
M68KI_SETTER(m68k_set_fc_callback, fc_callback, m68k_fc_fn, default_set_fc_callback)
M68KI_SETTER(m68k_set_instr_hook_callback, instr_hook_callback, m68k_instr_hook_fn,
             default_instr_hook_callback)
#undef M68KI_SETTER

unsigned int m68k_context_size(void) {
    return sizeof(m68k_cpu_state);
}

// A null destination just asks for the size. The copy holds pointers into this process's tables
// and callbacks, so it has no meaning in another run. The cycle counters and the pending bus error
// lie outside the record, so contexts are to be switched between m68k_execute calls.
unsigned int m68k_get_context(void* dst) {
    if (dst) std::memcpy(dst, &m68ki_cpu, sizeof(m68k_cpu_state));
    return sizeof(m68k_cpu_state);
}

void m68k_set_context(const void* src) {
    if (src) std::memcpy(&m68ki_cpu, src, sizeof(m68k_cpu_state));
}

// Ends the process and does not return, so callers need no recovery path after it.
void fatalerror(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fflush(stderr);
    std::exit(1);
}

// ---- exceptions --------------------------------------------------------------------------------

uint32_t m68ki_init_exception(void) {
    // SR is packed first because the frame must hold the state before the exception. Then tracing
    // goes off and S goes on, with M kept, so the frame that follows lands on the supervisor
    // stack.
    uint32_t sr = m68ki_get_sr();
    m68ki_cpu.flag_t1 = 0;
    m68ki_cpu.flag_t0 = 0;
    m68ki_set_sm_flag(4, m68ki_cpu.flag_m);
    return sr;
}

void m68ki_stack_frame_0000(uint32_t pc, uint32_t sr, uint32_t vector) {
    // Pushes run from the highest address down. The 68000 has no format word, so its frame is 6
    // bytes and the others' 8; for vector 33 the word is 0x0084, format 0 in the top four bits.
    if (m68ki_cpu.type_bit != M68K_TYPE_BIT_68000) m68ki_push_16(vector << 2);
    m68ki_push_32(pc);
    m68ki_push_16(sr);
}

// From the 68020 on, these traps use a format 2 frame, which adds the address of the trapping
// instruction below the format word's end of the stack; vector 5 gives the word 0x2014. The
// stacked pc is the next instruction, so a plain RTE goes on after the trap.
void m68ki_exception_trap(uint32_t vector) {
    uint32_t sr = m68ki_init_exception();
    if (m68ki_cpu.type_bit & M68KI_TYPES_000_010) {
        m68ki_stack_frame_0000(m68ki_cpu.pc, sr, vector);
    } else {
        m68ki_push_32(m68ki_cpu.prev_pc);
        m68ki_push_16(0x2000 | ((vector << 2) & 0xFFF));
        m68ki_push_32(m68ki_cpu.pc);
        m68ki_push_16(sr);
    }
    m68ki_cpu.pc = read_vector(vector);
    m68ki_settle_exception_cycles(vector);
}

// Differs from m68ki_exception_trap in using the short format 0 frame on the later types too.
void m68ki_exception_trapN(uint32_t vector) {
    uint32_t sr = m68ki_init_exception();
    m68ki_stack_frame_0000(m68ki_cpu.pc, sr, vector);
    m68ki_cpu.pc = read_vector(vector);
    m68ki_settle_exception_cycles(vector);
}

// The illegal-instruction class: the faulting instruction's own address is stacked.
static void exception_at_instruction(uint32_t vector) {
    // The loop sets prev_pc before the fetch, while pc is already past the opcode. A handler that
    // returns without changing the stacked pc therefore runs the same instruction again.
    uint32_t sr = m68ki_init_exception();
    m68ki_stack_frame_0000(m68ki_cpu.prev_pc, sr, vector);
    m68ki_cpu.pc = read_vector(vector);
    m68ki_settle_exception_cycles(vector);
}

void m68ki_exception_illegal(void) {
    exception_at_instruction(M68KI_VEC_ILLEGAL);
}
void m68ki_exception_privilege_violation(void) {
    exception_at_instruction(M68KI_VEC_PRIVILEGE);
}
void m68ki_exception_1010(void) {
    exception_at_instruction(M68KI_VEC_LINE_1010);
}
void m68ki_exception_1111(void) {
    exception_at_instruction(M68KI_VEC_LINE_1111);
}

void m68ki_exception_format_error(void) {
    uint32_t sr = m68ki_init_exception();
    m68ki_stack_frame_0000(m68ki_cpu.pc, sr, M68KI_VEC_FORMAT_ERROR);
    m68ki_cpu.pc = read_vector(M68KI_VEC_FORMAT_ERROR);
    m68ki_settle_exception_cycles(M68KI_VEC_FORMAT_ERROR);
}

void m68ki_exception_interrupt(uint32_t level) {
    uint32_t vector;
    if (m68ki_cpu.int_ack_callback == default_int_ack_callback) {
        m68ki_cpu.irq_level = 0;
        vector = M68KI_VEC_AUTOVECTOR_BASE + level;
    } else {
        // An answer from 0 to 255 is the vector itself. Any other value that isn't one of the two
        // special codes cancels the interrupt before registers or stack are touched.
        int r = m68ki_cpu.int_ack_callback((int)level);
        if (r == M68K_INT_ACK_AUTOVECTOR)
            vector = M68KI_VEC_AUTOVECTOR_BASE + level;
        else if (r == M68K_INT_ACK_SPURIOUS)
            vector = M68KI_VEC_SPURIOUS;
        else if (r >= 0 && r <= 255)
            vector = (uint32_t)r;
        else
            return; // cancelled
    }
    // The old SR is saved before the mask is raised, so RTE brings the old mask back. Raising it
    // to the accepted level holds off that level and the ones below: level 3 gives 0x300.
    uint32_t sr = m68ki_init_exception();
    m68ki_cpu.int_mask = level << 8;
    uint32_t new_pc = read_vector(vector);
    // An empty vector entry falls back to the uninitialized-interrupt vector rather than jumping
    // to address 0.
    if (new_pc == 0) new_pc = read_vector(M68KI_VEC_UNINIT_INTERRUPT);
    m68ki_stack_frame_0000(m68ki_cpu.pc, sr, vector);
    // With M set, the first frame went to the master stack. Clearing M moves to the interrupt
    // stack, which gets a second frame of format 1, for vector 26 the word 0x1068, with S set in
    // its SR.
    if (m68ki_cpu.flag_m && (m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {
        m68ki_set_sm_flag(m68ki_cpu.flag_s, 0);
        m68ki_push_16(0x1000 | (vector << 2));
        m68ki_push_32(m68ki_cpu.pc);
        m68ki_push_16(sr | 0x2000);
    }
    m68ki_cpu.pc = new_pc;
    m68ki_remaining_cycles -= m68ki_cpu.exception_cycles[vector];
}

void m68ki_check_interrupts(void) {
    // Level and mask are both held in bits 8 to 10, so they compare directly: level 3 (0x300)
    // passes mask 2 (0x200), level 2 does not. Level 7 can't exceed mask 7, which is why it has
    // its own pending flag. An interrupt ends STOP (bit 0 of stop_state) but not a halt (bit 1).
    if (m68ki_cpu.nmi_pending) {
        m68ki_cpu.nmi_pending = 0;
        m68ki_cpu.stop_state &= ~1u;
        if (!m68ki_cpu.stop_state) m68ki_exception_interrupt(7);
    } else if (m68ki_cpu.int_mask < m68ki_cpu.irq_level) {
        m68ki_cpu.stop_state &= ~1u;
        if (!m68ki_cpu.stop_state) m68ki_exception_interrupt(m68ki_cpu.irq_level >> 8);
    }
}

// ---- effective address of the indexed modes ----------------------------------------------------

static const uint8_t k_ea_idx_cycles[64] = {
    0, 0,  0,  0,  0, 0,  0,  0,  0, 0,  0,  0,  0, 0,  0,  0, // bd size 00
    0, 5,  7,  7,  0, 5,  7,  7,  0, 5,  7,  7,  0, 5,  7,  7, // null bd
    2, 7,  9,  9,  0, 7,  9,  9,  0, 7,  9,  9,  0, 7,  9,  9, // word bd
    6, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13 // long bd
};
const uint8_t* const m68ki_ea_idx_cycle_table = k_ea_idx_cycles;

uint32_t m68ki_get_ea_ix(uint32_t base) {
    uint32_t ext = m68ki_read_imm_16();
    uint32_t xn = m68ki_cpu.regs[ext >> 12];
    // Without bit 11 the index is the register's low word, sign-extended.
    if (!(ext & 0x800)) xn = MAKE_INT_16(xn);
    uint32_t type = m68ki_cpu.type_bit;
    // The 68000 and 68010 ignore the scale and the full-format bit, so the same extension word can
    // give another address on later types.
    if (type & M68KI_TYPES_000_010) return base + MAKE_INT_8(ext) + xn;
    if (!(ext & 0x100)) {
        // Extension word 0x1204 with D1 = 0x10 means word index, scale 2 and displacement 4: base
        // + 0x24 here, but base + 0x14 on a 68000.
        if (type & M68KI_TYPES_020_UP) xn <<= (ext >> 9) & 3;
        return base + MAKE_INT_8(ext) + xn;
    }
    // The low six bits pick the extra cost: 0x22, a word displacement with indirection, costs 9.
    m68ki_remaining_cycles -= k_ea_idx_cycles[ext & 0x3F];
    uint32_t index = (ext & 0x40) ? 0 : xn << ((ext >> 9) & 3);
    uint32_t bd = 0;
    // The base displacement precedes the outer one in the instruction stream, so it must be read
    // first for pc to stay in step.
    if (ext & 0x20) bd = (ext & 0x10) ? m68ki_read_imm_32() : MAKE_INT_16(m68ki_read_imm_16());
    if (ext & 0x80) base = 0;
    if (!(ext & 7)) return base + index + bd;
    uint32_t od = 0;
    if (ext & 2) od = (ext & 1) ? m68ki_read_imm_32() : MAKE_INT_16(m68ki_read_imm_16());
    // Bit 2 chooses whether the index is added after the pointer is fetched or takes part in the
    // pointer's own address.
    if (ext & 4) return m68ki_read_32_fc(base + bd) + index + od;
    return m68ki_read_32_fc(base + bd + index) + od;
}

// ---- set-up, reset, halt, bus error --------------------------------------------------------------

void m68k_init(void) {
    // The handler table is built once, but the callbacks go back to their defaults on every call,
    // so install them after m68k_init.
    if (!g_tables_built) {
        m68ki_build_opcode_table();
        g_tables_built = true;
    }
    m68k_set_int_ack_callback(nullptr);
    m68k_set_bkpt_ack_callback(nullptr);
    m68k_set_reset_instr_callback(nullptr);
    m68k_set_cmpild_instr_callback(nullptr);
    m68k_set_rte_instr_callback(nullptr);
    m68k_set_tas_instr_callback(nullptr);
    m68k_set_illg_instr_callback(nullptr);
    m68k_set_trap_instr_callback(nullptr);
    m68k_set_pc_changed_callback(nullptr);
    m68k_set_fc_callback(nullptr);
    m68k_set_instr_hook_callback(nullptr);
}

void m68k_pulse_reset(void) {
    m68ki_cpu.instr_mode = 0;
    m68ki_cpu.run_mode = 2;
    m68ki_cpu.pmmu_enabled = 0;
    m68ki_cpu.stop_state = 0;
    m68ki_remaining_cycles = 0;
    // A7 is banked while S and M still name the old stack; once the flags change, the slot would
    // be the wrong one.
    m68ki_cpu.stack_bank[m68ki_stack_slot()] = REG_SP;
    REG_SP = m68ki_cpu.stack_bank[4];
    m68ki_cpu.int_mask = 0x700;
    m68ki_cpu.irq_level = 0;
    m68ki_cpu.virq_lines = 0;
    m68ki_cpu.vbr = 0;
    m68ki_cpu.flag_t1 = 0;
    m68ki_cpu.flag_t0 = 0;
    m68ki_cpu.flag_s = 4;
    m68ki_cpu.flag_m = 0;
    // These two reads use addresses 0 and 4 directly, and vbr is cleared above so that later
    // exceptions use the same table.
    REG_SP = m68k_read_memory_32(0);
    m68ki_cpu.pc = m68k_read_memory_32(4 & m68ki_cpu.address_mask);
    m68ki_cpu.run_mode = 0;
    // The cost is left as a debt for the next m68k_execute. The cycle row is null until a CPU type
    // has been set, and the reset is then free.
    m68ki_cpu.reset_cycles = m68ki_cpu.exception_cycles ? m68ki_cpu.exception_cycles[0] : 0;
}

void m68k_pulse_halt(void) {
    // Bit 1 survives interrupts and goes away with m68k_pulse_reset. The loop doesn't test it
    // after each instruction, so a halt raised in mid-slice takes hold at the next m68k_execute
    // call unless the slice is ended as well.
    m68ki_cpu.stop_state |= 2;
}

void m68k_pulse_bus_error(void) {
    // run_mode stays 1 until the frame is written and the vector read, so a second bus error in
    // that time halts the CPU instead of nesting.
    if (m68ki_cpu.run_mode == 1) {
        (void)m68k_read_memory_8(0xFFFF01);
        m68ki_cpu.stop_state = 2;
        return;
    }
    // The current instruction is abandoned: the loop ends the slice after the handler returns
    // and the frame is built then, from the registers saved before the instruction.
    m68ki_cpu.run_mode = 1;
    g_bus_error_pending = true;
    // The loop's table charge lands on the discarded count, so only the exception is charged.
    g_bus_error_remaining = m68ki_remaining_cycles - m68ki_cpu.exception_cycles[M68KI_VEC_BUS_ERROR];
    // Far enough below zero to end the inner loop, yet halfway from the limit so that charges
    // still to come can't overflow.
    m68ki_remaining_cycles = INT32_MIN / 2;
}

static void finish_bus_error(uint32_t faulting_pc) {
    g_bus_error_pending = false;
    m68ki_remaining_cycles = g_bus_error_remaining;
    std::memcpy(m68ki_cpu.regs, m68ki_cpu.saved_regs, sizeof(m68ki_cpu.regs));
    uint32_t sr = m68ki_init_exception();
    // 58-byte format-8 frame, written from the highest address down.
    uint32_t sp = REG_SP - 58;
    m68ki_write_16_fc(sp + 24, 0);
    m68ki_write_16_fc(sp + 20, 0);
    m68ki_write_16_fc(sp + 16, 0);
    m68ki_write_32_fc(sp + 10, 0);
    m68ki_write_16_fc(sp + 8, 0);
    // Format 8 in the top four bits and the offset of vector 2, which is 8.
    m68ki_write_16_fc(sp + 6, 0x8008);
    m68ki_write_32_fc(sp + 2, faulting_pc);
    m68ki_write_16_fc(sp + 0, sr);
    REG_SP = sp;
    m68ki_cpu.pc = read_vector(M68KI_VEC_BUS_ERROR);
    // Set last, so that a bus error raised by the frame writes or the vector read still counts as
    // a double one.
    m68ki_cpu.run_mode = 2;
}

// ---- timeslice and interrupt inputs ----------------------------------------------------------------

int m68k_cycles_run(void) {
    return m68ki_initial_cycles - m68ki_remaining_cycles;
}
int m68k_cycles_remaining(void) {
    return m68ki_remaining_cycles;
}

// Moving both counters leaves m68k_cycles_run unchanged: 1000 with 300 left is 700 run, and after
// a delta of -100 it is 900 with 200 left, still 700.
void m68k_modify_timeslice(int delta) {
    m68ki_initial_cycles += delta;
    m68ki_remaining_cycles += delta;
}

// Takes the unused part off the budget, so 1000 with 300 left becomes 700 with 0 left. The current
// instruction still finishes and is charged on top.
void m68k_end_timeslice(void) {
    m68ki_initial_cycles -= m68ki_remaining_cycles;
    m68ki_remaining_cycles = 0;
}

static void set_input_level(uint32_t level) {
    uint32_t old = m68ki_cpu.irq_level;
    m68ki_cpu.irq_level = level << 8;
    // Level 7 is edge-triggered: holding it gives one interrupt, and it must drop before it can be
    // raised again. Lower levels stay pending for as long as irq_level holds them.
    if (m68ki_cpu.irq_level == 0x700 && old != 0x700) m68ki_cpu.nmi_pending = 1;
}

void m68k_set_irq(unsigned int level) {
    // Just records the level; the CPU sees it at its next interrupt check.
    set_input_level(level & 7);
}

void m68k_set_virq(unsigned int level, unsigned int active) {
    uint32_t bit = 1u << (level & 31);
    if (active)
        m68ki_cpu.virq_lines |= bit;
    else
        m68ki_cpu.virq_lines &= ~bit;
    // The highest active line wins: with 2 and 5 active the level is 5, and clearing 5 brings back
    // 2. The default acknowledge clears irq_level but not the lines, so a line left active is
    // raised again by the next call here.
    uint32_t lv = 0;
    for (uint32_t l = 7; l >= 1; l--)
        if (m68ki_cpu.virq_lines & (1u << l)) {
            lv = l;
            break;
        }
    set_input_level(lv);
}

unsigned int m68k_get_virq(unsigned int level) {
    return (m68ki_cpu.virq_lines >> (level & 31)) & 1;
}

// ---- the execute loop ----------------------------------------------------------------------------

int m68k_execute(int cycles) {
    // The reset's cost comes out of the first slice: 1000 cycles on a 68000 leave 960. A slice too
    // short for it runs nothing and clears the debt.
    if (m68ki_cpu.reset_cycles) {
        int r = m68ki_cpu.reset_cycles;
        m68ki_cpu.reset_cycles = 0;
        cycles -= r;
        if (cycles <= 0) return r;
    }
    m68ki_remaining_cycles = m68ki_initial_cycles = cycles;

    // Interrupts are sampled once per call (and after SR writes), never per instruction.
    if (m68ki_cpu.nmi_pending) {
        m68ki_cpu.nmi_pending = 0;
        m68ki_cpu.stop_state &= ~1u;
        if (m68ki_cpu.stop_state) {
            m68ki_remaining_cycles = 0;
            return cycles;
        }
        m68ki_exception_interrupt(7);
    } else if (m68ki_cpu.int_mask < m68ki_cpu.irq_level) {
        m68ki_cpu.stop_state &= ~1u;
        if (m68ki_cpu.stop_state) {
            m68ki_remaining_cycles = 0;
            return cycles;
        }
        m68ki_exception_interrupt(m68ki_cpu.irq_level >> 8);
    }
    if (m68ki_cpu.stop_state) {
        // A stopped CPU reports the whole budget as used, so the caller's clock keeps moving while
        // it waits for an interrupt.
        m68ki_remaining_cycles = 0;
        return m68ki_initial_cycles;
    }

    for (;;) {
        do {
            if (m68ki_cpu.instr_hook_callback != default_instr_hook_callback)
                m68ki_cpu.instr_hook_callback(m68ki_cpu.pc);
            // Read after the hook, so a pc the hook has set is the one fetched.
            uint32_t pc = m68ki_cpu.pc;
            m68ki_cpu.prev_pc = pc;
            // Advanced before the handler runs, since handlers read their extension words from pc.
            m68ki_cpu.pc = pc + 2;
            uint32_t ir = m68k_read_memory_16(m68ki_fetch_addr(pc)) & 0xFFFF;
            m68ki_cpu.ir = ir;
            m68ki_instruction_jump_table[ir]();
            // Uses the record's ir, not the local copy, so a handler that replaces ir is charged
            // for the new opcode. The test comes after the charge: a budget of 10 with 4-cycle
            // instructions runs three and returns 12.
            m68ki_remaining_cycles -= m68ki_cpu.opcode_cycles[m68ki_cpu.ir];
        } while (m68ki_remaining_cycles > 0);
        if (M68KI_LIKELY(!g_bus_error_pending)) break;
        // Builds the frame and restores the real count; if cycles remain, the outer loop carries
        // on in the bus-error handler within the same slice.
        finish_bus_error(m68ki_cpu.prev_pc);
        if (m68ki_remaining_cycles <= 0 || m68ki_cpu.stop_state) break;
    }
    // Between slices prev_pc equals pc, so a reader of either sees the next instruction to run.
    m68ki_cpu.prev_pc = m68ki_cpu.pc;
    return m68ki_initial_cycles - m68ki_remaining_cycles;
}
