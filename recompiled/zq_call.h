// Calls between recompiled routines: the JSR/BSR form that pushes the 68000 return address, the
// tail form of a JMP/BRA into another routine, and indirect calls through an address read from
// game memory, which run only the targets the caller lists and bail on any other.
#pragma once

#include "native/native_routine.h"
#include "recompiled/zq_stack.h"

#include <cstdint>

// A routine with several entry points compiled as one function (`Zq_XXXXXX_at`): `entry` is the
// 68000 address at which it starts; an address it does not know gives -1.
using native_routine_at_fn = int32_t (*)(native_mem_t* fm, native_regs_t* r, uint32_t entry);

// JSR/BSR to a routine with a recompiled form: the return address (the instruction after the call)
// goes on the 68000 stack and the callee pops it with its RTS. A bail is passed on as it is.
inline int32_t zq_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, native_routine_fn fn) {
    zq_push32(fm, r, return_pc);
    return fn(fm, r);
}
inline int32_t zq_call_at(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, native_routine_at_fn fn,
                          uint32_t entry) {
    zq_push32(fm, r, return_pc);
    return fn(fm, r, entry);
}

// JMP/BRA into another routine: the callee returns to our caller through the return address that
// is already on the stack.
inline int32_t zq_tail(native_mem_t* fm, native_regs_t* r, native_routine_fn fn) {
    return fn(fm, r);
}

// One known target of an indirect call: its 68000 address and its native function, either a
// routine of its own or one entry of a multi-entry routine.
struct zq_target_t {
    uint32_t addr;
    native_routine_fn fn;
    native_routine_at_fn at;
};
constexpr zq_target_t zq_target(uint32_t addr, native_routine_fn fn) {
    return {addr, fn, nullptr};
}
constexpr zq_target_t zq_target_at(uint32_t addr, native_routine_at_fn at) {
    return {addr, nullptr, at};
}

template <int N> const zq_target_t* zq_find_target(uint32_t addr, const zq_target_t (&targets)[N]) {
    for (const zq_target_t& t : targets)
        if (t.addr == addr) return &t;
    return nullptr;
}

// Runs the listed target at `addr` without touching the stack (the caller has pushed whatever the
// 68000 code pushes); an address that is not listed bails.
template <int N>
int32_t zq_dispatch(native_mem_t* fm, native_regs_t* r, uint32_t addr, const zq_target_t (&targets)[N]) {
    const zq_target_t* t = zq_find_target(addr, targets);
    if (!t) return -1;
    return t->fn ? t->fn(fm, r) : t->at(fm, r, addr);
}

// JSR (An) / JSR through a table: the return address is pushed only for a known target, so an
// unknown one bails before any write.
template <int N>
int32_t zq_call_indirect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t addr,
                         const zq_target_t (&targets)[N]) {
    if (!zq_find_target(addr, targets)) return -1;
    zq_push32(fm, r, return_pc);
    return zq_dispatch(fm, r, addr, targets);
}
