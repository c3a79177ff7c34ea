"""ABCD, SBCD and NBCD on packed-decimal bytes, and PACK and UNPK (68EC020 and later)."""

from m68kea import _TIME_000, cyc, ea_time_020, modes
from m68krow import Row

FAMILY = "bcd"
EXPECTED_ROWS = 30

XBIT = "((m68ki_cpu.flag_x >> 8) & 1)"

ABCD = """uint32_t lo = (src & 0x0F) + (dst & 0x0F) + %s;
    uint32_t r = lo > 9 ? lo + 6 : lo;
    r += (src & 0xF0) + (dst & 0xF0);
    uint32_t carry = r >= 0x9A;
    if (carry) r -= 0xA0;
    m68ki_cpu.flag_x = m68ki_cpu.flag_c = carry << 8;
    m68ki_cpu.flag_v = ~lo & r;
    uint32_t res = r & 0xFF;
    m68ki_cpu.flag_n = res;
    m68ki_cpu.flag_z_clear |= res;""" % XBIT

SBCD = """uint32_t lo = (dst & 0x0F) - (src & 0x0F) - %s;
    uint32_t r = lo > 9 ? lo - 6 : lo;
    r += (dst & 0xF0) - (src & 0xF0);
    uint32_t borrow = r >= 0x9A;
    if (borrow) r += 0xA0;
    m68ki_cpu.flag_x = m68ki_cpu.flag_c = borrow << 8;
    uint32_t res = r & 0xFF;
    m68ki_cpu.flag_v = ~lo & res;
    m68ki_cpu.flag_n = res;
    m68ki_cpu.flag_z_clear |= res;""" % XBIT

# NBCD: 0 - v - X in decimal; a zero result leaves the operand unwritten.
NBCD_HEAD = """uint32_t t = (0x9A - src - %s) & 0xFF;
    if (t == 0x9A) {
        m68ki_cpu.flag_v = 0;
        m68ki_cpu.flag_x = m68ki_cpu.flag_c = 0;
        m68ki_cpu.flag_n = t;
        return;
    }
    uint32_t res = t;
    m68ki_cpu.flag_v = 0;
    if ((t & 0x0F) == 0x0A) {
        res = ((t & 0xF0) + 0x10) & 0xFF;
        m68ki_cpu.flag_v = ~t & res;
    }
    m68ki_cpu.flag_z_clear |= res;
    m68ki_cpu.flag_x = m68ki_cpu.flag_c = 0x100;
    m68ki_cpu.flag_n = res;""" % XBIT

ILLEGAL_020 = "if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n        m68ki_exception_illegal();\n        return;\n    }"

# -(Ay),-(Ax) forms: name, mask, fixed bits, source and destination registers.
MM_FORMS = [("mm", 0xF1F8, 0x0000, "&AY", "&AX"), ("mm_ax7", 0xFFF8, 0x0E00, "&AY", "&REG_A[7]"),
            ("mm_ay7", 0xF1FF, 0x0007, "&REG_A[7]", "&AX"), ("mm_axy7", 0xFFFF, 0x0E07, "&REG_A[7]", "&REG_A[7]")]


def step(reg):
    return 2 if reg == "&REG_A[7]" else 1


def rows():
    for op, line, code in (("abcd", 0xC100, ABCD), ("sbcd", 0x8100, SBCD)):
        yield Row("%s_8_rr" % op, 0xF1F8, line, cyc(6, 6, 4),
                  "uint32_t* r_dst = &DX;\n    uint32_t src = DY & 0xFF;\n    uint32_t dst = *r_dst & 0xFF;\n    "
                  + code + "\n    *r_dst = (*r_dst & ~0xFFu) | res;")
        for name, mask, fixed, ay, ax in MM_FORMS:
            yield Row("%s_8_%s" % (op, name), mask, line | 0x08 | fixed, cyc(18, 18, 16),
                      "uint32_t src = m68ki_read_8_fc(m68ki_ea_pd(%s, %d));\n    uint32_t ea = m68ki_ea_pd(%s, %d);\n"
                      "    uint32_t dst = m68ki_read_8_fc(ea);\n    %s\n    m68ki_write_8_fc(ea, res);"
                      % (ay, step(ay), ax, step(ax), code))
    for m in modes("d ai pi pi7 pd pd7 di ix aw al"):
        mask, match = m.bits()
        if m.kind == "d":
            body = "uint32_t* r_dst = &DY;\n    uint32_t src = *r_dst & 0xFF;\n    %s\n    *r_dst = (*r_dst & ~0xFFu) | res;" \
                % NBCD_HEAD
            c = cyc(6, 6, 6)
        else:
            body = "uint32_t ea = %s;\n    uint32_t src = m68ki_read_8_fc(ea);\n    %s\n    m68ki_write_8_fc(ea, res);" \
                % (m.ea(8), NBCD_HEAD)
            t = _TIME_000[m.suffix][0]
            c = cyc(8 + t, 8 + t, 6 + ea_time_020(m, 8))
        yield Row("nbcd_8_" + m.suffix, 0xFFC0 | mask, 0x4800 | match, c, body)
    # PACK: the unpacked word's digits in bits 11-8 and 3-0 become one byte.
    pack = "(((s >> 4) & 0xF0) | (s & 0x0F))"
    yield Row("pack_16_rr", 0xF1F8, 0x8140, cyc(0, 0, 6),
              ILLEGAL_020 + "\n    uint32_t s = DY + m68ki_read_imm_16();\n    uint32_t* r_dst = &DX;\n"
              "    *r_dst = (*r_dst & ~0xFFu) | %s;" % pack)
    yield Row("unpk_16_rr", 0xF1F8, 0x8180, cyc(0, 0, 8),
              ILLEGAL_020 + "\n    uint32_t v = DY;\n    uint32_t u = ((v << 4) & 0x0F00) | (v & 0x0F);\n"
              "    uint32_t* r_dst = &DX;\n    *r_dst = (*r_dst & ~0xFFFFu) | ((u + m68ki_read_imm_16()) & 0xFFFF);")
    for name, mask, fixed, ay, ax in MM_FORMS:
        # The two unpacked bytes are a big-endian word, as the chip reads them: the byte read
        # first (at the higher address) is the low byte.
        yield Row("pack_16_" + name, mask, 0x8148 | fixed, cyc(0, 0, 13),
                  ILLEGAL_020 + "\n    uint32_t w = m68ki_read_8_fc(m68ki_ea_pd(%s, %d));\n"
                  "    w |= m68ki_read_8_fc(m68ki_ea_pd(%s, %d)) << 8;\n    uint32_t s = w + m68ki_read_imm_16();\n"
                  "    m68ki_write_8_fc(m68ki_ea_pd(%s, %d), %s);" % (ay, step(ay), ay, step(ay), ax, step(ax), pack))
        # UNPK writes the same big-endian word: the low byte first, at the higher address.
        yield Row("unpk_16_" + name, mask, 0x8188 | fixed, cyc(0, 0, 13),
                  ILLEGAL_020 + "\n    uint32_t b = m68ki_read_8_fc(m68ki_ea_pd(%s, %d));\n"
                  "    uint32_t s = (((b << 4) & 0x0F00) | (b & 0x0F)) + m68ki_read_imm_16();\n"
                  "    m68ki_write_8_fc(m68ki_ea_pd(%s, %d), s);\n"
                  "    m68ki_write_8_fc(m68ki_ea_pd(%s, %d), s >> 8);" % (ay, step(ay), ax, step(ax), ax, step(ax)))
