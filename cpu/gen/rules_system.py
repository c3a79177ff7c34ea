"""MOVE to and from SR, CCR and USP, ANDI/ORI/EORI to SR and CCR, MOVEC, RESET and the coprocessor,
PMMU and FPU words of line 1111. MOVE to SR, STOP, RTE and NOP are core rows."""

from m68kea import cyc, modes, read_src
from m68krow import Row

FAMILY = "system"
EXPECTED_ROWS = 47

PRIV = "if (!m68ki_cpu.flag_s) {\n        m68ki_exception_privilege_violation();\n        return;\n    }\n    "
# MOVE from SR is open to user mode on the 68000 only.
PRIV_FRS = ("if (!m68ki_cpu.flag_s && m68ki_cpu.type_bit != M68K_TYPE_BIT_68000) {\n"
            "        m68ki_exception_privilege_violation();\n        return;\n    }\n    ")
ILLEGAL_UNLESS_010 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_010_UP)) {\n"
                      "        m68ki_exception_illegal();\n        return;\n    }\n    ")
LINE_F_UNLESS_020 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n"
                     "        m68ki_exception_1111();\n        return;\n    }")

# 68000 / 68010 / 68EC020 costs by mode.
TOC = {"d": (12, 12, 4), "ai": (16, 16, 8), "pi": (16, 16, 8), "pd": (18, 18, 9), "di": (20, 20, 9),
       "ix": (22, 22, 11), "aw": (20, 20, 8), "al": (24, 24, 8), "pcdi": (20, 20, 9), "pcix": (22, 22, 11),
       "i": (16, 16, 6)}
FRS = {"d": (6, 4, 8), "ai": (12, 12, 12), "pi": (12, 12, 12), "pd": (14, 14, 13), "di": (16, 16, 13),
       "ix": (18, 18, 15), "aw": (16, 16, 12), "al": (20, 20, 12)}
FRC = {"d": (0, 4, 4), "ai": (0, 12, 8), "pi": (0, 12, 8), "pd": (0, 14, 9), "di": (0, 16, 9),
       "ix": (0, 18, 11), "aw": (0, 16, 8), "al": (0, 20, 8)}


def store_word(m, value):
    if m.kind == "d":
        return "DY = (DY & 0xFFFF0000u) | %s;" % value
    return "uint32_t ea = %s;\n    m68ki_write_16_fc(ea, %s);" % (m.ea(16), value)


def rows():
    for m in modes("d ai pi pd di ix aw al"):
        mask, match = m.bits()
        yield Row("move_16_frs_" + m.suffix, 0xFFC0 | mask, 0x40C0 | match, cyc(*FRS[m.suffix]),
                  PRIV_FRS + store_word(m, "m68ki_get_sr()"))
        yield Row("move_16_frc_" + m.suffix, 0xFFC0 | mask, 0x42C0 | match, cyc(*FRC[m.suffix]),
                  ILLEGAL_UNLESS_010 + store_word(m, "m68ki_get_ccr()"))
    for m in modes("d ai pi pd di ix aw al pcdi pcix i"):
        mask, match = m.bits()
        yield Row("move_16_toc_" + m.suffix, 0xFFC0 | mask, 0x44C0 | match, cyc(*TOC[m.suffix]),
                  read_src(m, 16) + "\n    m68ki_set_ccr(src);")
    for op, sym, base in (("ori", "|", 0x0000), ("andi", "&", 0x0200), ("eori", "^", 0x0A00)):
        yield Row(op + "_16_toc", 0xFFFF, base | 0x3C, cyc(20, 16, 12),
                  "m68ki_set_ccr(m68ki_get_ccr() %s (m68ki_read_imm_16() & 0xFF));" % sym)
        yield Row(op + "_16_tos", 0xFFFF, base | 0x7C, cyc(20, 16, 12),
                  PRIV + "uint32_t src = m68ki_read_imm_16();\n    m68ki_set_sr(m68ki_get_sr() %s src);" % sym)
    yield Row("move_32_tou", 0xFFF8, 0x4E60, cyc(4, 6, 2), PRIV + "m68ki_cpu.stack_bank[0] = AY;")
    yield Row("move_32_fru", 0xFFF8, 0x4E68, cyc(4, 6, 2), PRIV + "AY = m68ki_cpu.stack_bank[0];")
    yield Row("movec_32_cr", 0xFFFF, 0x4E7A, cyc(0, 12, 6), None)
    yield Row("movec_32_rc", 0xFFFF, 0x4E7B, cyc(0, 10, 12), None)
    yield Row("reset", 0xFFFF, 0x4E70, cyc(0, 0, 0),
              PRIV + "// No device is reset: the instruction only takes its time.\n"
              "    m68ki_remaining_cycles -= m68ki_cpu.cycles_reset_instr;")
    # Coprocessor words: ignored by the 68EC020 and later, line 1111 on the others.
    cp = (0, 0, 4, 4, 0)
    yield Row("cpbcc_32", 0xF180, 0xF080, cp, LINE_F_UNLESS_020)
    yield Row("cpgen_32", 0xF1C0, 0xF000, cp, LINE_F_UNLESS_020)
    yield Row("cpscc_32", 0xF1C0, 0xF040, cp, LINE_F_UNLESS_020)
    yield Row("cpdbcc_32", 0xF1F8, 0xF048, cp, LINE_F_UNLESS_020)
    yield Row("cptrapcc_32", 0xF1F8, 0xF078, cp, LINE_F_UNLESS_020 + "\n    m68ki_cpu.pc += 4; // never traps")
    yield Row("pmmu_32", 0xFE00, 0xF000, (0, 0, 8, 8, 8),
              "if ((m68ki_cpu.type_bit & M68KI_TYPES_020_UP) && m68ki_cpu.has_pmmu)\n"
              "        m68881_mmu_ops();\n    else\n        m68ki_exception_1111();")
    yield Row("pflush_32", 0xFFFF, 0xF518, (0, 0, 0, 0, 4), None)
    for n, base in ((0, 0xF200), (1, 0xF300)):
        yield Row("040fpu%d_32" % n, 0xFF00, base, (0, 0, 0, 0, 0),
                  "if (m68ki_cpu.type_bit & M68KI_TYPES_030_UP)\n        m68040_fpu_op%d();\n"
                  "    else\n        m68ki_exception_1111();" % n)
