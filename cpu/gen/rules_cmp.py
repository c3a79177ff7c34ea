"""CMP, CMPA, CMPI, CMPM and TST."""

from m68kea import ALL, ALL_B, LOW, MODES, cyc, ea_time_000, ea_time_020, modes, read_src
from m68kalu import MEM_B, MEM_WL, SIZE_FIELD, compute, flags_logic, flags_sub
from m68krow import Row

FAMILY = "cmp"
EXPECTED_ROWS = 136

ILLEGAL_UNLESS_020 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n"
                      "        m68ki_exception_illegal();\n        return;\n    }\n    ")


def cmp_flags(size):
    return flags_sub(size, x=False)


def rows():
    for size in (8, 16, 32):
        for m in modes(ALL_B if size == 8 else ALL):
            mask, match = m.bits()
            base = 6 if size == 32 else 4
            t = ea_time_000(m, size)
            body = "\n    ".join([read_src(m, size), "uint32_t dst = DX & %s;" % LOW[size], compute("sub", size),
                                  cmp_flags(size)])
            yield Row("cmp_%d_%s" % (size, m.suffix), 0xF1C0 | mask, 0xB000 | (SIZE_FIELD[size] << 6) | match,
                      cyc(base + t, base + t, 2 + ea_time_020(m, size)), body)
    for size in (16, 32):
        for m in modes(ALL):
            mask, match = m.bits()
            t = ea_time_000(m, size)
            value = "MAKE_INT_16(src)" if size == 16 else "src"
            body = "\n    ".join([read_src(m, size, "raw"), "uint32_t src = %s;" % value.replace("src", "raw"),
                                  "uint32_t dst = AX;", compute("sub", 32), cmp_flags(32)])
            yield Row("cmpa_%d_%s" % (size, m.suffix), 0xF1C0 | mask, (0xB0C0 if size == 16 else 0xB1C0) | match,
                      cyc(6 + t, 6 + t, 4 + ea_time_020(m, size)), body)
    for size in (8, 16, 32):
        for m in modes("d " + (MEM_B if size == 8 else MEM_WL) + " pcdi pcix"):
            mask, match = m.bits()
            gate = ""
            if m.kind == "d":
                c = cyc(14 if size == 32 else 8, 12 if size == 32 else 8, 2)
            elif m.suffix in ("pcdi", "pcix"):
                gate = ILLEGAL_UNLESS_020
                c = cyc(0, 0, 2 + ea_time_020(m, size))
            else:
                base = 12 if size == 32 else 8
                t = ea_time_000(m, size)
                c = cyc(base + t, base + t, 2 + ea_time_020(m, size))
            body = gate + "\n    ".join(["uint32_t src = m68ki_read_imm_%d();" % size, read_src(m, size, "dst"),
                                         compute("sub", size), cmp_flags(size)])
            yield Row("cmpi_%d_%s" % (size, m.suffix), 0xFFC0 | mask, 0x0C00 | (SIZE_FIELD[size] << 6) | match, c,
                      body)
    cmpm = [("", 0xF1F8, 0, "&AY", "&AX")]
    for size in (8, 16, 32):
        forms = cmpm if size != 8 else cmpm + [
            ("_ay7", 0xF1FF, 0x0007, "&REG_A[7]", "&AX"),
            ("_ax7", 0xFFF8, 0x0E00, "&AY", "&REG_A[7]"),
            ("_axy7", 0xFFFF, 0x0E07, "&REG_A[7]", "&REG_A[7]")]
        n = {8: 1, 16: 2, 32: 4}[size]
        for name, mask, fixed, ay, ax in forms:
            sy = 2 if ay == "&REG_A[7]" else n
            sx = 2 if ax == "&REG_A[7]" else n
            body = "\n    ".join(["uint32_t src = m68ki_read_%d_fc(m68ki_ea_pi(%s, %d));" % (size, ay, sy),
                                  "uint32_t dst = m68ki_read_%d_fc(m68ki_ea_pi(%s, %d));" % (size, ax, sx),
                                  compute("sub", size), cmp_flags(size)])
            yield Row("cmpm_%d%s" % (size, name), mask, 0xB108 | (SIZE_FIELD[size] << 6) | fixed,
                      cyc(20 if size == 32 else 12, 20 if size == 32 else 12, 9), body)
    for size in (8, 16, 32):
        for m in modes(ALL_B if size == 8 else ALL):
            mask, match = m.bits()
            gate = ""
            if m.suffix in ("a", "pcdi", "pcix", "i"):
                gate = ILLEGAL_UNLESS_020
                c = cyc(0, 0, 6 if m.suffix == "i" else 2 + ea_time_020(m, size))
            else:
                t = 4 + ea_time_000(m, size)
                c = cyc(t, t, 2 + ea_time_020(m, size))
            body = gate + read_src(m, size, "res") + "\n    " + flags_logic(size)
            yield Row("tst_%d_%s" % (size, m.suffix), 0xFFC0 | mask, 0x4A00 | (SIZE_FIELD[size] << 6) | match, c,
                      body)
