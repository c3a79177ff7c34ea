// The table of recompiled entry routines that the instruction hook may run, ascending by address.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// Registers a verification may compare: D0-D7, A0-A7, PC, SR.
constexpr int NATIVE_MASK_REGS = 18;

struct native_entry_t {
    uint32_t addr;        // the program counter at which the hook runs the routine
    uint8_t pc_only;      // a verification completes at the return PC alone
    native_routine_fn fn; // the wrapper rts_Zq_XXXXXX
    const char* name;     // "Zq 0x" and the address
    uint32_t mask[NATIVE_MASK_REGS];
};

extern const native_entry_t kz_native_table[];
extern const int kz_native_count;

// The wrapper rule of every row: a routine that completes without having moved A7 and with `pc`
// still at its own address has returned past its 4-byte return address, as the RTS would leave the
// stack. A routine that set `pc` to a continuation inside its own code left the stack as the 68000
// code has it there, so A7 is not touched then.
inline int32_t kz_native_rts(native_routine_fn fn, uint32_t addr, native_mem_t* fm, native_regs_t* r) {
    const uint32_t a7 = r->a[7];
    const int32_t rc = fn(fm, r);
    if (rc >= 0 && r->a[7] == a7 && r->pc == addr) r->a[7] = a7 + 4;
    return rc;
}
