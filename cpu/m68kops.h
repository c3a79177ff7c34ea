// The opcode table: rows binding instruction handlers to opcode patterns with their cycles, and
// the jump and cycle tables built from them.
#pragma once

#include <cstdint>

using m68ki_handler_fn = void (*)(void);

// Cycle columns: 68000; 68010 and SCC68070; 68EC020 and 68020; 68EC030 and 68030; 68040 types.
enum { M68KI_CYCLE_COLUMNS = 5 };

struct opcode_handler_entry {
    m68ki_handler_fn opcode_handler;
    uint32_t mask;
    uint32_t match;
    uint8_t cycles[M68KI_CYCLE_COLUMNS];
};

// Generated: the rows in mask-group order, ended by an all-zero row.
extern const opcode_handler_entry m68k_opcode_handler_table[];
// Generated: the handler name of each row (same index), for tests and diagnostics.
extern const char* const m68k_opcode_handler_names[];
extern const unsigned m68k_opcode_handler_count;

// Generated: rows per instruction family and mask group, with the counts the family must reach
// when complete (0 where the family states none).
struct m68ki_family_rows_t {
    const char* family;
    unsigned rows[7];
    unsigned expected[7];
    unsigned total;
    unsigned expected_total;
};
extern const m68ki_family_rows_t m68ki_family_rows[];
extern const unsigned m68ki_family_count;

extern m68ki_handler_fn m68ki_instruction_jump_table[0x10000];
extern uint8_t m68ki_cycles[M68KI_CYCLE_COLUMNS][0x10000];

void m68ki_build_opcode_table(void);

// The default handler of unmatched words and of ILLEGAL.
void m68k_op_illegal(void);
