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
