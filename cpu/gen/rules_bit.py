"""BTST, BCHG, BCLR and BSET with the bit number in a data register or in an extension word, on a
data register (32 bits) or a memory byte."""

from m68kea import _TIME_000, cyc, ea_time_020, modes
from m68krow import Row

FAMILY = "bit"
EXPECTED_ROWS = 85

OPS = {"btst": 0x00, "bchg": 0x40, "bclr": 0x80, "bset": 0xC0}
CHANGE = {"btst": None, "bchg": "src ^ mask", "bclr": "src & ~mask", "bset": "src | mask"}
MEM_MODES = "ai pi pi7 pd pd7 di ix aw al"

# Data-register cycles (68000/68010 column, by form) and memory base (68000, 68010, by form).
REG_CYC = {("btst", "r"): 6, ("btst", "s"): 10, ("bchg", "r"): 8, ("bchg", "s"): 12, ("bset", "r"): 8,
           ("bset", "s"): 12, ("bclr", "r"): 10, ("bclr", "s"): 14}
MEM_BASE = {("btst", "r"): (4, 4), ("btst", "s"): (8, 8), ("bchg", "r"): (8, 8), ("bchg", "s"): (12, 12),
            ("bset", "r"): (8, 8), ("bset", "s"): (12, 12), ("bclr", "r"): (8, 10), ("bclr", "s"): (12, 12)}


def rows():
    for form in ("r", "s"):
        for op, opbits in OPS.items():
            base = (0x0100 if form == "r" else 0x0800) | opbits
            ms = "d " + MEM_MODES + (" pcdi pcix" if op == "btst" else "") + (" i" if op == "btst" and form == "r"
                                                                                else "")
            for m in modes(ms):
                mask, match = m.bits()
                rmask = (0xF1C0 if form == "r" else 0xFFC0) | mask
                width = 31 if m.kind == "d" else 7
                if form == "r":
                    num = "uint32_t mask = 1u << (DX & %d);" % width
                else:
                    num = "uint32_t mask = 1u << (m68ki_read_imm_16() & %d);" % width
                out = [num]
                if m.kind == "d":
                    out += ["uint32_t* r_dst = &DY;", "uint32_t src = *r_dst;"]
                elif m.kind == "imm":
                    out.append("uint32_t src = m68ki_read_imm_8();")
                else:
                    out += ["uint32_t ea = %s;" % m.ea(8), "uint32_t src = m68ki_read_8_fc(ea);"]
                out.append("m68ki_cpu.flag_z_clear = src & mask;")
                if CHANGE[op]:
                    out.append("*r_dst = %s;" % CHANGE[op] if m.kind == "d" else
                               "m68ki_write_8_fc(ea, %s);" % CHANGE[op])
                if m.kind == "d":
                    c = cyc(REG_CYC[(op, form)], REG_CYC[(op, form)], 4)
                else:
                    t = _TIME_000[m.suffix][0]
                    b0, b1 = MEM_BASE[(op, form)]
                    c = cyc(b0 + t, b1 + t, 4 + ea_time_020(m, 8))
                yield Row("%s_%s_%s_%s" % (op, 32 if m.kind == "d" else 8, form, m.suffix), rmask, base | match, c,
                          "\n    ".join(out))
