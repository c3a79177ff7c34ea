"""MOVEM (register lists to and from memory), MOVEP (every other byte), MOVES (68010 and later,
supervisor only) and MOVE16 (16-byte block copy, on every type)."""

from m68kea import cyc, modes
from m68krow import Row

FAMILY = "movem"
EXPECTED_ROWS = 56

# Table cycles (68000, 68010, 68EC020) of MOVEM by direction and mode; the per-register charge
# comes at run time.
RE_CYC = {"ai": (8, 8, 8), "pd": (8, 8, 4), "di": (12, 12, 9), "ix": (14, 14, 11), "aw": (12, 12, 8),
          "al": (16, 16, 8)}
ER_CYC = {"ai": (12, 12, 12), "pi": (12, 12, 8), "di": (16, 16, 13), "ix": (18, 18, 15), "aw": (16, 16, 12),
          "al": (20, 20, 12), "pcdi": (16, 16, 9), "pcix": (18, 18, 11)}
MOVES_BW = {"ai": (18, 9), "pi": (18, 9), "pi7": (18, 9), "pd": (20, 10), "pd7": (20, 10), "di": (26, 10),
            "ix": (30, 12), "aw": (26, 9), "al": (30, 9)}
MOVES_L = {"ai": (22, 9), "pi": (22, 9), "pd": (28, 10), "di": (32, 10), "ix": (36, 12), "aw": (32, 9),
           "al": (36, 9)}
SIZE_FIELD = {8: 0, 16: 1, 32: 2}


def movem_charge(size):
    return "m68ki_remaining_cycles -= count << m68ki_cpu.cycles_movem_%s;" % ("word" if size == 16 else "long")


def movem_re(m, size):
    n = size // 8
    out = ["uint32_t list = m68ki_read_imm_16();"]
    if m.suffix == "pd":
        # Highest register first, each stored below the one before; An is written only at the end,
        # so An itself in the list is stored with its starting value.
        write = "m68ki_write_32_pd_fc(ea, REG_D[15 - i]);" if size == 32 else "m68ki_write_16_fc(ea, REG_D[15 - i]);"
        out += ["uint32_t* an = &AY;", "uint32_t ea = *an;", "uint32_t count = 0;",
                "for (int i = 0; i < 16; i++)\n        if (list & (1u << i)) {\n            ea -= %d;\n"
                "            %s\n            count++;\n        }" % (n, write),
                "*an = ea;"]
    else:
        out += ["uint32_t ea = %s;" % m.ea(size), "uint32_t count = 0;",
                "for (int i = 0; i < 16; i++)\n        if (list & (1u << i)) {\n"
                "            m68ki_write_%d_fc(ea, REG_D[i]);\n            ea += %d;\n            count++;\n        }"
                % (size, n)]
    out.append(movem_charge(size))
    return "\n    ".join(out)


def movem_er(m, size):
    n = size // 8
    value = "MAKE_INT_16(m68ki_read_16_fc(ea))" if size == 16 else "m68ki_read_32_fc(ea)"
    out = ["uint32_t list = m68ki_read_imm_16();"]
    if m.suffix == "pi":
        out += ["uint32_t* an = &AY;", "uint32_t ea = *an;"]
    else:
        out.append("uint32_t ea = %s;" % m.ea(size))
    out += ["uint32_t count = 0;",
            "for (int i = 0; i < 16; i++)\n        if (list & (1u << i)) {\n            REG_D[i] = %s;\n"
            "            ea += %d;\n            count++;\n        }" % (value, n)]
    if m.suffix == "pi":
        out.append("*an = ea;")
    out.append(movem_charge(size))
    return "\n    ".join(out)


MOVEP = {
    "16_er": "uint32_t ea = m68ki_ea_di(&AY);\n    uint32_t* r_dst = &DX;\n    uint32_t hi = m68ki_read_8_fc(ea);\n"
             "    uint32_t lo = m68ki_read_8_fc(ea + 2);\n    *r_dst = (*r_dst & ~0xFFFFu) | (hi << 8) | lo;",
    "32_er": "uint32_t ea = m68ki_ea_di(&AY);\n    uint32_t v = m68ki_read_8_fc(ea) << 24;\n"
             "    v |= m68ki_read_8_fc(ea + 2) << 16;\n    v |= m68ki_read_8_fc(ea + 4) << 8;\n"
             "    v |= m68ki_read_8_fc(ea + 6);\n    DX = v;",
    "16_re": "uint32_t ea = m68ki_ea_di(&AY);\n    uint32_t v = DX;\n    m68ki_write_8_fc(ea, v >> 8);\n"
             "    m68ki_write_8_fc(ea + 2, v);",
    "32_re": "uint32_t ea = m68ki_ea_di(&AY);\n    uint32_t v = DX;\n    m68ki_write_8_fc(ea, v >> 24);\n"
             "    m68ki_write_8_fc(ea + 2, v >> 16);\n    m68ki_write_8_fc(ea + 4, v >> 8);\n"
             "    m68ki_write_8_fc(ea + 6, v);",
}
MOVEP_ROWS = (("16_er", 0x0108, (16, 16, 12)), ("32_er", 0x0148, (24, 24, 18)), ("16_re", 0x0188, (16, 16, 11)),
              ("32_re", 0x01C8, (24, 24, 17)))


def moves_body(m, size):
    low = {8: "0xFFu", 16: "0xFFFFu"}.get(size)
    sext = {8: "MAKE_INT_8", 16: "MAKE_INT_16"}.get(size)
    load = ("REG_D[reg] = v;" if size == 32 else
            "if (reg & 8)\n            REG_D[reg] = %s(v);\n        else\n"
            "            REG_D[reg] = (REG_D[reg] & ~%s) | v;" % (sext, low))
    store_extra = ("\n        if (m68ki_cpu.type_bit & M68KI_TYPES_020) m68ki_remaining_cycles -= 2;"
                   if size == 32 else "")
    return """if (!(m68ki_cpu.type_bit & M68KI_TYPES_010_UP)) {
        m68ki_exception_illegal();
        return;
    }
    if (!m68ki_cpu.flag_s) {
        m68ki_exception_privilege_violation();
        return;
    }
    uint32_t word2 = m68ki_read_imm_16();
    uint32_t reg = word2 >> 12;
    uint32_t ea = %(ea)s;
    // sfc and dfc name no separate address space here: the access goes to the ordinary data bus.
    if (word2 & 0x800) {
        m68ki_write_%(size)d_fc(ea, REG_D[reg]);%(store_extra)s
        return;
    }
    uint32_t v = m68ki_read_%(size)d_fc(ea);
    %(load)s
    if (m68ki_cpu.type_bit & M68KI_TYPES_020) m68ki_remaining_cycles -= 2;""" % {
        "ea": m.ea(size), "size": size, "store_extra": store_extra, "load": load.replace("\n", "\n    ")}


MOVE16 = """uint32_t word2 = m68ki_read_imm_16();
    uint32_t* ax = &AY;
    uint32_t* ay = &REG_A[(word2 >> 12) & 7];
    for (uint32_t k = 0; k < 16; k += 4) m68ki_write_32_fc(*ay + k, m68ki_read_32_fc(*ax + k));
    *ax += 16;
    *ay += 16;"""


def rows():
    for size in (16, 32):
        sz = 0x40 if size == 32 else 0
        for m in modes("ai pd di ix aw al"):
            mask, match = m.bits()
            yield Row("movem_%d_re_%s" % (size, m.suffix), 0xFFC0 | mask, 0x4880 | sz | match, cyc(*RE_CYC[m.suffix]),
                      movem_re(m, size))
        for m in modes("ai pi di ix aw al pcdi pcix"):
            mask, match = m.bits()
            yield Row("movem_%d_er_%s" % (size, m.suffix), 0xFFC0 | mask, 0x4C80 | sz | match, cyc(*ER_CYC[m.suffix]),
                      movem_er(m, size))
    for name, match, c in MOVEP_ROWS:
        yield Row("movep_" + name, 0xF1F8, match, cyc(*c), MOVEP[name])
    for size in (8, 16, 32):
        for m in modes("ai pi pi7 pd pd7 di ix aw al" if size == 8 else "ai pi pd di ix aw al"):
            mask, match = m.bits()
            c0, c2 = (MOVES_L if size == 32 else MOVES_BW)[m.suffix]
            yield Row("moves_%d_%s" % (size, m.suffix), 0xFFC0 | mask, 0x0E00 | (SIZE_FIELD[size] << 6) | match,
                      cyc(0, c0, c2), moves_body(m, size))
    yield Row("move16_32", 0xFFF8, 0xF620, cyc(0, 0, 0, 4), MOVE16)
