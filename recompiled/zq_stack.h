// Small helpers every recompiled routine uses: 68000 stack pushes and pops through the accessors,
// condition-code bits of the status register, and the bound on walks of lists read from game RAM.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// Condition codes in the low byte of `sr`.
constexpr uint16_t CC_C = 0x01;
constexpr uint16_t CC_V = 0x02;
constexpr uint16_t CC_Z = 0x04;
constexpr uint16_t CC_N = 0x08;
constexpr uint16_t CC_X = 0x10;
constexpr uint16_t CC_NZVC = CC_N | CC_Z | CC_V | CC_C;
constexpr uint16_t SR_MASK_BITS = 0x0700;
constexpr uint16_t SR_MASK_7 = 0x0700;

// Lists and chains the game keeps in RAM (heap blocks, task records) are walked at most this many
// steps; a longer walk means the RAM is corrupt and the routine bails instead of hanging the
// emulation thread. No well-formed list comes near it (the heap holds at most 512 blocks).
constexpr int ZQ_WALK_LIMIT = 1024;

inline void zq_push32(native_mem_t* fm, native_regs_t* r, uint32_t v) {
    r->a[7] -= 4;
    wr32(fm, r->a[7], v);
}
inline void zq_push16(native_mem_t* fm, native_regs_t* r, uint32_t v) {
    r->a[7] -= 2;
    wr16(fm, r->a[7], v);
}
inline uint32_t zq_pop32(native_mem_t* fm, native_regs_t* r) {
    const uint32_t v = rd32(fm, r->a[7]);
    r->a[7] += 4;
    return v;
}
// RTS of a routine that returns to its 68000 caller: `pc` stays at the routine's own address.
inline void zq_rts(native_regs_t* r) {
    r->a[7] += 4;
}

// The low word of a data register, leaving its upper word.
inline void zq_set_low16(uint32_t* reg, uint32_t v) {
    *reg = (*reg & 0xFFFF0000u) | (v & 0xFFFFu);
}

// N and Z of a long or word result, V and C cleared, X kept (the flags of MOVE, CLR, TST).
inline void zq_cc_nz32(native_regs_t* r, uint32_t v) {
    r->sr = static_cast<uint16_t>((r->sr & ~CC_NZVC) | ((v & 0x80000000u) ? CC_N : 0) | (v == 0 ? CC_Z : 0));
}
inline void zq_cc_nz16(native_regs_t* r, uint32_t v) {
    r->sr = static_cast<uint16_t>((r->sr & ~CC_NZVC) | ((v & 0x8000u) ? CC_N : 0) |
                                  ((v & 0xFFFF) == 0 ? CC_Z : 0));
}
// Z alone from a bit test (BTST, BSET, BCLR): set when the bit was clear.
inline void zq_cc_bit(native_regs_t* r, bool was_set) {
    r->sr = static_cast<uint16_t>((r->sr & ~CC_Z) | (was_set ? 0 : CC_Z));
}

inline uint32_t* zq_reg(native_regs_t* r, int n) {
    return n < 8 ? &r->d[n] : &r->a[n - 8];
}

// Signed reads: the value sign-extended to 32 bits, as MOVE.B/MOVE.W into an address register or
// EXT would leave it.
inline int32_t rd8s(native_mem_t* fm, uint32_t address) {
    return static_cast<int8_t>(rd8(fm, address));
}
inline int32_t rd16s(native_mem_t* fm, uint32_t address) {
    return static_cast<int16_t>(rd16(fm, address));
}

// Register lists of MOVEM, one bit per register: ZQ_D0 .. ZQ_D7, ZQ_A0 .. ZQ_A6, and ranges.
enum : uint16_t {
    ZQ_D0 = 1u << 0,
    ZQ_D1 = 1u << 1,
    ZQ_D2 = 1u << 2,
    ZQ_D3 = 1u << 3,
    ZQ_D4 = 1u << 4,
    ZQ_D5 = 1u << 5,
    ZQ_D6 = 1u << 6,
    ZQ_D7 = 1u << 7,
    ZQ_A0 = 1u << 8,
    ZQ_A1 = 1u << 9,
    ZQ_A2 = 1u << 10,
    ZQ_A3 = 1u << 11,
    ZQ_A4 = 1u << 12,
    ZQ_A5 = 1u << 13,
    ZQ_A6 = 1u << 14,
};
// ZQ_DN(0, 7) is D0-D7, ZQ_AN(0, 6) is A0-A6.
constexpr uint16_t ZQ_DN(int from, int to) {
    return static_cast<uint16_t>(((1u << (to + 1)) - 1) & ~((1u << from) - 1));
}
constexpr uint16_t ZQ_AN(int from, int to) {
    return static_cast<uint16_t>(ZQ_DN(from, to) << 8);
}

// MOVEM.L <list>,-(A7): the lowest register lies at the lowest address. A7 itself is never in a
// list the game pushes.
inline void zq_save(native_mem_t* fm, native_regs_t* r, uint16_t list) {
    int n = 0;
    for (int i = 0; i < 15; i++) n += (list >> i) & 1;
    r->a[7] -= 4 * n;
    uint32_t at = r->a[7];
    for (int i = 0; i < 15; i++)
        if (list & (1u << i)) {
            wr32(fm, at, *zq_reg(r, i));
            at += 4;
        }
}
// MOVEM.L (A7)+,<list>.
inline void zq_restore(native_mem_t* fm, native_regs_t* r, uint16_t list) {
    for (int i = 0; i < 15; i++)
        if (list & (1u << i)) {
            *zq_reg(r, i) = rd32(fm, r->a[7]);
            r->a[7] += 4;
        }
}
// MOVEM.W of the same lists: words are stored, and restored sign-extended to the whole register.
inline void zq_save_w(native_mem_t* fm, native_regs_t* r, uint16_t list) {
    int n = 0;
    for (int i = 0; i < 15; i++) n += (list >> i) & 1;
    r->a[7] -= 2 * n;
    uint32_t at = r->a[7];
    for (int i = 0; i < 15; i++)
        if (list & (1u << i)) {
            wr16(fm, at, *zq_reg(r, i));
            at += 2;
        }
}
inline void zq_restore_w(native_mem_t* fm, native_regs_t* r, uint16_t list) {
    for (int i = 0; i < 15; i++)
        if (list & (1u << i)) {
            *zq_reg(r, i) = static_cast<uint32_t>(rd16s(fm, r->a[7]));
            r->a[7] += 2;
        }
}
