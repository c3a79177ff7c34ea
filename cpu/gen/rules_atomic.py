"""TAS, CAS and CAS2: a read and, where the instruction says so, a write, nothing in between."""

from m68kea import LOW, cyc, ea_time_000, ea_time_020, modes
from m68krow import Row

FAMILY = "atomic"
EXPECTED_ROWS = 35

ILLEGAL_UNLESS_020 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n"
                      "        m68ki_exception_illegal();\n        return;\n    }\n    ")
SIZE_BITS = {8: 0x0AC0, 16: 0x0CC0, 32: 0x0EC0}

TAS_FLAGS = ("m68ki_cpu.flag_n = dst;\n    m68ki_cpu.flag_z_clear = dst;\n"
             "    m68ki_cpu.flag_v = 0;\n    m68ki_cpu.flag_c = 0;")


def compare(size, dst, reg, res):
    """Flags of the comparison dst - reg (CMP's), leaving the masked difference in `res`."""
    if size == 32:
        return "\n    ".join([
            "uint32_t %s = %s - %s;" % (res, dst, reg),
            "m68ki_cpu.flag_n = NFLAG_32(%s);" % res,
            "m68ki_cpu.flag_z_clear = %s;" % res,
            "m68ki_cpu.flag_v = VFLAG_SUB_32(%s, %s, %s);" % (reg, dst, res),
            "m68ki_cpu.flag_c = CFLAG_SUB_32(%s, %s, %s);" % (reg, dst, res),
        ])
    low = LOW[size]
    return "\n    ".join([
        "uint32_t %s = %s - (%s & %s);" % (res, dst, reg, low),
        "m68ki_cpu.flag_n = NFLAG_%d(%s);" % (size, res),
        "m68ki_cpu.flag_z_clear = %s & %s;" % (res, low),
        "m68ki_cpu.flag_v = VFLAG_SUB_%d(%s & %s, %s, %s);" % (size, reg, low, dst, res),
        "m68ki_cpu.flag_c = CFLAG_%d(%s);" % (size, res),
    ])


def keep_low(size, reg, value):
    if size == 32:
        return "%s = %s;" % (reg, value)
    return "%s = (%s & ~%su) | %s;" % (reg, reg, LOW[size], value)


def cas_body(m, size):
    return ILLEGAL_UNLESS_020 + "\n    ".join([
        "uint32_t word2 = m68ki_read_imm_16();",
        "uint32_t ea = %s;" % m.ea(size),
        "uint32_t dst = m68ki_read_%d_fc(ea);" % size,
        "uint32_t* compare = &REG_D[word2 & 7];",
        compare(size, "dst", "*compare", "res"),
        "if (!m68ki_cpu.flag_z_clear) {",
        "    m68ki_remaining_cycles -= 3;",
        "    m68ki_write_%d_fc(ea, REG_D[(word2 >> 6) & 7] & %s);" % (size, LOW[size]),
        "} else {",
        "    " + keep_low(size, "*compare", "dst"),
        "}",
    ])


def cas2_body(size):
    if size == 32:
        load1, load2 = "*compare1 = dst1;", "*compare2 = dst2;"
    else:
        # The word is sign-extended into the whole register when its address came from An.
        load1 = "*compare1 = (ext & 0x80000000u) ? MAKE_INT_16(dst1) : (*compare1 & 0xFFFF0000u) | dst1;"
        load2 = "*compare2 = (ext & 0x8000) ? MAKE_INT_16(dst2) : (*compare2 & 0xFFFF0000u) | dst2;"
    return ILLEGAL_UNLESS_020 + "\n    ".join([
        "uint32_t ext = m68ki_read_imm_32();",
        "uint32_t* compare1 = &REG_D[(ext >> 16) & 7];",
        "uint32_t* compare2 = &REG_D[ext & 7];",
        "uint32_t ea1 = m68ki_cpu.regs[(ext >> 28) & 15];",
        "uint32_t dst1 = m68ki_read_%d_fc(ea1);" % size,
        "uint32_t ea2 = m68ki_cpu.regs[(ext >> 12) & 15];",
        "uint32_t dst2 = m68ki_read_%d_fc(ea2);" % size,
        compare(size, "dst1", "*compare1", "res1"),
        "if (!m68ki_cpu.flag_z_clear) {",
        "    " + compare(size, "dst2", "*compare2", "res2").replace("\n    ", "\n        "),
        "    if (!m68ki_cpu.flag_z_clear) {",
        "        m68ki_remaining_cycles -= 3;",
        "        m68ki_write_%d_fc(ea1, REG_D[(ext >> 22) & 7] & %s);" % (size, LOW[size]),
        "        m68ki_write_%d_fc(ea2, REG_D[(ext >> 6) & 7] & %s);" % (size, LOW[size]),
        "        return;",
        "    }",
        "}",
        load1,
        load2,
    ])


def rows():
    for m in modes("d ai pi pi7 pd pd7 di ix aw al"):
        mask, match = m.bits()
        if m.kind == "d":
            body = "uint32_t dst = DY & 0xFF;\n    " + TAS_FLAGS + "\n    DY |= 0x80;"
            cycles = cyc(4, 4, 4)
        else:
            body = ("uint32_t ea = %s;\n    uint32_t dst = m68ki_read_8_fc(ea);\n    " % m.ea(8) + TAS_FLAGS +
                    "\n    m68ki_write_8_fc(ea, dst | 0x80);")
            cycles = cyc(14 + ea_time_000(m, 8), 14 + ea_time_000(m, 8), 12 + ea_time_020(m, 8))
        yield Row("tas_8_" + m.suffix, 0xFFC0 | mask, 0x4AC0 | match, cycles, body)
    for size in (8, 16, 32):
        for m in modes("ai pi pi7 pd pd7 di ix aw al" if size == 8 else "ai pi pd di ix aw al"):
            mask, match = m.bits()
            yield Row("cas_%d_%s" % (size, m.suffix), 0xFFC0 | mask, SIZE_BITS[size] | match,
                      cyc(0, 0, 12 + ea_time_020(m, size)), cas_body(m, size))
    yield Row("cas2_16", 0xFFFF, 0x0CFC, cyc(0, 0, 12), cas2_body(16))
    yield Row("cas2_32", 0xFFFF, 0x0EFC, cyc(0, 0, 12), cas2_body(32))
