// What every recompiled routine sees: the 68000 register record it works on, the memory context it
// passes on, its signature, and the byte-bus accessors that are its only way into 68000 memory.
#pragma once

#include <cstdint>

// The 68000 registers of a native call. A7 is the active stack pointer; of `sr`, bits 0-4 are the
// condition codes X N Z V C.
struct native_regs_t {
    uint32_t d[8];
    uint32_t a[8];
    uint32_t pc;
    uint16_t sr;
};

// The memory context handed to every routine and on to the accessors, which do not look at it.
struct native_mem_t {
    void* slot[8];
};

// A recompiled routine Zq_XXXXXX: 0 when its effect is complete, -1 to bail out to the interpreter.
using native_routine_fn = int32_t (*)(native_mem_t* fm, native_regs_t* r);

// Main-bus accesses of recompiled code, byte by byte, big-endian, any alignment.
uint32_t rd8(native_mem_t* fm, uint32_t address);
uint32_t rd16(native_mem_t* fm, uint32_t address);
uint32_t rd32(native_mem_t* fm, uint32_t address);
void wr8(native_mem_t* fm, uint32_t address, uint32_t value);
void wr16(native_mem_t* fm, uint32_t address, uint32_t value);
void wr32(native_mem_t* fm, uint32_t address, uint32_t value);
