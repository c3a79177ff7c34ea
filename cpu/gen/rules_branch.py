"""Bcc and BSR (8-, 16- and 32-bit displacements), DBcc and Scc. BRA is a core row."""

from m68kea import cyc, ea_time_000, ea_time_020, modes
from m68krow import Row

FAMILY = "branch"
EXPECTED_ROWS = 221

CONDS = ["t", "f", "hi", "ls", "cc", "cs", "ne", "eq", "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"]


def cond(c):
    return "COND_%s()" % CONDS[c].upper()


def bcc_rows(c):
    name, test = CONDS[c], cond(c)
    yield Row("b%s_8" % name, 0xFF00, 0x6000 | (c << 8), cyc(10, 10, 6),
              "if (%s) {\n        m68ki_cpu.pc += MAKE_INT_8(REG_IR);\n        return;\n    }\n"
              "    m68ki_remaining_cycles -= m68ki_cpu.cycles_bcc_b_untaken;" % test)
    yield Row("b%s_16" % name, 0xFFFF, 0x6000 | (c << 8), cyc(10, 10, 6),
              "if (%s) {\n        uint32_t base = m68ki_cpu.pc;\n"
              "        m68ki_cpu.pc = base + MAKE_INT_16(m68ki_read_imm_16());\n        return;\n    }\n"
              "    // Not taken: the displacement word is skipped unread.\n"
              "    m68ki_cpu.pc += 2;\n    m68ki_remaining_cycles -= m68ki_cpu.cycles_bcc_w_untaken;" % test)
    yield Row("b%s_32" % name, 0xFFFF, 0x60FF | (c << 8), cyc(10, 10, 6),
              "if (m68ki_cpu.type_bit & M68KI_TYPES_020_UP) {\n"
              "        if (%s) {\n            uint32_t base = m68ki_cpu.pc;\n"
              "            m68ki_cpu.pc = base + m68ki_read_imm_32();\n        } else {\n"
              "            m68ki_cpu.pc += 4;\n        }\n        return;\n    }\n"
              "    // Without long branches the displacement byte 0xFF is -1.\n"
              "    if (%s)\n        m68ki_cpu.pc += 0xFFFFFFFFu;\n    else\n"
              "        m68ki_remaining_cycles -= m68ki_cpu.cycles_bcc_b_untaken;" % (test, test))


def bsr_rows():
    yield Row("bsr_8", 0xFF00, 0x6100, cyc(18, 18, 7),
              "m68ki_push_32(m68ki_cpu.pc);\n    m68ki_cpu.pc += MAKE_INT_8(REG_IR);")
    yield Row("bsr_16", 0xFFFF, 0x6100, cyc(18, 18, 7),
              "uint32_t base = m68ki_cpu.pc;\n    uint32_t disp = MAKE_INT_16(m68ki_read_imm_16());\n"
              "    m68ki_push_32(m68ki_cpu.pc);\n    m68ki_cpu.pc = base + disp;")
    yield Row("bsr_32", 0xFFFF, 0x61FF, cyc(18, 18, 7),
              "if (m68ki_cpu.type_bit & M68KI_TYPES_020_UP) {\n        uint32_t base = m68ki_cpu.pc;\n"
              "        uint32_t disp = m68ki_read_imm_32();\n        m68ki_push_32(m68ki_cpu.pc);\n"
              "        m68ki_cpu.pc = base + disp;\n        return;\n    }\n"
              "    m68ki_push_32(m68ki_cpu.pc);\n    m68ki_cpu.pc += 0xFFFFFFFFu;")


DBCC_BODY = """if (%s) {
        m68ki_cpu.pc += 2;
        return;
    }
    uint32_t* r = &DY;
    uint32_t count = (*r - 1) & 0xFFFF;
    *r = (*r & 0xFFFF0000u) | count;
    if (count != 0xFFFF) {
        uint32_t base = m68ki_cpu.pc;
        m68ki_cpu.pc = base + MAKE_INT_16(m68ki_read_imm_16());
        m68ki_remaining_cycles -= m68ki_cpu.cycles_dbcc_false;
        return;
    }
    m68ki_cpu.pc += 2;
    m68ki_remaining_cycles -= m68ki_cpu.cycles_dbcc_false_expired;"""


def scc_rows(c):
    name, test = CONDS[c], cond(c)
    for m in modes("d ai pi pi7 pd pd7 di ix aw al"):
        mask, match = m.bits()
        if m.kind == "d":
            if c >= 2:
                body = ("if (%s) {\n        DY |= 0xFF;\n        m68ki_remaining_cycles -= m68ki_cpu.cycles_scc_true;\n"
                        "    } else {\n        DY &= 0xFFFFFF00u;\n    }" % test)
            else:
                body = "DY = (DY & 0xFFFFFF00u) | %s;" % ("0xFF" if c == 0 else "0")
            cycles = cyc(6 if c == 0 else 4, 4, 4)
        else:
            body = "uint32_t ea = %s;\n    m68ki_write_8_fc(ea, %s ? 0xFF : 0);" % (m.ea(8), test)
            cycles = cyc(8 + ea_time_000(m, 8), 8 + ea_time_000(m, 8), 6 + ea_time_020(m, 8))
        yield Row("s%s_8_%s" % (name, m.suffix), 0xFFC0 | mask, 0x50C0 | (c << 8) | match, cycles, body)


def rows():
    yield from bsr_rows()
    for c in range(2, 16):
        yield from bcc_rows(c)
    for c in range(16):
        yield Row("db%s_16" % CONDS[c], 0xFFF8, 0x50C8 | (c << 8), cyc(12, 12, 6), DBCC_BODY % cond(c))
    for c in range(16):
        yield from scc_rows(c)
