// The FPU of the 68EC030/68030/68EC040/68040 types: the instruction decoder (general group,
// FMOVE, FMOVEM, FScc, FBcc), the arithmetic group with FMOVECR, and FSAVE/FRESTORE. Values are
// kept in the extended format and computed by the softfloat package; no FPU exception is ever
// taken and the package's sticky flags are not copied into FPSR.
#include "cpu/m68kfpu.h"
#include "cpu/m68kfpu_ea.h"
#include "cpu/m68kinternal.h"
#include "cpu/softfloat.h"

#include <cmath>
#include <cstring>

namespace {

// FPSR condition-code bits.
constexpr uint32_t FPCC_N = 0x08000000, FPCC_Z = 0x04000000, FPCC_I = 0x02000000, FPCC_NAN = 0x01000000;
// The four condition bits are cleared as one group through this mask, so that a new result
// replaces the old codes and leaves the rest of FPSR alone.
constexpr uint32_t FPCC_MASK = FPCC_N | FPCC_Z | FPCC_I | FPCC_NAN;

// Fixed state frames.
constexpr uint32_t FRAME_IDLE[7] = {0x1F180000, 0, 0, 0, 0, 0, 0x70000000};
// A format long up to this value has a zero top byte, which FRESTORE takes as a null frame. The
// idle frame's 0x1F180000 lies above it.
constexpr uint32_t FRAME_NULL_MAX = 0x00FFFFFF;

// The CPU record holds registers as plain integers, so that its header needs no softfloat types.
// These two functions convert between the layouts bit for bit, NaNs included.
floatx80 fpr_get(int n) {
    return floatx80{m68ki_cpu.fpr[n].high, m68ki_cpu.fpr[n].low};
}
void fpr_set(int n, floatx80 v) {
    m68ki_cpu.fpr[n].high = v.sign_exponent;
    m68ki_cpu.fpr[n].low = v.significand;
}

// FPU costs come straight off the running timeslice. Nothing is checked here, so the counter may
// pass below zero in the middle of an instruction.
void charge(int cycles) {
    m68ki_remaining_cycles -= cycles;
}

// The shift drops the explicit integer bit 63 and tests the 63 fraction bits. 1.0, with
// significand 0x8000000000000000, therefore passes as well as zero and infinity, so callers must
// also look at the exponent.
bool fraction_zero(floatx80 v) {
    return (v.significand << 1) == 0;
}
bool is_inf(floatx80 v) {
    return (v.sign_exponent & 0x7FFF) == 0x7FFF && fraction_zero(v);
}
// This tests the bare sign bit, so it is also true for -0 and for a NaN with its sign set.
bool is_negative(floatx80 v) {
    return v.sign_exponent & 0x8000;
}

// Several codes can be set together: -0 gives N and Z (0x0C000000), and minus infinity gives N and
// I (0x0A000000). A positive finite non-zero value clears all four.
void set_condition_codes(floatx80 v) {
    uint32_t cc = 0;
    if (is_negative(v)) cc |= FPCC_N;
    if ((v.sign_exponent & 0x7FFF) == 0 && fraction_zero(v)) cc |= FPCC_Z;
    if (is_inf(v)) cc |= FPCC_I;
    if (floatx80_is_nan(v)) cc |= FPCC_NAN;
    m68ki_cpu.fpsr = (m68ki_cpu.fpsr & ~FPCC_MASK) | cc;
}

// The package takes a double as its 64-bit pattern, so the bits are copied rather than the value
// converted. Widening to extended loses nothing.
floatx80 from_double(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return float64_to_floatx80(b);
}

// The narrowing rounds in the package's current mode. Sine and cosine go through here to the
// host's math library, so their results carry no more than double precision.
double to_double(floatx80 v) {
    uint64_t b = floatx80_to_float64(v);
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Rounding to single: through double, then to single in round-to-nearest whatever the FPCR
// mode says, and back. The package's state is left as it was.
floatx80 narrow_to_single(floatx80 v) {
    uint8_t mode = float_rounding_mode, flags = float_exception_flags;
    // This first step still rounds in the current FPCR mode; the switch to nearest comes after it
    // and governs the step to single.
    float64 d = floatx80_to_float64(v);
    float_rounding_mode = float_round_nearest_even;
    float64 s = float32_to_float64(float64_to_float32(d));
    float_rounding_mode = mode;
    float_exception_flags = flags; // the host conversion this stands for sets no package flag
    return float64_to_floatx80(s);
}

// Unlike the single version, this rounds in the current mode and lets the package's flags
// accumulate.
floatx80 narrow_to_double(floatx80 v) {
    return float64_to_floatx80(floatx80_to_float64(v));
}

// On-chip constants of FMOVECR by offset.
floatx80 constant_rom(int offset) {
    struct Raw {
        int offset;
        uint16_t se;
        uint64_t sig;
    };
    // These constants are held as raw bits because their significands use more than the 53 bits a
    // double can carry.
    static const Raw raws[] = {{0x00, 0x4000, 0xC90FDAA22168C235ull}, {0x0B, 0x3FFD, 0x9A209A84FBCFF798ull},
                               {0x0C, 0x4000, 0xADF85458A2BB4A9Bull}, {0x0D, 0x3FFF, 0xB8AA3B295C17F0BCull},
                               {0x0E, 0x3FFD, 0xDE5BD8A937287195ull}, {0x30, 0x3FFE, 0xB17217F7D1CF79ACull},
                               {0x31, 0x4000, 0x935D8DDDAAA8AC17ull}};
    for (const Raw& r : raws)
        if (r.offset == offset) return floatx80{r.se, r.sig};
    switch (offset) {
        case 0x32: return int32_to_floatx80(1);
        case 0x33: return int32_to_floatx80(10);
        case 0x34: return int32_to_floatx80(100);
        case 0x35: return int32_to_floatx80(10000);
        case 0x36: return from_double(1e8);
        case 0x37: return from_double(1e16);
        case 0x38: return from_double(1e32);
        case 0x39: return from_double(1e64);
        case 0x3A: return from_double(1e128);
        case 0x3B: return from_double(1e256);
        case 0x3C:
        case 0x3D:
        case 0x3E:
        case 0x3F: {
            // 10^512 and up: 1e256 squared once per step, in the current rounding mode.
            floatx80 v = from_double(1e256);
            // Offset 0x3C squares once for 10^512 and 0x3F four times for 10^4096. These fit the
            // extended exponent range but not that of a double.
            for (int i = 0x3B; i < offset; i++) v = floatx80_mul(v, v);
            return v;
        }
        // An offset without a constant yields zero instead of stopping, so the caller stores 0 and
        // sets Z.
        default: return int32_to_floatx80(0);
    }
}

// FCMP's condition codes: infinities by rule, everything else from the difference.
void compare(floatx80 d, floatx80 s) {
    // Subtracting like infinities would give a NaN instead of "equal", so infinities are decided
    // here. NaN operands are kept out and reach the subtraction, which passes the NaN on to the
    // codes. For example, 1 against +infinity gives N, and +infinity against 1 gives no code.
    if (!floatx80_is_nan(d) && !floatx80_is_nan(s) && (is_inf(d) || is_inf(s))) {
        uint32_t cc = 0;
        if (is_inf(s) && is_negative(s)) {
            if (is_inf(d) && is_negative(d)) cc = FPCC_Z | FPCC_N;
        } else if (is_inf(s)) {
            cc = (is_inf(d) && !is_negative(d)) ? FPCC_Z : FPCC_N;
        } else if (is_negative(d)) {
            cc = FPCC_N;
        }
        m68ki_cpu.fpsr = (m68ki_cpu.fpsr & ~FPCC_MASK) | cc;
        return;
    }
    set_condition_codes(floatx80_sub(d, s));
}

// Format 7 never arrives here, because the caller takes it as a constant-ROM access first; the
// default case is therefore format 6, a byte.
floatx80 source_operand(int ea, int format) {
    switch (format) {
        case 0: return int32_to_floatx80(int32(READ_EA_32(ea)));
        case 1: return float32_to_floatx80(READ_EA_32(ea));
        case 2: {
            uint32_t di = 0;
            // Mode 5 is (d16,An). Its displacement is the next instruction word, so it must be
            // fetched after the command word and exactly once. Other modes pass 0.
            if (((ea >> 3) & 7) == 5) di = REG_A[ea & 7] + MAKE_INT_16(m68ki_read_imm_16());
            return READ_EA_FPE(ea, di);
        }
        case 3: return READ_EA_PACK(ea);
        case 4: return int32_to_floatx80(int32(READ_EA_16(ea)));
        case 5: return float64_to_floatx80(READ_EA_64(ea));
        default: return int32_to_floatx80(int32(READ_EA_8(ea)));
    }
}

// The command word holds the source kind in bit 14, the format or source register in bits 12-10,
// FPd in bits 9-7 and the opmode in bits 6-0. For example, 0x4422 adds a single from the effective
// address to FP0.
void fpgen_rm_reg(uint16_t w2) {
    const int ea = int(REG_IR & 0x3F);
    const bool from_ea = (w2 >> 14) & 1;
    const int src = (w2 >> 10) & 7, dst = (w2 >> 7) & 7, opmode = w2 & 0x7F;

    // With source field 7 the opmode bits are a ROM offset and there is no memory operand, so this
    // must be handled before any operand is fetched.
    if (from_ea && src == 7) {
        floatx80 c = constant_rom(opmode);
        fpr_set(dst, c);
        set_condition_codes(c);
        charge(4);
        return;
    }
    floatx80 source = from_ea ? source_operand(ea, src) : fpr_get(src);

    // Opmodes 0x40-0x7F are a base operation followed by rounding FPd to single or double.
    int base = opmode, precision = 80;
    // The double test must come first, since those opmodes also have bit 0x40 set. 0x66 becomes
    // base 0x22 with rounding to double, 0x62 becomes the same base with rounding to single, and
    // 0x24 has no 0x40 bit and stays as it is.
    if ((opmode & 0x44) == 0x44) {
        base = opmode & ~0x44;
        precision = 64;
    } else if (opmode & 0x40) {
        base = opmode & ~0x40;
        precision = 32;
    }

    // FPd is the left operand of the two-operand cases, so 0x28 computes FPd minus source.
    // One-operand cases overwrite it.
    floatx80 d = fpr_get(dst);
    bool store = true, codes = true;
    int cycles;
    switch (base) {
        case 0x00: d = source, cycles = 4; break;
        case 0x01: d = int32_to_floatx80(floatx80_to_int32(source)), cycles = 0; break;
        case 0x03: d = int32_to_floatx80(floatx80_to_int32_round_to_zero(source)), cycles = 0; break;
        case 0x04: d = floatx80_sqrt(source), cycles = 109; break;
        case 0x0E: d = from_double(std::sin(to_double(source))), cycles = 400; break;
        case 0x18: d = source, d.sign_exponent &= 0x7FFF, cycles = 3; break;
        case 0x1A: d = source, d.sign_exponent ^= 0x8000, cycles = 3; break;
        case 0x1D: d = from_double(std::cos(to_double(source))), cycles = 400; break;
        // Removing the bias of 16383 gives the power of two: 8.0 has exponent field 0x4002 and
        // yields 3.
        case 0x1E: d = int32_to_floatx80(int32(source.sign_exponent & 0x7FFF) - 16383), cycles = 6; break;
        case 0x20: d = floatx80_div(d, source), cycles = 43; break;
        case 0x21:
        case 0x25: d = floatx80_rem(d, source), cycles = 43; break;
        case 0x22: d = floatx80_add(d, source), cycles = 9; break;
        case 0x23: d = floatx80_mul(d, source), cycles = 11; break;
        case 0x24: d = narrow_to_single(floatx80_div(d, source)), cycles = 43; break;
        case 0x27: d = narrow_to_single(floatx80_mul(d, source)), cycles = 11; break;
        case 0x28: d = floatx80_sub(d, source), cycles = 9; break;
        // The low three opmode bits name the register for the cosine, while FPd takes the sine:
        // 0x31 puts the cosine in FP1.
        case 0x30:
        case 0x31:
        case 0x32:
        case 0x33:
        case 0x34:
        case 0x35:
        case 0x36:
        case 0x37: {
            double s, c;
            ::sincos(to_double(source), &s, &c);
            fpr_set(dst, from_double(s));
            fpr_set(base & 7, from_double(c));
            d = fpr_get(dst);
            // Both results are already in their registers, so the common store is skipped; the
            // codes are still taken from FPd.
            store = false;
            cycles = 400;
            break;
        }
        case 0x38:
            compare(d, source);
            store = codes = false;
            cycles = 7;
            break;
        case 0x3A:
            set_condition_codes(source);
            store = codes = false;
            cycles = 7;
            break;
        default: fatalerror("fpgen_rm_reg: unimplemented opmode %02X at %08X\n", base, m68ki_cpu.pc - 4);
    }
    if (store) fpr_set(dst, d);
    if (codes) set_condition_codes(fpr_get(dst));
    if (precision == 32) fpr_set(dst, narrow_to_single(fpr_get(dst)));
    if (precision == 64) fpr_set(dst, narrow_to_double(fpr_get(dst)));
    charge(cycles);
}

// FMOVE FPm,<ea>: conversion to the destination format.
void fmove_to_memory(uint16_t w2) {
    const int ea = int(REG_IR & 0x3F);
    const int format = (w2 >> 10) & 7;
    const floatx80 v = fpr_get((w2 >> 7) & 7);
    switch (format) {
        case 0: WRITE_EA_32(ea, uint32_t(floatx80_to_int32(v))); break;
        case 1: WRITE_EA_32(ea, floatx80_to_float32(v)); break;
        case 2: {
            uint32_t di = 0;
            if (((ea >> 3) & 7) == 5) di = REG_A[ea & 7] + MAKE_INT_16(m68ki_read_imm_16());
            WRITE_EA_FPE(ea, di, v);
            break;
        }
        // Shifting left puts bit 6 of the k-factor in the sign position, and the arithmetic shift
        // back extends it: 0x7F becomes -1 and 0x11 stays 17.
        case 3: WRITE_EA_PACK(ea, int32_t(int8_t(uint8_t(w2 << 1))) >> 1, v); break; // 7-bit k-factor
        case 4: WRITE_EA_16(ea, uint16_t(floatx80_to_int32(v))); break;
        case 5: WRITE_EA_64(ea, floatx80_to_float64(v)); break;
        case 6: WRITE_EA_8(ea, uint8_t(floatx80_to_int32(v))); break;
        // Format 7 takes its k-factor from the data register named by bits 6-4 of the command
        // word.
        default: WRITE_EA_PACK(ea, int32_t(REG_D[(w2 >> 4) & 7]), v); break;
    }
    charge(12);
}

// The package rounds by its own variable, so a load of FPCR must also copy bits 5-4 there. The
// field serves unchanged as the package's mode number: 0x30 selects mode 3.
void load_fpcr(uint32_t v) {
    m68ki_cpu.fpcr = v;
    float_rounding_mode = uint8_t((v >> 4) & 3);
}

// FMOVE/FMOVEM of FPCR, FPSR, FPIAR. Each register is its own access through the field. A
// store to -(An) walks the list backwards so that the image has FPCR at the lowest address, as
// the chip lays it out and as a later load through (An)+ expects it.
void fmove_control(uint16_t w2) {
    const int ea = int(REG_IR & 0x3F);
    const bool to_memory = (w2 >> 13) & 1;
    const bool sel_fpcr = w2 & 0x1000, sel_fpsr = w2 & 0x0800, sel_fpiar = w2 & 0x0400;
    if (to_memory) {
        if (((ea >> 3) & 7) == 4) {
            // With An at 0x1000 and all three selected, FPIAR goes to 0xFFC, FPSR to 0xFF8 and
            // FPCR to 0xFF4.
            if (sel_fpiar) WRITE_EA_32(ea, m68ki_cpu.fpiar);
            if (sel_fpsr) WRITE_EA_32(ea, m68ki_cpu.fpsr);
            if (sel_fpcr) WRITE_EA_32(ea, m68ki_cpu.fpcr);
        } else {
            if (sel_fpcr) WRITE_EA_32(ea, m68ki_cpu.fpcr);
            if (sel_fpsr) WRITE_EA_32(ea, m68ki_cpu.fpsr);
            if (sel_fpiar) WRITE_EA_32(ea, m68ki_cpu.fpiar);
        }
    } else {
        if (sel_fpcr) load_fpcr(READ_EA_32(ea));
        if (sel_fpsr) m68ki_cpu.fpsr = READ_EA_32(ea);
        if (sel_fpiar) m68ki_cpu.fpiar = READ_EA_32(ea);
    }
    charge(10);
}

// FMOVEM of data registers.
void fmovem(uint16_t w2) {
    const int ea = int(REG_IR & 0x3F);
    const bool to_memory = (w2 >> 13) & 1;
    const int mode = (w2 >> 11) & 3;
    const int list = w2 & 0xFF;
    // In mode 2, list bit 7 names FP0; in mode 0 it names FP7.
    const bool reversed = mode == 2; // bit i names FP(7 - i)
    if (!(mode == 2 || (mode == 0 && to_memory)))
        fatalerror("040fpu0: FMOVEM: mode %d unimplemented at %08X\n", mode, m68ki_cpu.pc - 4);
    uint32_t di = 0;
    if (((ea >> 3) & 7) == 5) di = REG_A[ea & 7] + MAKE_INT_16(m68ki_read_imm_16());
    for (int i = 0; i < 8; i++) {
        if (!(list & (1 << i))) continue;
        int reg = reversed ? 7 - i : i;
        if (to_memory)
            WRITE_EA_FPE(ea, di, fpr_get(reg));
        else
            fpr_set(reg, READ_EA_FPE(ea, di));
        // An extended value takes 12 bytes in memory. The displacement was read once before the
        // loop, so with a start of 0x2010 three registers use 0x2010, 0x201C and 0x2028.
        di += 12;
        charge(2);
    }
}

// Bit 4 is masked off below, so 0x10-0x1F give the same answers as 0x00-0x0F; on the chip they
// differ in the exception they may raise on a NaN. With NAN set and Z clear, conditions 0-7 are
// false and 8-15 true.
bool test_condition(int c) {
    const uint32_t sr = m68ki_cpu.fpsr;
    const bool n = sr & FPCC_N, z = sr & FPCC_Z, nan = sr & FPCC_NAN;
    if (c >= 0x20) fatalerror("M68kFPU: test_condition: unhandled condition %02X\n", c);
    switch (c & 0x0F) {
        case 0x00: return false;
        case 0x01: return z;
        case 0x02: return !(nan || z || n);
        case 0x03: return z || !(nan || n);
        case 0x04: return n && !(nan || z);
        case 0x05: return z || (n && !nan);
        case 0x06: return !(nan || z);
        case 0x07: return !nan;
        case 0x08: return nan;
        case 0x09: return nan || z;
        case 0x0A: return nan || !(n || z);
        case 0x0B: return nan || z || !n;
        case 0x0C: return nan || (n && !z);
        case 0x0D: return nan || z || n;
        case 0x0E: return !z;
        default: return true;
    }
}

void fscc(void) {
    const int ea = int(REG_IR & 0x3F), mode = (ea >> 3) & 7, reg = ea & 7;
    // The condition word comes before any displacement in the instruction stream, so it must be
    // read first.
    const uint16_t w2 = uint16_t(m68ki_read_imm_16());
    const uint32_t v = test_condition(w2 & 0x3F) ? 0xFF : 0x00;
    if (mode == 0) {
        // Only the low byte changes: 0x12345678 becomes 0x123456FF when the condition holds.
        REG_D[reg] = MASK_OUT_BELOW_8(REG_D[reg]) | v;
    } else if (mode == 5) {
        uint32_t a = REG_A[reg] + MAKE_INT_16(m68ki_read_imm_16());
        m68ki_write_8_fc(a, v);
    } else {
        fatalerror("040fpu0: fscc: mode %d not implemented at %08X\n", mode, m68ki_cpu.pc - 4);
    }
    charge(7);
}

void fbcc(bool long_displacement) {
    // Displacements count from the address just after the opcode, so the PC is saved before the
    // displacement is read. With the opcode at 0x1000 and displacement 0x10, a taken branch goes
    // to 0x1012, and an untaken word branch goes on at 0x1004.
    const uint32_t base = m68ki_cpu.pc;
    const uint32_t disp = long_displacement ? m68ki_read_imm_32() : MAKE_INT_16(m68ki_read_imm_16());
    if (test_condition(int(REG_IR & 0x3F))) m68ki_cpu.pc = base + disp;
    charge(7);
}

// Restoring a null frame ends here. The data registers become NaNs, and the flag makes an FSAVE
// that follows directly write a null frame again.
void fpu_reset_registers(void) {
    m68ki_cpu.fpcr = m68ki_cpu.fpsr = m68ki_cpu.fpiar = 0;
    for (int i = 0; i < 8; i++) fpr_set(i, floatx80{0x7FFF, ~0ull});
    m68ki_cpu.fpu_just_reset = 1;
}

} // namespace

void m68040_fpu_op0(void) {
    // Running an instruction of this group ends the just-reset state, so a later FSAVE writes the
    // idle frame instead of the null one.
    m68ki_cpu.fpu_just_reset = 0;
    switch ((REG_IR >> 6) & 3) {
        case 0: {
            const uint16_t w2 = uint16_t(m68ki_read_imm_16());
            // The top three bits choose the group. Bit 13 is the direction for control registers
            // and FMOVEM, so 4/5 and 6/7 pair up, while 0 and 2 differ in whether the source is a
            // register or memory.
            switch (w2 >> 13) {
                case 0:
                case 2: fpgen_rm_reg(w2); break;
                // No break is needed, as fatalerror does not return.
                case 1: fatalerror("M68kFPU: unimplemented subop %d at %08X\n", 1, m68ki_cpu.pc - 4);
                case 3: fmove_to_memory(w2); break;
                case 4:
                case 5: fmove_control(w2); break;
                default: fmovem(w2); break;
            }
            break;
        }
        case 1: fscc(); break;
        case 2: fbcc(false); break;
        default: fbcc(true); break;
    }
}

void m68040_fpu_op1(void) {
    const int mode = (REG_IR >> 3) & 7, reg = REG_IR & 7;
    uint32_t* an = &REG_A[reg];
    switch ((REG_IR >> 6) & 3) {
        case 0: // FSAVE
            if (mode == 3) {
                if (m68ki_cpu.fpu_just_reset) {
                    m68ki_write_32_fc(*an, 0);
                    *an += 4;
                } else {
                    for (int i = 0; i < 7; i++) m68ki_write_32_fc(*an + 4 * i, FRAME_IDLE[i]);
                    *an += 28;
                }
            } else if (mode == 4) {
                if (m68ki_cpu.fpu_just_reset) {
                    *an -= 4;
                    m68ki_write_32_fc(*an, 0);
                } else {
                    // The frame is written from its highest long down and An ends at the format
                    // long: from 0x2000 the writes run from 0x1FFC to 0x1FE4.
                    uint32_t top = *an;
                    *an -= 28;
                    for (int i = 6; i >= 0; i--) m68ki_write_32_fc(top - 28 + 4 * i, FRAME_IDLE[i]);
                }
            } else {
                fatalerror("M68kFPU: FSAVE unhandled mode %d reg %d at %x\n", mode, reg, m68ki_cpu.pc);
            }
            break;
        case 1: { // FRESTORE
            if (mode != 2 && mode != 3)
                fatalerror("M68kFPU: FRESTORE unhandled mode %d reg %d at %x\n", mode, reg, m68ki_cpu.pc);
            uint32_t format = m68ki_read_32_fc(*an);
            if (mode == 3) *an += 4;
            if (format <= FRAME_NULL_MAX) {
                fpu_reset_registers();
                break;
            }
            // A non-null frame leaves the FPU registers as they are; its body is not read, just
            // stepped over below in the (An)+ case.
            m68ki_cpu.fpu_just_reset = 0;
            if (mode == 3) {
                // Bits 23-16 of the format long give the size of the body after it. For the idle
                // frame this is 0x18, so 4 + 24 matches the 28 bytes FSAVE wrote. With an unlisted
                // size An moves past the format long alone.
                switch ((format >> 16) & 0xFF) {
                    case 0x18: *an += 24; break;
                    case 0x38: *an += 56; break;
                    case 0xB4: *an += 180; break;
                    default: break;
                }
            }
            break;
        }
        default:
            fatalerror("m68040_fpu_op1: unimplemented op %d at %08X\n", int((REG_IR >> 6) & 3),
                       m68ki_cpu.pc - 2);
    }
}
