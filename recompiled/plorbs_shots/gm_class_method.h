// The game's class method call: method m of the ROM method table run for an actor at a position,
// with a block of argument words. The game has one routine for it; its callers here run only the
// method routines they know, each passing its own list, and bail on any other.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>
#include <span>

constexpr uint32_t GM_CLASS_METHOD_RETURN = 0x0426D6; // inside the call, after its JSR of the method
constexpr uint32_t GM_CLASS_METHOD_ROW = 8;           // table rows: the parameter long, the routine

// The routine that row m of the method table names.
uint32_t class_method_routine(native_mem_t* fm, uint32_t m);
// Whether that routine is one of `known`.
bool class_method_known(native_mem_t* fm, uint32_t m, std::span<const zq_target_t> known);

// A call as a caller makes it: its block (the argument words, their count, x, y, the actor and m)
// and return_pc pushed, the call run, and the block removed again, so that every register ends as
// it was (the method's own results outside the saved set aside). A routine not in `known` bails
// before anything is pushed; a bail of the method is passed on.
int32_t class_method_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t m, uint32_t actor,
                          uint32_t x, uint32_t y, std::span<const zq_target_t> known,
                          std::span<const uint16_t> words = {});

// The common form: the actor in A6 at its own x and y, without argument words.
int32_t class_method_call_own(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t m,
                              std::span<const zq_target_t> known);
