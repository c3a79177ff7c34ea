"""TRAP, TRAPV, TRAPcc, CHK, CHK2/CMP2 and BKPT. ILLEGAL and lines 1010/1111 are core rows."""

from m68kea import BYTES, CONTROL, DATA, cyc, ea_time_000, ea_time_020, modes, read_src
from m68krow import Row
from rules_branch import CONDS, cond

FAMILY = "trap"
EXPECTED_ROWS = 94

ILLEGAL_UNLESS_020 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n"
                      "        m68ki_exception_illegal();\n        return;\n    }\n    ")

CHK2_020 = {"ai": 22, "aw": 22, "al": 22, "di": 23, "pcdi": 23, "pcix": 23, "ix": 25}
SIZE_BITS = {8: 0x00C0, 16: 0x02C0, 32: 0x04C0}


def chk_body(m, size):
    if size == 16:
        value, bound = "(int32_t)MAKE_INT_16(DX)", "(int32_t)MAKE_INT_16(raw)"
        zero = "DX & 0xFFFF"
    else:
        value, bound, zero = "(int32_t)DX", "(int32_t)raw", "DX"
    return "\n    ".join([
        "int32_t value = %s;" % value,
        read_src(m, size, "raw"),
        "int32_t bound = %s;" % bound,
        "m68ki_cpu.flag_z_clear = %s;" % zero,
        "m68ki_cpu.flag_v = 0;",
        "m68ki_cpu.flag_c = 0;",
        "if (value < 0 || value > bound) {",
        "    m68ki_cpu.flag_n = value < 0 ? 0x80 : 0;",
        "    m68ki_exception_trap(6);",
        "}",
    ])


def chk2_body(m, size):
    n = BYTES[size]
    if size == 32:
        value = "int32_t value = (int32_t)rn;"
        ext = "(int32_t)m68ki_read_32_fc"
    else:
        sx = "MAKE_INT_%d" % size
        # An address register is compared whole, against bounds sign-extended to 32 bits, as
        # the chip does; a data register's low byte or word is compared sign-extended.
        value = "int32_t value = (word2 & 0x8000) ? (int32_t)rn : (int32_t)%s(rn);" % sx
        ext = "(int32_t)%s(m68ki_read_%d_fc" % (sx, size)
    close = ")" if size != 32 else ""
    return ILLEGAL_UNLESS_020 + "\n    ".join([
        "uint32_t word2 = m68ki_read_imm_16();",
        "uint32_t ea = %s;" % m.ea(size),
        "uint32_t rn = m68ki_cpu.regs[(word2 >> 12) & 15];",
        value,
        "int32_t lower = %s(ea)%s;" % (ext, close),
        "int32_t upper = %s(ea + %d)%s;" % (ext, n, close),
        "m68ki_cpu.flag_z_clear = !(value == lower || value == upper);",
        "m68ki_cpu.flag_c = (value < lower || value > upper) ? 0x100 : 0;",
        "if (m68ki_cpu.flag_c && (word2 & 0x0800))",
        "    m68ki_exception_trap(6);",
    ])


def rows():
    yield Row("trap", 0xFFF0, 0x4E40, cyc(4, 4, 4), "m68ki_exception_trapN(32 + (REG_IR & 15));")
    yield Row("trapv", 0xFFFF, 0x4E76, cyc(4, 4, 4), "if (COND_VS())\n        m68ki_exception_trap(7);")
    for c in range(16):
        for suffix, low, skip, c020 in (("", 0xFC, 0, 4), ("_16", 0xFA, 2, 6), ("_32", 0xFB, 4, 8)):
            step = "m68ki_cpu.pc += %d; // the operand is skipped unread\n    " % skip if skip else ""
            yield Row("trap%s%s" % (CONDS[c], suffix), 0xFFFF, 0x5000 | (c << 8) | low, cyc(0, 0, c020),
                      ILLEGAL_UNLESS_020 + step + "if (%s)\n        m68ki_exception_trap(7);" % cond(c))
    for size in (16, 32):
        for m in modes(DATA):
            mask, match = m.bits()
            t000 = ea_time_000(m, 16)
            c020 = 8 + ea_time_020(m, size)
            cycles = cyc(10 + t000, 8 + t000, c020) if size == 16 else cyc(0, 0, c020)
            body = chk_body(m, size)
            if size == 32:
                body = ILLEGAL_UNLESS_020 + body
            yield Row("chk_%d_%s" % (size, m.suffix), 0xF1C0 | mask, (0x4180 if size == 16 else 0x4100) | match,
                      cycles, body)
    for size in (8, 16, 32):
        for m in modes(CONTROL):
            mask, match = m.bits()
            yield Row("chk2cmp2_%d_%s" % (size, m.suffix), 0xFFC0 | mask, SIZE_BITS[size] | match,
                      cyc(0, 0, CHK2_020[m.suffix]), chk2_body(m, size))
    yield Row("bkpt", 0xFFF8, 0x4848, cyc(0, 10, 10), "m68ki_exception_illegal();")
