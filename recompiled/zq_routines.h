// Declarations of the recompiled routines that other routines call directly. Each routine lives in
// its own file recompiled/zq_XXXXXX.cpp, named after its 68000 address.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// Kernel heap.
int32_t Zq_0E93E8(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E93FC(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E94D4(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E94FC(native_mem_t* fm, native_regs_t* r);

// Task kernel, interrupt entry and random numbers.
int32_t Zq_0E95A8(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E96A2(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E96CE(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E96F2(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9704(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9716(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9740(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E974C(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9812(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E99E8(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9A18(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9A48(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9AEC(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9B1E(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9B56(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9B60(native_mem_t* fm, native_regs_t* r);
int32_t Zq_0E9B74(native_mem_t* fm, native_regs_t* r);

// Coins and credits (per-frame coin routine).
int32_t Zq_0ECF58(native_mem_t* fm, native_regs_t* r);

// Service 0x42, ending a task and every task it created. It has no entry row of its own; the start-up
// code calls it through its A-line call sites.
int32_t h_0E975E(native_mem_t* fm, native_regs_t* r);
