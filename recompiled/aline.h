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
