// A-line service calls made from recompiled code. A call site does not raise the line-1010
// exception: it builds on the 68000 stack the exception frame and the handler's prologue exactly as
// the service routine finds them, calls the service's recompiled routine, and undoes the frame as
// the handler's epilogue and its RTE would. The bytes of the frame stay in RAM below A7 afterwards,
// as the real handler leaves them.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// How a call site loads D0 and A0 before the call and what it restores after it.
enum : uint32_t {
    ALINE_D0_LOW = 1u << 0,     // D0's low word = the service number
    ALINE_D0_WHOLE = 1u << 1,   // D0 = the service number
    ALINE_A0_PC = 1u << 2,      // A0 = the return PC
    ALINE_RESTORE_SR = 1u << 3, // SR = the stacked SR word afterwards, as the RTE does
};

// Builds the exception frame and the prologue (A7 -= 8: SR, return PC, format word; push A6;
// A6 = A7; push D0 and A0) and returns the new A6.
uint32_t aline_enter(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word);
// Pushes the epilogue address as the service routine's return address.
void aline_push_epilogue(native_mem_t* fm, native_regs_t* r);
// The epilogue and RTE: D0 and A0 from the frame, A6 unlinked, SR when asked, A7 = frame end.
void aline_leave(native_mem_t* fm, native_regs_t* r, uint32_t flags);

// A whole call site: the frame, D0 and A0 as `flags` says, the service routine, the restore. A bail
// of the service is passed on at once and leaves the frame on the stack.
int32_t aline_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word, uint32_t number,
                   uint32_t flags, native_routine_fn service);

// The generic call site of the game's own A-line instruction: the number is the opcode's low 7 bits,
// D0's low word takes it, A0 the return PC, and the RTE restores SR.
inline int32_t line_a(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t opcode,
                      uint16_t sr_word, native_routine_fn service) {
    return aline_call(fm, r, return_pc, sr_word, opcode & 0x7Fu,
                      ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, service);
}

// ---- The call-site forms of the game's code ---------------------------------------------------------
// Each differs in the SR word it stacks, what it loads into D0 and A0, and what it restores; all
// pass a bail of the service on at once, leaving the frame on the stack.

// Service 0x23 (sprite-table registration) from the instruction whose second word is at `addr`:
// SR 0x2700, D0 and A0 as they are, return PC = addr + 2; SR is not restored.
int32_t linea_a023(native_mem_t* fm, native_regs_t* r, uint32_t addr);
// Builds the frame of the A-line instruction before `return_pc` (its opcode at return_pc - 4) with
// SR 0x2700, D0's low word the service number and A0 = return_pc, and pushes the epilogue; the
// caller calls the service and then aline_leave(). Returns the frame pointer.
uint32_t line_a_frame(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// Services 0x38 (line-RAM address) and 0x39 (line-RAM fill): the record's SR, D0 = the number,
// A0 as it is; afterwards D0, A0 and A6 from the frame and A7 = `a7_after`.
int32_t trap_a038(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a7_after);
int32_t trap_a039(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a7_after);
// A text-cell address through service 0x38: pushes the two words (w1 first, so w2 is the
// service's first parameter) and leaves them for the caller to remove; D0 = 0x38, A0 = return_pc
// when `a0_pc`, else as it is. Returns 0 and sets *cell to the D0 slot's value, which D0 also
// holds; -1 on a bail.
int32_t aline_text_cell(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t w1, uint32_t w2,
                        uint16_t sr_word, bool a0_pc, uint32_t* cell);
// Service 0x13 (end the running task): SR = the record's SR AND 0xFF10, D0's low word 0x13,
// A0 = return_pc; the RTE restores SR.
int32_t h_trap(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// Service 0x14 (random number): SR = the record's SR high byte with `sr_low`, D0's low word 0x14,
// A0 = return_pc; SR restored.
int32_t line_a_14(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint8_t sr_low);
// Service 0x1F (deferred copy) with the record's SR and D0, A0 as they are.
int32_t sLineA_a01f(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// Service 0x1F with SR 0x2700 and D0 = 0x1F (the form with the number in the whole register).
int32_t line_a_a01f(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// Service 0x38 with SR 0x2004 and D0 = 0x38.
int32_t line_a_a038(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// The generic form: D0's low word the number of the opcode at return_pc - 4, A0 = return_pc, the
// given SR word; SR not restored.
int32_t sLineA(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
               native_routine_fn service);
// The generic form from the opcode's own address: SR 0x2700, D0's low word its number,
// A0 = return PC = opcode + 4.
int32_t sLineA_at(native_mem_t* fm, native_regs_t* r, uint32_t opcode_addr, native_routine_fn service);
// Service 0x38 with the record's SR, D0's low word 0x38 and A0 as it is.
int32_t line_a_038_low(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);
// Service 0x39 from the opcode at `opcode_addr`, SR 0x2700, D0's low word 0x39, A0 as it is; the
// frame's return PC is rewritten to opcode + 4 before the restore, whatever the service left there.
int32_t line_a_039_rewrite(native_mem_t* fm, native_regs_t* r, uint32_t opcode_addr);
