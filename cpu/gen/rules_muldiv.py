"""MULU.W, MULS.W, DIVU.W, DIVS.W on every type, and the long forms MULU.L/MULS.L and DIVU.L/DIVS.L
(68EC020 and later)."""

from m68kea import cyc, ea_time_000, ea_time_020, modes, read_src
from m68krow import Row

FAMILY = "muldiv"
EXPECTED_ROWS = 66

SRC_MODES = "d ai pi pd di ix aw al pcdi pcix i"

ILLEGAL_020 = "if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n        m68ki_exception_illegal();\n        return;\n    }"

ZERO_DIVIDE = "if (src == 0) {\n        m68ki_exception_trap(M68KI_VEC_ZERO_DIVIDE);\n        return;\n    }"

MULU = """// 68000 and 68010: 2 cycles per 1 bit of the multiplier.
    if (m68ki_cpu.type_bit & M68KI_TYPES_000_010) m68ki_remaining_cycles -= 2 * __builtin_popcount(src);
    uint32_t* r_dst = &DX;
    uint32_t res = (*r_dst & 0xFFFF) * src;"""

MULS = """if (m68ki_cpu.type_bit & M68KI_TYPES_000_010) {
        // 2 cycles per change between neighbouring bits of the sign-extended multiplier (a 0 below
        // bit 0), not counting the change above the highest 1 of a positive multiplier.
        uint32_t s = MAKE_INT_16(src);
        int changes = __builtin_popcount(s ^ (s << 1)) - (s != 0 && !(s & 0x80000000u));
        m68ki_remaining_cycles -= 2 * changes;
    }
    uint32_t* r_dst = &DX;
    uint32_t res = (uint32_t)((int32_t)(int16_t)(*r_dst & 0xFFFF) * (int32_t)(int16_t)src);"""

MUL_TAIL = """*r_dst = res;
    m68ki_cpu.flag_n = res >> 24;
    m68ki_cpu.flag_z_clear = res;
    m68ki_cpu.flag_v = 0;
    m68ki_cpu.flag_c = 0;"""

DIVU = ZERO_DIVIDE + """
    uint32_t* r_dst = &DX;
    uint32_t q = *r_dst / src;
    uint32_t r = *r_dst % src;
    if (q > 0xFFFF) {
        m68ki_cpu.flag_v = 0x80;
        return;
    }
    *r_dst = (r << 16) | q;
    m68ki_cpu.flag_n = q >> 8;
    m68ki_cpu.flag_z_clear = q;
    m68ki_cpu.flag_v = 0;
    m68ki_cpu.flag_c = 0;"""

# The quotient of 0x80000000 by -1 does not fit in a word: it is an overflow like any other, and
# the host division is never asked for it (it traps on most hosts).
DIVS = ZERO_DIVIDE + """
    uint32_t* r_dst = &DX;
    int32_t dividend = (int32_t)*r_dst;
    int32_t divisor = (int16_t)src;
    if (dividend == INT32_MIN && divisor == -1) {
        m68ki_cpu.flag_v = 0x80;
        return;
    }
    int32_t q = dividend / divisor;
    int32_t r = dividend % divisor;
    if (q < -32768 || q > 32767) {
        m68ki_cpu.flag_v = 0x80;
        return;
    }
    *r_dst = (((uint32_t)r & 0xFFFF) << 16) | ((uint32_t)q & 0xFFFF);
    m68ki_cpu.flag_n = (uint32_t)q >> 8;
    m68ki_cpu.flag_z_clear = (uint32_t)q & 0xFFFF;
    m68ki_cpu.flag_v = 0;
    m68ki_cpu.flag_c = 0;"""

MULL = """uint32_t* dl = &REG_D[(word2 >> 12) & 7];
    uint32_t* dh = &REG_D[word2 & 7];
    uint64_t product;
    if (word2 & 0x800)
        product = (uint64_t)((int64_t)(int32_t)*dl * (int64_t)(int32_t)src);
    else
        product = (uint64_t)*dl * src;
    uint32_t lo = (uint32_t)product;
    m68ki_cpu.flag_c = 0;
    if (word2 & 0x400) {
        *dh = (uint32_t)(product >> 32);
        *dl = lo;
        m68ki_cpu.flag_n = (uint32_t)(product >> 56);
        m68ki_cpu.flag_z_clear = (product != 0);
        m68ki_cpu.flag_v = 0;
        return;
    }
    *dl = lo;
    m68ki_cpu.flag_n = lo >> 24;
    m68ki_cpu.flag_z_clear = lo;
    if (word2 & 0x800)
        m68ki_cpu.flag_v = (int64_t)product != (int64_t)(int32_t)lo ? 0x80 : 0;
    else
        m68ki_cpu.flag_v = (product >> 32) ? 0x80 : 0;"""

# Signed division works on magnitudes so that no host division can overflow; a quotient that does
# not fit in 32 bits (-2^31 / -1 in the 32-bit form included) is an overflow.
DIVL = ZERO_DIVIDE + """
    uint32_t* dq = &REG_D[(word2 >> 12) & 7];
    uint32_t* dr = &REG_D[word2 & 7];
    uint64_t q, r;
    if (word2 & 0x800) {
        int64_t dividend = (word2 & 0x400) ? (int64_t)(((uint64_t)*dr << 32) | *dq) : (int64_t)(int32_t)*dq;
        int64_t divisor = (int32_t)src;
        bool neg_dividend = dividend < 0;
        bool neg_q = neg_dividend != (divisor < 0);
        uint64_t ud = neg_dividend ? 0 - (uint64_t)dividend : (uint64_t)dividend;
        uint64_t us = divisor < 0 ? 0 - (uint64_t)divisor : (uint64_t)divisor;
        uint64_t uq = ud / us;
        uint64_t ur = ud % us;
        if (uq > (neg_q ? 0x80000000ull : 0x7FFFFFFFull)) {
            m68ki_cpu.flag_v = 0x80;
            return;
        }
        q = neg_q ? 0 - uq : uq;
        r = neg_dividend ? 0 - ur : ur;
    } else {
        uint64_t dividend = (word2 & 0x400) ? (((uint64_t)*dr << 32) | *dq) : *dq;
        q = dividend / src;
        r = dividend % src;
        if (q > 0xFFFFFFFFull) {
            m68ki_cpu.flag_v = 0x80;
            return;
        }
    }
    *dr = (uint32_t)r;
    *dq = (uint32_t)q;
    m68ki_cpu.flag_n = (uint32_t)q >> 24;
    m68ki_cpu.flag_z_clear = (uint32_t)q;
    m68ki_cpu.flag_v = 0;
    m68ki_cpu.flag_c = 0;"""

WORD_FAMILIES = (("mulu", 0xC0C0, MULU + "\n    " + MUL_TAIL, 38, 30, 27),
                 ("muls", 0xC1C0, MULS + "\n    " + MUL_TAIL, 38, 32, 27),
                 ("divu", 0x80C0, DIVU, 140, 108, 44),
                 ("divs", 0x81C0, DIVS, 158, 122, 56))


def rows():
    for name, line, code, b0, b1, b2 in WORD_FAMILIES:
        for m in modes(SRC_MODES):
            mask, match = m.bits()
            w, e = ea_time_000(m, 16), ea_time_020(m, 16)
            yield Row("%s_16_%s" % (name, m.suffix), 0xF1C0 | mask, line | match, cyc(b0 + w, b1 + w, b2 + e),
                      read_src(m, 16) + "\n    " + code)
    for name, line, code, b2 in (("mull", 0x4C00, MULL, 43), ("divl", 0x4C40, DIVL, 84)):
        for m in modes(SRC_MODES):
            mask, match = m.bits()
            body = "\n    ".join([ILLEGAL_020, "uint32_t word2 = m68ki_read_imm_16();", read_src(m, 32), code])
            yield Row("%s_32_%s" % (name, m.suffix), 0xFFC0 | mask, line | match, cyc(0, 0, b2 + ea_time_020(m, 32)),
                      body)
