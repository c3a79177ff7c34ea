"""LEA, PEA, LINK, UNLK, EXG, SWAP, EXT, EXTB and CLR."""

from m68kea import CONTROL, LOW, MODES, cyc, ea_time_000, ea_time_020, modes, write_dst
from m68kalu import MEM_B, MEM_WL, SIZE_FIELD, flags_logic
from m68krow import Row

FAMILY = "addr"
EXPECTED_ROWS = 53

ILLEGAL_UNLESS_020 = ("if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {\n"
                      "        m68ki_exception_illegal();\n        return;\n    }\n    ")

# LEA on the 68000 and 68010.
LEA_000 = {"ai": 4, "di": 8, "ix": 12, "aw": 8, "al": 12, "pcdi": 8, "pcix": 12}


def rows():
    for m in modes(CONTROL):
        mask, match = m.bits()
        yield Row("lea_32_" + m.suffix, 0xF1C0 | mask, 0x41C0 | match,
                  cyc(LEA_000[m.suffix], LEA_000[m.suffix], 2 + ea_time_020(m, 32)), "AX = %s;" % m.ea(32))
    for m in modes(CONTROL):
        mask, match = m.bits()
        c0 = LEA_000[m.suffix] + 8
        yield Row("pea_32_" + m.suffix, 0xFFC0 | mask, 0x4840 | match, cyc(c0, c0, 5 + ea_time_020(m, 32)),
                  "uint32_t ea = %s;\n    m68ki_push_32(ea);" % m.ea(32))
    yield Row("link_16", 0xFFF8, 0x4E50, cyc(16, 16, 5),
              "m68ki_push_32(AY);\n    AY = REG_SP;\n    REG_SP += MAKE_INT_16(m68ki_read_imm_16());")
    yield Row("link_16_a7", 0xFFFF, 0x4E57, cyc(16, 16, 5),
              "REG_SP -= 4;\n    m68ki_write_32_fc(REG_SP, REG_SP);\n    REG_SP += MAKE_INT_16(m68ki_read_imm_16());")
    yield Row("link_32", 0xFFF8, 0x4808, cyc(0, 0, 6),
              ILLEGAL_UNLESS_020 + "m68ki_push_32(AY);\n    AY = REG_SP;\n    REG_SP += m68ki_read_imm_32();")
    yield Row("link_32_a7", 0xFFFF, 0x480F, cyc(0, 0, 6),
              ILLEGAL_UNLESS_020 +
              "REG_SP -= 4;\n    m68ki_write_32_fc(REG_SP, REG_SP);\n    REG_SP += m68ki_read_imm_32();")
    yield Row("unlk_32", 0xFFF8, 0x4E58, cyc(12, 12, 6),
              "uint32_t old = AY;\n    REG_SP = old + 4;\n    AY = m68ki_read_32_fc(old);")
    yield Row("unlk_32_a7", 0xFFFF, 0x4E5F, cyc(12, 12, 6), "REG_SP = m68ki_read_32_fc(REG_SP);")
    for name, match, x, y in (("dd", 0xC140, "DX", "DY"), ("aa", 0xC148, "AX", "AY"), ("da", 0xC188, "DX", "AY")):
        yield Row("exg_32_" + name, 0xF1F8, match, cyc(6, 6, 2),
                  "uint32_t t = %s;\n    %s = %s;\n    %s = t;" % (x, x, y, y))
    yield Row("swap_32", 0xFFF8, 0x4840, cyc(4, 4, 4),
              "uint32_t res = (DY << 16) | (DY >> 16);\n    DY = res;\n    " + flags_logic(32))
    yield Row("ext_16", 0xFFF8, 0x4880, cyc(4, 4, 4),
              "uint32_t res = MAKE_INT_8(DY) & 0xFFFF;\n    DY = (DY & ~0xFFFFu) | res;\n    " + flags_logic(16))
    yield Row("ext_32", 0xFFF8, 0x48C0, cyc(4, 4, 4),
              "uint32_t res = MAKE_INT_16(DY);\n    DY = res;\n    " + flags_logic(32))
    yield Row("extb_32", 0xFFF8, 0x49C0, cyc(0, 0, 4),
              ILLEGAL_UNLESS_020 + "uint32_t res = MAKE_INT_8(DY);\n    DY = res;\n    " + flags_logic(32))
    clear_flags = ("m68ki_cpu.flag_n = 0;\n    m68ki_cpu.flag_z_clear = 0;\n"
                   "    m68ki_cpu.flag_v = 0;\n    m68ki_cpu.flag_c = 0;")
    for size in (8, 16, 32):
        for m in modes("d " + (MEM_B if size == 8 else MEM_WL)):
            mask, match = m.bits()
            if m.kind == "d":
                c = cyc(6 if size == 32 else 4, 6 if size == 32 else 4, 2)
                body = write_dst(m, size, "0") + "\n    " + clear_flags
            else:
                t0 = ea_time_000(m, size)
                c1 = 4 + t0
                if m.suffix == "al" and size != 32:
                    c1 = 14
                if m.suffix == "ix" and size == 32:
                    c1 = 20
                c = cyc((12 if size == 32 else 8) + t0, c1, 4 + ea_time_020(m, size))
                body = "m68ki_write_%d_fc(%s, 0);\n    %s" % (size, m.ea(size), clear_flags)
            yield Row("clr_%d_%s" % (size, m.suffix), 0xFFC0 | mask, 0x4200 | (SIZE_FIELD[size] << 6) | match, c,
                      body)
