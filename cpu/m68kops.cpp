// Builds the 65,536-entry jump table and the five cycle rows from the opcode table. Rows come in
// mask groups; within the build a later row overwrites an earlier one where they overlap.
#include "cpu/m68kops.h"

#include "cpu/m68kinternal.h"

m68ki_handler_fn m68ki_instruction_jump_table[0x10000];
uint8_t m68ki_cycles[M68KI_CYCLE_COLUMNS][0x10000];

void m68k_op_illegal(void) {
    m68ki_exception_illegal();
}

namespace {

void bind(const opcode_handler_entry& row, uint32_t word) {
    word &= 0xFFFF;
    m68ki_instruction_jump_table[word] = row.opcode_handler;
    for (int k = 0; k < M68KI_CYCLE_COLUMNS; k++) m68ki_cycles[k][word] = row.cycles[k];
}

} // namespace

void m68ki_build_opcode_table(void) {
    for (uint32_t w = 0; w < 0x10000; w++) {
        m68ki_instruction_jump_table[w] = m68k_op_illegal;
        for (int k = 0; k < M68KI_CYCLE_COLUMNS; k++) m68ki_cycles[k][w] = 0;
    }
    const opcode_handler_entry* row = m68k_opcode_handler_table;
    // Group 1: any mask not of the later groups, each row over every word it matches.
    for (; row->opcode_handler && row->mask != 0xFF00; row++)
        for (uint32_t w = 0; w < 0x10000; w++)
            if ((w & row->mask) == row->match) bind(*row, w);
    for (; row->opcode_handler && row->mask == 0xFF00; row++)
        for (uint32_t i = 0; i < 0x100; i++) bind(*row, row->match | i);
    for (; row->opcode_handler && row->mask == 0xF1F8; row++)
        for (uint32_t i = 0; i < 8; i++)
            for (uint32_t j = 0; j < 8; j++) bind(*row, row->match | (i << 9) | j);
    for (; row->opcode_handler && row->mask == 0xFFF0; row++)
        for (uint32_t i = 0; i < 16; i++) bind(*row, row->match | i);
    for (; row->opcode_handler && row->mask == 0xF1FF; row++)
        for (uint32_t i = 0; i < 8; i++) bind(*row, row->match | (i << 9));
    for (; row->opcode_handler && row->mask == 0xFFF8; row++)
        for (uint32_t i = 0; i < 8; i++) bind(*row, row->match | i);
    for (; row->opcode_handler && row->mask == 0xFFFF; row++) bind(*row, row->match);
}
