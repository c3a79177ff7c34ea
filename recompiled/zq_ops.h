// 68000 arithmetic as the game's instructions do it, with their condition codes in `sr`: ADD,
// SUB, CMP, NEG, ADDX/SUBX, the logic/move flags, the shifts and rotates, the branch conditions,
// MULU/MULS, DIVU/DIVS and the DBcc loop counter. BITS is the operation size (8, 16 or 32);
// operands are taken to that size and results come back zero-extended, so a caller merges a byte
// or word result into a register with zq_set_low8/zq_set_low16.
#pragma once

#include "native/native_routine.h"
#include "recompiled/zq_stack.h"

#include <cstdint>

template <int BITS> constexpr uint32_t zq_mask() {
    static_assert(BITS == 8 || BITS == 16 || BITS == 32, "68000 operand sizes are 8, 16 and 32 bits");
    return BITS == 32 ? 0xFFFFFFFFu : (1u << BITS) - 1;
}
template <int BITS> constexpr uint32_t zq_msb() {
    return 1u << (BITS - 1);
}
// The value as a signed number of its size.
template <int BITS> constexpr int32_t zq_signed(uint32_t v) {
    if constexpr (BITS == 8) return static_cast<int8_t>(v);
    if constexpr (BITS == 16) return static_cast<int16_t>(v);
    return static_cast<int32_t>(v);
}

inline void zq_set_low8(uint32_t* reg, uint32_t v) {
    *reg = (*reg & 0xFFFFFF00u) | (v & 0xFFu);
}

// Replaces the condition codes named in `which` with those of `set`.
inline void zq_cc_put(native_regs_t* r, uint16_t which, uint16_t set) {
    r->sr = static_cast<uint16_t>((r->sr & ~which) | (set & which));
}
template <int BITS> uint16_t zq_cc_nz_of(uint32_t res) {
    return static_cast<uint16_t>(((res & zq_msb<BITS>()) ? CC_N : 0) |
                                 ((res & zq_mask<BITS>()) == 0 ? CC_Z : 0));
}

// MOVE, TST, AND, OR, EOR, NOT, CLR, EXT, SWAP: N and Z of the result, V and C cleared, X kept.
template <int BITS> uint32_t zq_tst(native_regs_t* r, uint32_t v) {
    v &= zq_mask<BITS>();
    zq_cc_put(r, CC_NZVC, zq_cc_nz_of<BITS>(v));
    return v;
}

// ADD dst + src: X and C the carry, V the signed overflow.
template <int BITS> uint32_t zq_add(native_regs_t* r, uint32_t dst, uint32_t src) {
    constexpr uint32_t m = zq_mask<BITS>(), s_bit = zq_msb<BITS>();
    const uint32_t d = dst & m, s = src & m;
    const uint64_t sum = uint64_t(d) + s;
    const uint32_t res = static_cast<uint32_t>(sum) & m;
    const bool c = sum > m;
    const bool v = (~(d ^ s) & (d ^ res) & s_bit) != 0;
    zq_cc_put(r, CC_X | CC_NZVC,
              static_cast<uint16_t>(zq_cc_nz_of<BITS>(res) | (c ? CC_C | CC_X : 0) | (v ? CC_V : 0)));
    return res;
}
// SUB dst - src: X and C the borrow, V the signed overflow.
template <int BITS> uint32_t zq_sub(native_regs_t* r, uint32_t dst, uint32_t src) {
    constexpr uint32_t m = zq_mask<BITS>(), s_bit = zq_msb<BITS>();
    const uint32_t d = dst & m, s = src & m;
    const uint32_t res = (d - s) & m;
    const bool c = s > d;
    const bool v = ((d ^ s) & (d ^ res) & s_bit) != 0;
    zq_cc_put(r, CC_X | CC_NZVC,
              static_cast<uint16_t>(zq_cc_nz_of<BITS>(res) | (c ? CC_C | CC_X : 0) | (v ? CC_V : 0)));
    return res;
}
// CMP dst - src: the flags of SUB without X.
template <int BITS> void zq_cmp(native_regs_t* r, uint32_t dst, uint32_t src) {
    const uint16_t x = r->sr & CC_X;
    zq_sub<BITS>(r, dst, src);
    r->sr = static_cast<uint16_t>((r->sr & ~CC_X) | x);
}
// NEG 0 - v.
template <int BITS> uint32_t zq_neg(native_regs_t* r, uint32_t v) {
    return zq_sub<BITS>(r, 0, v);
}
// ADDX and SUBX: X enters the sum; Z is only ever cleared, so a chain of them tests the whole
// multi-word result.
template <int BITS> uint32_t zq_addx(native_regs_t* r, uint32_t dst, uint32_t src) {
    constexpr uint32_t m = zq_mask<BITS>(), s_bit = zq_msb<BITS>();
    const uint32_t d = dst & m, s = src & m, x = (r->sr & CC_X) ? 1 : 0;
    const uint64_t sum = uint64_t(d) + s + x;
    const uint32_t res = static_cast<uint32_t>(sum) & m;
    const bool c = sum > m;
    const bool v = (~(d ^ s) & (d ^ res) & s_bit) != 0;
    const uint16_t z = (res == 0) ? (r->sr & CC_Z) : 0;
    zq_cc_put(r, CC_X | CC_NZVC,
              static_cast<uint16_t>(((res & s_bit) ? CC_N : 0) | z | (c ? CC_C | CC_X : 0) | (v ? CC_V : 0)));
    return res;
}
template <int BITS> uint32_t zq_subx(native_regs_t* r, uint32_t dst, uint32_t src) {
    constexpr uint32_t m = zq_mask<BITS>(), s_bit = zq_msb<BITS>();
    const uint32_t d = dst & m, s = src & m, x = (r->sr & CC_X) ? 1 : 0;
    const uint32_t res = (d - s - x) & m;
    const bool c = uint64_t(s) + x > d;
    const bool v = ((d ^ s) & (d ^ res) & s_bit) != 0;
    const uint16_t z = (res == 0) ? (r->sr & CC_Z) : 0;
    zq_cc_put(r, CC_X | CC_NZVC,
              static_cast<uint16_t>(((res & s_bit) ? CC_N : 0) | z | (c ? CC_C | CC_X : 0) | (v ? CC_V : 0)));
    return res;
}

// ---- Shifts and rotates ---------------------------------------------------------------------------
// `count` is the instruction's count: 1-8 for the immediate forms, or a data register, of which the
// 68000 uses the low 6 bits (0-63). A count of 0 shifts nothing, clears C and leaves X.

template <int BITS> uint32_t zq_shift_done(native_regs_t* r, uint32_t res, bool c, bool v, bool set_x) {
    uint16_t cc = static_cast<uint16_t>(zq_cc_nz_of<BITS>(res) | (c ? CC_C : 0) | (v ? CC_V : 0));
    if (set_x) {
        zq_cc_put(r, CC_X | CC_NZVC, static_cast<uint16_t>(cc | (c ? CC_X : 0)));
    } else {
        zq_cc_put(r, CC_NZVC, cc);
    }
    return res;
}

template <int BITS> uint32_t zq_lsl(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const bool c = count <= BITS && ((v >> (BITS - count)) & 1);
    const uint32_t res = count >= BITS ? 0 : (v << count) & m;
    return zq_shift_done<BITS>(r, res, c, false, true);
}
template <int BITS> uint32_t zq_lsr(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const bool c = count <= BITS && ((v >> (count - 1)) & 1);
    const uint32_t res = count >= BITS ? 0 : v >> count;
    return zq_shift_done<BITS>(r, res, c, false, true);
}
// ASL: V is set when the sign bit changed at any point of the shift.
template <int BITS> uint32_t zq_asl(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const bool c = count <= BITS && ((v >> (BITS - count)) & 1);
    const uint32_t res = count >= BITS ? 0 : (v << count) & m;
    bool overflow;
    if (count >= BITS) {
        overflow = v != 0;
    } else {
        // The top count+1 bits must all be equal for the sign to survive every step.
        const uint32_t top = v >> (BITS - 1 - count);
        const uint32_t ones = (count + 1 >= 32) ? 0xFFFFFFFFu : (1u << (count + 1)) - 1;
        overflow = top != 0 && top != ones;
    }
    return zq_shift_done<BITS>(r, res, c, overflow, true);
}
template <int BITS> uint32_t zq_asr(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const bool neg = (v & zq_msb<BITS>()) != 0;
    const int32_t sv = zq_signed<BITS>(v);
    uint32_t res;
    bool c;
    if (count >= BITS) {
        res = neg ? m : 0;
        c = neg;
    } else {
        res = static_cast<uint32_t>(sv >> count) & m;
        c = (static_cast<uint32_t>(sv >> (count - 1)) & 1) != 0;
    }
    return zq_shift_done<BITS>(r, res, c, false, true);
}
// ROL and ROR: C is the last bit rotated round, X is untouched.
template <int BITS> uint32_t zq_rol(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const uint32_t k = count % BITS;
    const uint32_t res = k == 0 ? v : ((v << k) | (v >> (BITS - k))) & m;
    return zq_shift_done<BITS>(r, res, (res & 1) != 0, false, false);
}
template <int BITS> uint32_t zq_ror(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    if (count == 0) return zq_shift_done<BITS>(r, v, false, false, false);
    const uint32_t k = count % BITS;
    const uint32_t res = k == 0 ? v : ((v >> k) | (v << (BITS - k))) & m;
    return zq_shift_done<BITS>(r, res, (res & zq_msb<BITS>()) != 0, false, false);
}
// ROXL and ROXR rotate through X (BITS + 1 positions); a count of 0 copies X into C.
template <int BITS> uint32_t zq_roxl(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    bool x = (r->sr & CC_X) != 0;
    if (count == 0) {
        zq_cc_put(r, CC_NZVC, static_cast<uint16_t>(zq_cc_nz_of<BITS>(v) | (x ? CC_C : 0)));
        return v;
    }
    for (uint32_t i = 0; i < count % (BITS + 1); i++) {
        const bool out = (v & zq_msb<BITS>()) != 0;
        v = ((v << 1) | (x ? 1 : 0)) & m;
        x = out;
    }
    return zq_shift_done<BITS>(r, v, x, false, true);
}
template <int BITS> uint32_t zq_roxr(native_regs_t* r, uint32_t v, uint32_t count) {
    constexpr uint32_t m = zq_mask<BITS>();
    count &= 63;
    v &= m;
    bool x = (r->sr & CC_X) != 0;
    if (count == 0) {
        zq_cc_put(r, CC_NZVC, static_cast<uint16_t>(zq_cc_nz_of<BITS>(v) | (x ? CC_C : 0)));
        return v;
    }
    for (uint32_t i = 0; i < count % (BITS + 1); i++) {
        const bool out = (v & 1) != 0;
        v = (v >> 1) | (x ? zq_msb<BITS>() : 0);
        x = out;
    }
    return zq_shift_done<BITS>(r, v, x, false, true);
}

// ---- Branch conditions of Bcc, DBcc and Scc on the current condition codes -------------------------
inline bool zq_c(const native_regs_t* r) {
    return (r->sr & CC_C) != 0;
}
inline bool zq_v(const native_regs_t* r) {
    return (r->sr & CC_V) != 0;
}
inline bool zq_z(const native_regs_t* r) {
    return (r->sr & CC_Z) != 0;
}
inline bool zq_n(const native_regs_t* r) {
    return (r->sr & CC_N) != 0;
}
inline bool zq_bhi(const native_regs_t* r) {
    return !zq_c(r) && !zq_z(r);
}
inline bool zq_bls(const native_regs_t* r) {
    return zq_c(r) || zq_z(r);
}
inline bool zq_bcc(const native_regs_t* r) {
    return !zq_c(r);
}
inline bool zq_bcs(const native_regs_t* r) {
    return zq_c(r);
}
inline bool zq_bne(const native_regs_t* r) {
    return !zq_z(r);
}
inline bool zq_beq(const native_regs_t* r) {
    return zq_z(r);
}
inline bool zq_bvc(const native_regs_t* r) {
    return !zq_v(r);
}
inline bool zq_bvs(const native_regs_t* r) {
    return zq_v(r);
}
inline bool zq_bpl(const native_regs_t* r) {
    return !zq_n(r);
}
inline bool zq_bmi(const native_regs_t* r) {
    return zq_n(r);
}
inline bool zq_bge(const native_regs_t* r) {
    return zq_n(r) == zq_v(r);
}
inline bool zq_blt(const native_regs_t* r) {
    return zq_n(r) != zq_v(r);
}
inline bool zq_bgt(const native_regs_t* r) {
    return !zq_z(r) && zq_n(r) == zq_v(r);
}
inline bool zq_ble(const native_regs_t* r) {
    return zq_z(r) || zq_n(r) != zq_v(r);
}

// ---- Multiply and divide ---------------------------------------------------------------------------

// MULU.W / MULS.W: 16 x 16 -> 32 bits; N and Z of the product, V and C cleared.
inline uint32_t zq_mulu(native_regs_t* r, uint32_t dst, uint32_t src) {
    return zq_tst<32>(r, (dst & 0xFFFF) * (src & 0xFFFF));
}
inline uint32_t zq_muls(native_regs_t* r, uint32_t dst, uint32_t src) {
    const int32_t p = int32_t(int16_t(dst & 0xFFFF)) * int32_t(int16_t(src & 0xFFFF));
    return zq_tst<32>(r, static_cast<uint32_t>(p));
}

// DIVU.W / DIVS.W of the 32-bit *dreg by a 16-bit divisor: remainder in the upper word, quotient
// in the lower. A quotient that does not fit a word sets V and leaves *dreg as it was. A zero
// divisor would raise the 68000's divide-by-zero exception, which recompiled code does not model:
// the result is false and the routine must bail.
[[nodiscard]] inline bool zq_divu(native_regs_t* r, uint32_t* dreg, uint32_t divisor) {
    divisor &= 0xFFFF;
    if (divisor == 0) return false;
    const uint32_t q = *dreg / divisor, rem = *dreg % divisor;
    if (q > 0xFFFF) {
        r->sr |= CC_V;
        return true;
    }
    *dreg = (rem << 16) | q;
    zq_cc_put(r, CC_NZVC, zq_cc_nz_of<16>(q));
    return true;
}
[[nodiscard]] inline bool zq_divs(native_regs_t* r, uint32_t* dreg, uint32_t divisor) {
    const int32_t s = int16_t(divisor & 0xFFFF);
    if (s == 0) return false;
    const int64_t dividend = static_cast<int32_t>(*dreg);
    const int64_t q = dividend / s, rem = dividend % s;
    if (q < -32768 || q > 32767) {
        r->sr |= CC_V;
        return true;
    }
    *dreg = (static_cast<uint32_t>(rem) & 0xFFFF) << 16 | (static_cast<uint32_t>(q) & 0xFFFF);
    zq_cc_put(r, CC_NZVC, zq_cc_nz_of<16>(static_cast<uint32_t>(q)));
    return true;
}

// ---- DBcc and sign extension -----------------------------------------------------------------------

// The decrement of DBcc (after its condition was false): the low word counts down, and the loop
// goes on until it passes 0 to 0xFFFF. `for (;;) { body; if (!zq_dbf(&r->d[1])) break; }` is
// DBF D1 at the end of a body; the loop runs (low word + 1) times, 65536 for a low word of 0xFFFF.
[[nodiscard]] inline bool zq_dbf(uint32_t* reg) {
    const uint32_t low = (*reg - 1) & 0xFFFF;
    *reg = (*reg & 0xFFFF0000u) | low;
    return low != 0xFFFF;
}

// EXT.W, EXT.L and EXTB.L with their flags.
inline void zq_ext_w(native_regs_t* r, uint32_t* reg) {
    zq_set_low16(reg, static_cast<uint32_t>(int32_t(int8_t(*reg & 0xFF))));
    zq_tst<16>(r, *reg);
}
inline void zq_ext_l(native_regs_t* r, uint32_t* reg) {
    *reg = static_cast<uint32_t>(int32_t(int16_t(*reg & 0xFFFF)));
    zq_tst<32>(r, *reg);
}
inline void zq_extb_l(native_regs_t* r, uint32_t* reg) {
    *reg = static_cast<uint32_t>(int32_t(int8_t(*reg & 0xFF)));
    zq_tst<32>(r, *reg);
}
