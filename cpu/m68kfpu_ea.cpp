// FPU operand access: integer, single, double, extended and packed-decimal images through the
// addressing modes of the FPU instructions, with the interpreter's memory path (PMMU, mask).
#include "cpu/m68kfpu_ea.h"
#include "cpu/m68kinternal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The 6-bit field holds the mode in bits 5-3 and the register in bits 2-0: 0x1A is mode 3,
// register 2, that is (A2)+.
int ea_mode(int ea) {
    return (ea >> 3) & 7;
}
int ea_reg(int ea) {
    return ea & 7;
}

// Address of a memory operand of `size` bytes for the modes every routine shares: (An), (An)+,
// -(An), (d16,An), (d8,An,Xn). Returns false for other modes.
bool common_address(int ea, uint32_t size, uint32_t* out) {
    // A pointer to the register, not its value, because (An)+ and -(An) write the new address
    // back. For modes 0, 1 and 7 nothing is fetched or changed, so the caller can still decode
    // those itself after a false return.
    uint32_t* an = &REG_A[ea_reg(ea)];
    switch (ea_mode(ea)) {
        case 2: *out = m68ki_ea_ai(an); return true;
        case 3: *out = m68ki_ea_pi(an, size); return true;
        case 4: *out = m68ki_ea_pd(an, size); return true;
        case 5: *out = m68ki_ea_di(an); return true;
        case 6: *out = m68ki_ea_ix(an); return true;
        default: return false;
    }
}

// The high long comes from the lower address. Each long goes through the address translation on
// its own, so the two halves may lie in physical pages that are not adjacent.
uint64_t read_64(uint32_t a) {
    uint64_t hi = m68ki_read_32_fc(a);
    return (hi << 32) | m68ki_read_32_fc(a + 4);
}

void write_64(uint32_t a, uint64_t v) {
    m68ki_write_32_fc(a, uint32_t(v >> 32));
    m68ki_write_32_fc(a + 4, uint32_t(v));
}

// The 12-byte extended image: sign/exponent word, a pad word, the significand's two longs.
floatx80 read_fpe(uint32_t a) {
    // The pad word at a + 2 is skipped, which is why the significand starts at a + 4. No
    // conversion takes place: the bits go into the floatx80 as they stand in memory.
    floatx80 v;
    v.sign_exponent = uint16_t(m68ki_read_16_fc(a));
    v.significand = read_64(a + 4);
    return v;
}

void write_fpe(uint32_t a, floatx80 v) {
    m68ki_write_16_fc(a, v.sign_exponent);
    // The pad word is written as zero, so all 12 bytes of the image are defined whatever the
    // memory held before.
    m68ki_write_16_fc(a + 2, 0);
    write_64(a + 4, v.significand);
}

} // namespace

// The result is sign-extended so that the caller can use it as a 32-bit integer: a byte 0x80 comes
// back as 0xFFFFFF80. Modes 2-6 go through common_address; Dn and the mode 7 forms are decoded
// here.
uint32_t READ_EA_8(int ea) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) return MAKE_INT_8(REG_D[reg]);
    if (common_address(ea, 1, &a)) return MAKE_INT_8(m68ki_read_8_fc(a));
    if (mode == 7) {
        switch (reg) {
            case 0: return MAKE_INT_8(m68ki_read_8_fc(m68ki_ea_aw()));
            case 1: return MAKE_INT_8(m68ki_read_8_fc(m68ki_ea_al()));
            // An immediate byte takes up a whole instruction word with the value in its low half.
            // The full word is fetched, so pc moves by 2, and MAKE_INT_8 drops the upper half.
            case 4: return MAKE_INT_8(m68ki_read_imm_16());
        }
    }
    // There is no return after this call, so the routine relies on fatalerror not coming back. The
    // same holds for the other value-returning readers below.
    fatalerror("M68kFPU: READ_EA_8: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

// Works as READ_EA_8 does with a 2-byte step for (An)+ and -(An); a word 0x8000 comes back as
// 0xFFFF8000.
uint32_t READ_EA_16(int ea) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) return MAKE_INT_16(REG_D[reg]);
    if (common_address(ea, 2, &a)) return MAKE_INT_16(m68ki_read_16_fc(a));
    if (mode == 7) {
        switch (reg) {
            case 0: return MAKE_INT_16(m68ki_read_16_fc(m68ki_ea_aw()));
            case 1: return MAKE_INT_16(m68ki_read_16_fc(m68ki_ea_al()));
            case 4: return MAKE_INT_16(m68ki_read_imm_16());
        }
    }
    fatalerror("M68kFPU: READ_EA_16: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

uint32_t READ_EA_32(int ea) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) return REG_D[reg];
    if (common_address(ea, 4, &a)) return m68ki_read_32_fc(a);
    if (mode == 7) {
        switch (reg) {
            case 0: return m68ki_read_32_fc(m68ki_ea_aw());
            case 1: return m68ki_read_32_fc(m68ki_ea_al());
            // The base is the address of the extension word itself, taken before the fetch moves
            // pc: a displacement of 0x0010 stored at 0x1004 gives 0x1014. The displacement comes
            // through the instruction-stream path, the operand through the data path.
            case 2: return m68ki_read_32_fc(m68ki_ea_pcdi());
            case 4: return m68ki_read_imm_32();
        }
    }
    fatalerror("M68kFPU: READ_EA_32: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

uint64_t READ_EA_64(int ea) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    // A single data or address register cannot hold 64 bits, so modes 0 and 1 fall through to the
    // fatal error.
    if (mode >= 2 && common_address(ea, 8, &a)) return read_64(a);
    if (mode == 7) {
        switch (reg) {
            case 1: return read_64(m68ki_ea_al());
            case 2: return read_64(m68ki_ea_pcdi());
            case 4: {
                // The high long is fetched in a statement of its own because each fetch advances
                // pc. With both calls in one expression the compiler could choose either order and
                // swap the halves.
                uint64_t hi = m68ki_read_imm_32();
                return (hi << 32) | m68ki_read_imm_32();
            }
        }
    }
    fatalerror("M68kFPU: READ_EA_64: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

// Reads the 12-byte extended image. It does not use common_address because mode 5 takes its
// address from the caller, while (An)+ and -(An) step by 12.
floatx80 READ_EA_FPE(int ea, uint32_t di_addr) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t* an = &REG_A[reg];
    switch (mode) {
        case 2: return read_fpe(m68ki_ea_ai(an));
        case 3: return read_fpe(m68ki_ea_pi(an, 12));
        case 4: return read_fpe(m68ki_ea_pd(an, 12));
        // No displacement word is fetched here, so pc must already be past it when the routine is
        // called. Using m68ki_ea_di instead would consume one more word of the instruction stream.
        case 5: return read_fpe(di_addr);
        case 6: return read_fpe(m68ki_ea_ix(an));
        case 7:
            switch (reg) {
                case 1: return read_fpe(m68ki_ea_al());
                case 2: return read_fpe(m68ki_ea_pcdi());
                case 3: return read_fpe(m68ki_ea_pcix());
                case 4: {
                    // Read in place from the instruction stream, then step over the image.
                    floatx80 v;
                    // pc stays put until all parts are read, so the offsets 0, 4 and 8 count from
                    // the start of the image; the pad word at offset 2 is not read. Each part is
                    // translated separately as an instruction fetch.
                    uint32_t at = m68ki_cpu.pc;
                    v.sign_exponent = uint16_t(m68k_read_memory_16(m68ki_fetch_addr(at)));
                    uint64_t hi = m68k_read_memory_32(m68ki_fetch_addr(at + 4));
                    v.significand = (hi << 32) | m68k_read_memory_32(m68ki_fetch_addr(at + 8));
                    m68ki_cpu.pc += 12;
                    return v;
                }
            }
            break;
    }
    fatalerror("M68kFPU: READ_EA_FPE: unhandled mode %d, reg %d, at %08X\n", mode, reg, m68ki_cpu.pc);
}

void WRITE_EA_8(int ea, uint8_t data) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) {
        // Only the low byte of the data register changes; the upper 24 bits keep their old value.
        REG_D[reg] = MASK_OUT_BELOW_8(REG_D[reg]) | data;
        return;
    }
    if (mode == 1)
        fatalerror("M68kFPU: WRITE_EA_8: unhandled mode %d, reg %d, data %08X at %08X\n", mode, reg, data,
                   m68ki_cpu.pc);
    if (common_address(ea, 1, &a)) return m68ki_write_8_fc(a, data);
    // Modes 0 to 6 have all been dealt with by now, so only mode 7 is left and testing the
    // register field is enough. The word, long and 64-bit writers below depend on the same order
    // of tests.
    if (reg == 1) return m68ki_write_8_fc(m68ki_ea_al(), data);
    if (reg == 2) return m68ki_write_8_fc(m68ki_ea_pcdi(), data);
    fatalerror("M68kFPU: WRITE_EA_8: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

void WRITE_EA_16(int ea, uint16_t data) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) {
        // The upper half of the data register is preserved, as a word write to Dn requires.
        REG_D[reg] = MASK_OUT_BELOW_16(REG_D[reg]) | data;
        return;
    }
    if (mode == 1)
        fatalerror("M68kFPU: WRITE_EA_16: unhandled mode %d, reg %d, data %08X at %08X\n", mode, reg, data,
                   m68ki_cpu.pc);
    if (common_address(ea, 2, &a)) return m68ki_write_16_fc(a, data);
    if (reg == 1) return m68ki_write_16_fc(m68ki_ea_al(), data);
    if (reg == 2) return m68ki_write_16_fc(m68ki_ea_pcdi(), data);
    fatalerror("M68kFPU: WRITE_EA_16: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

void WRITE_EA_32(int ea, uint32_t data) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t a;
    if (mode == 0) {
        REG_D[reg] = data;
        return;
    }
    if (mode == 1) {
        // This is the only writer here that accepts an address register as its destination. It
        // takes the full 32 bits, so nothing needs merging.
        REG_A[reg] = data;
        return;
    }
    if (common_address(ea, 4, &a)) return m68ki_write_32_fc(a, data);
    if (reg == 1) return m68ki_write_32_fc(m68ki_ea_al(), data);
    if (reg == 2) return m68ki_write_32_fc(m68ki_ea_pcdi(), data);
    fatalerror("M68kFPU: WRITE_EA_32: unhandled mode %d, reg %d at %08X\n", mode, reg, m68ki_cpu.pc);
}

void WRITE_EA_64(int ea, uint64_t data) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    // The halves are split off only for the error messages; write_64 does its own split.
    uint32_t hi = uint32_t(data >> 32), lo = uint32_t(data);
    uint32_t a;
    if (mode < 2)
        fatalerror("M68kFPU: WRITE_EA_64: unhandled mode %d, reg %d, data %08X%08X at %08X\n", mode, reg, hi,
                   lo, m68ki_cpu.pc);
    if (common_address(ea, 8, &a)) return write_64(a, data);
    if (reg == 1) return write_64(m68ki_ea_al(), data);
    if (reg == 2) return write_64(m68ki_ea_pcdi(), data);
    fatalerror("M68kFPU: WRITE_EA_64: unhandled mode %d, data %08X%08X at %08X\n", mode, hi, lo,
               m68ki_cpu.pc);
}

// The counterpart of READ_EA_FPE, with the same rule for di_addr in mode 5. It accepts fewer
// modes: the indexed and PC-relative forms end in the fatal error.
void WRITE_EA_FPE(int ea, uint32_t di_addr, floatx80 value) {
    int mode = ea_mode(ea), reg = ea_reg(ea);
    uint32_t* an = &REG_A[reg];
    switch (mode) {
        case 2: return write_fpe(m68ki_ea_ai(an), value);
        case 3: return write_fpe(m68ki_ea_pi(an, 12), value);
        case 4: return write_fpe(m68ki_ea_pd(an, 12), value);
        case 5: return write_fpe(di_addr, value);
        case 7:
            if (reg == 1) return write_fpe(m68ki_ea_al(), value);
            break;
    }
    fatalerror("M68kFPU: WRITE_EA_FPE: unhandled mode %d, reg %d, at %08X\n", mode, reg, m68ki_cpu.pc);
}

// ---- packed decimal ------------------------------------------------------------------------

namespace {

// Keep the first k significant digits (the integer digit being the first) of L1 and L2.
const uint32_t pkmask2[18] = {0xFFFFFFFF, 0,          0xF0000000, 0xFF000000, 0xFFF00000, 0xFFFF0000,
                              0xFFFFF000, 0xFFFFFF00, 0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                              0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
// Used in step with pkmask2. L1 holds fraction digits 1-8 and L2 digits 9-16, so k = 3 keeps the
// integer digit and two digits of L1 (0xFF000000), while k = 12 keeps the integer digit, all of L1
// and three digits of L2 (0xFFF00000).
const uint32_t pkmask3[18] = {0xFFFFFFFF, 0,          0,          0,          0,          0,
                              0,          0,          0,          0,          0xF0000000, 0xFF000000,
                              0xFFF00000, 0xFFFF0000, 0xFFFFF000, 0xFFFFFF00, 0xFFFFFFF0, 0xFFFFFFFF};

// Both signs sit in the first long, L0: the mantissa's in bit 31, the exponent's in bit 30. The
// three exponent digits are in bits 27-16 and the integer digit in bits 3-0.
constexpr uint32_t PACK_MANT_SIGN = 0x80000000u;
constexpr uint32_t PACK_EXP_SIGN = 0x40000000u;
// Exponent digits all 0xF with both Y bits set: the image of an infinity or a NaN.
constexpr uint32_t PACK_SPECIAL = 0x7FFF0000u;

// Address of a packed operand (12 bytes) for the modes both directions share.
bool pack_address(int ea, bool reading, uint32_t* out) {
    // Any mode not listed returns false before a register changes or an extension word is fetched;
    // both callers turn that into a fatal error.
    uint32_t* an = &REG_A[ea_reg(ea)];
    switch (ea_mode(ea)) {
        case 2: *out = m68ki_ea_ai(an); return true;
        case 3: *out = m68ki_ea_pi(an, 12); return true;
        case 4: *out = m68ki_ea_pd(an, 12); return true;
        case 7:
            // The PC-indexed form is accepted only as a source.
            if (reading && ea_reg(ea) == 3) {
                *out = m68ki_ea_pcix();
                return true;
            }
            return false;
        default: return false;
    }
}

// Turns the image into decimal text and lets the C library parse it. For example L0 = 0x00020001,
// L1 = 0x23456000 and L2 = 0 become "1.2345600000000000E002", which is 123.456. The value passes
// through a double, so the result carries no more than a double's precision.
floatx80 unpack_decimal(uint32_t l0, uint32_t l1, uint32_t l2) {
    bool negative = l0 & PACK_MANT_SIGN;
    if ((l0 & PACK_SPECIAL) == PACK_SPECIAL) {
        // Infinity with a zero mantissa, otherwise a NaN carrying the mantissa bits.
        uint16_t se = uint16_t((negative ? 0x8000 : 0) | 0x7FFF);
        uint64_t sig = (uint64_t(l1) << 32) | l2;
        if ((l0 & 0xF) == 0 && sig == 0) return floatx80{se, 0x8000000000000000ull};
        // With the lower 63 bits all zero, setting the integer bit below would produce the pattern
        // of an infinity. Setting bit 62 as well keeps the result a NaN.
        if ((sig << 1) == 0) sig |= 0x4000000000000000ull;
        return floatx80{se, sig | 0x8000000000000000ull};
    }
    // The longest text is 24 characters (two signs, 17 digits, the point, E and three exponent
    // digits) plus the terminator, so 40 bytes are enough.
    char text[40];
    int n = 0;
    if (negative) text[n++] = '-';
    text[n++] = char('0' + (l0 & 0xF));
    text[n++] = '.';
    for (int i = 28; i >= 0; i -= 4) text[n++] = char('0' + ((l1 >> i) & 0xF));
    for (int i = 28; i >= 0; i -= 4) text[n++] = char('0' + ((l2 >> i) & 0xF));
    text[n++] = 'E';
    if (l0 & PACK_EXP_SIGN) text[n++] = '-';
    for (int i = 24; i >= 16; i -= 4) text[n++] = char('0' + ((l0 >> i) & 0xF));
    text[n] = 0;
    // A nibble above 9 ends the number for the parser; an image with no number at all (an
    // integer digit above 9) reads as the default NaN.
    double d = 0;
    if (std::sscanf(text, "%le", &d) != 1) return floatx80{0xFFFF, ~0ull};
    uint64_t bits;
    // float64_to_floatx80 works on the raw bit pattern, so the bits are copied; an assignment
    // would convert the number to an integer.
    std::memcpy(&bits, &d, sizeof bits);
    return float64_to_floatx80(bits);
}

// Rounds the digit string (digit 0 the integer digit, 1-16 the fraction) after `keep` fraction
// digits, the next digit deciding, with a decimal carry; a carry out of the integer digit
// renormalises to 1.000... with the exponent one higher.
void round_digits(int digits[17], int* exponent, int keep) {
    // With 16 or more fraction digits kept there is nothing to drop, and the return also stops
    // digits[keep + 1] from reading past the end of the array.
    if (keep >= 16) return;
    bool up = digits[keep + 1] > 4;
    for (int i = keep + 1; i <= 16; i++) digits[i] = 0;
    if (!up) return;
    int i = keep;
    while (i >= 0 && digits[i] == 9) digits[i--] = 0;
    // The loop above turned trailing nines into zeros and stopped at the first digit that can take
    // the carry. If there is none, i is -1: 9.96 with keep = 1 becomes 0.0 and then 1.0 with the
    // exponent one higher.
    if (i >= 0) {
        digits[i]++;
        return;
    }
    digits[0] = 1;
    (*exponent)++;
}

} // namespace

floatx80 READ_EA_PACK(int ea) {
    uint32_t a;
    if (!pack_address(ea, true, &a))
        fatalerror("M68kFPU: READ_EA_PACK: unhandled mode %d, reg %d, at %08X\n", ea_mode(ea), ea_reg(ea),
                   m68ki_cpu.pc);
    uint32_t l0 = m68ki_read_32_fc(a), l1 = m68ki_read_32_fc(a + 4), l2 = m68ki_read_32_fc(a + 8);
    return unpack_decimal(l0, l1, l2);
}

// Goes through a double and its printed form, then packs the digits into three longs. The sign of
// k selects how many digits survive: 1 to 17 counts significant digits, 0 down to -13 counts
// places after the decimal point, and other values leave all 17 digits.
void WRITE_EA_PACK(int ea, int32_t k, floatx80 value) {
    uint32_t a;
    if (!pack_address(ea, false, &a))
        fatalerror("M68kFPU: WRITE_EA_PACK: unhandled mode %d, reg %d, at %08X\n", ea_mode(ea), ea_reg(ea),
                   m68ki_cpu.pc);
    uint64_t bits = floatx80_to_float64(value);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    uint32_t l0 = 0, l1 = 0, l2 = 0;
    if (std::isinf(d) || std::isnan(d)) {
        // Infinities and NaNs have their own image instead of printed digits.
        l0 = (std::signbit(d) ? PACK_MANT_SIGN : 0) | PACK_SPECIAL;
        if (std::isnan(d)) {
            // The payload is taken from the extended value, since the double has room for only
            // part of it. The fixed pattern serves when the double is a NaN but the source is not.
            uint64_t sig = floatx80_is_nan(value) ? value.significand : 0xC000000000000000ull;
            l1 = uint32_t(sig >> 32);
            l2 = uint32_t(sig);
        }
    } else {
        char text[64];
        // One integer digit and 16 fraction digits fill the packed mantissa exactly, and 17
        // significant digits are enough to tell any two doubles apart. 123.456 prints as
        // 1.2345600000000000e+02.
        std::snprintf(text, sizeof text, "%.16e", d);
        // "-d.dddddddddddddddde-xxx": sign, 17 digits, exponent.
        const char* p = text;
        if (*p == '-') {
            l0 |= PACK_MANT_SIGN;
            p++;
        } else if (*p == '+') {
            p++;
        }
        int digits[17] = {0};
        // The first digit is the integer digit; the loop below fills entries 1-16 with the
        // fraction, and atoi then reads the exponent with its sign.
        digits[0] = *p - '0';
        p++;
        if (*p == '.') p++;
        for (int i = 1; i <= 16 && *p >= '0' && *p <= '9'; i++) digits[i] = *p++ - '0';
        while (*p >= '0' && *p <= '9') p++;
        int exponent = 0;
        if (*p == 'e' || *p == 'E') exponent = std::atoi(p + 1);
        if (k >= -13 && k <= 0) {
            // Keep |k| digits right of the decimal point of the value itself.
            int keep = exponent - k;
            // For 123.456 with k = -2 the exponent is 2, so keep is 4 and the digits become
            // 1.2346, that is 123.46. A negative keep is raised to 0, so the integer digit
            // remains. Rounding may raise the exponent, so this has to come before the exponent is
            // packed.
            round_digits(digits, &exponent, keep < 0 ? 0 : keep);
        }
        l0 |= uint32_t(digits[0]);
        // Eight shifts by four bits leave fraction digit 1 in the top nibble of L1 and digit 8 in
        // the lowest; L2 takes digits 9-16 the same way.
        for (int i = 1; i <= 8; i++) l1 = (l1 << 4) | uint32_t(digits[i]);
        for (int i = 9; i <= 16; i++) l2 = (l2 << 4) | uint32_t(digits[i]);
        if (k >= 1 && k <= 17) {
            l1 &= pkmask2[k];
            l2 &= pkmask3[k];
        }
        if (exponent < 0) l0 |= PACK_EXP_SIGN;
        unsigned e = unsigned(exponent < 0 ? -exponent : exponent);
        // The exponent is stored as a magnitude with one decimal digit per nibble, so 123 gives
        // 0x123. Three digits suffice because a finite double's decimal exponent does not go
        // beyond 324 in magnitude.
        uint32_t field = ((e / 100 % 10) << 8) | ((e / 10 % 10) << 4) | (e % 10);
        l0 |= field << 16;
    }
    m68ki_write_32_fc(a, l0);
    m68ki_write_32_fc(a + 4, l1);
    m68ki_write_32_fc(a + 8, l2);
}
