"""MOVE, MOVEA and MOVEQ."""

from m68kea import ALL, ALL_B, MODES, LOW, cyc, modes, read_src, write_dst
from m68kalu import flags_logic
from m68krow import Row

FAMILY = "move"
EXPECTED_ROWS = 130 + 96 + 96 + 12 + 12 + 1

SIZE_CODE = {8: 1, 16: 3, 32: 2}

# Operand costs of MOVE: 68000 source and destination (byte-word, long); 68EC020 and later.
SRC_000 = {"d": (0, 0), "a": (0, 0), "ai": (4, 8), "pi": (4, 8), "pi7": (4, 8), "pd": (6, 10), "pd7": (6, 10),
           "di": (8, 12), "ix": (10, 14), "aw": (8, 12), "al": (12, 16), "pcdi": (8, 12), "pcix": (10, 14),
           "i": (4, 8)}
DST_000 = {"d": (0, 0), "ai": (4, 8), "pi": (4, 8), "pi7": (4, 8), "pd": (4, 8), "pd7": (4, 8), "di": (8, 12),
           "ix": (10, 14), "aw": (8, 12), "al": (12, 16)}
SRC_020 = {"d": 0, "a": 0, "ai": 4, "pi": 4, "pi7": 4, "pd": 5, "pd7": 5, "di": 5, "ix": 7, "aw": 4, "al": 4,
           "pcdi": 5, "pcix": 7}
DST_020 = {"d": 0, "ai": 2, "pi": 2, "pi7": 2, "pd": 3, "pd7": 3, "di": 3, "ix": 5, "aw": 2, "al": 4}

DST_B = "d ai pi pi7 pd pd7 di ix aw al"
DST_WL = "d ai pi pd di ix aw al"


def src_020(m, size):
    if m.suffix == "i":
        return 4 if size == 32 else 2
    return SRC_020[m.suffix]


def move_cycles(dst, src, size):
    lw = 1 if size == 32 else 0
    c0 = 4 + SRC_000[src.suffix][lw] + DST_000[dst.suffix][lw]
    # The 68010 writes a long to -(An) two cycles slower.
    c1 = c0 + (2 if size == 32 and dst.suffix == "pd" else 0)
    c2 = 2 + src_020(src, size) + DST_020[dst.suffix]
    return cyc(c0, c1, c2)


def move_row(size, dst, src):
    smask, smatch = src.bits("y")
    dmask, dmatch = dst.bits("x")
    body = [read_src(src, size, "res", ea_var="src_ea")]
    if dst.is_mem:
        body.append("uint32_t ea = %s;" % dst.ea(size, "x"))
    body.append(write_dst(dst, size, "res", "x", pd_long_split=True))
    body.append(flags_logic(size))
    return Row("move_%d_%s_%s" % (size, dst.suffix, src.suffix), 0xF000 | dmask | smask,
               (SIZE_CODE[size] << 12) | dmatch | smatch, move_cycles(dst, src, size), "\n    ".join(body))


def rows():
    for dst in modes(DST_B):
        for src in modes(ALL_B):
            yield move_row(8, dst, src)
    for size in (16, 32):
        for dst in modes(DST_WL):
            for src in modes(ALL):
                yield move_row(size, dst, src)
    for size in (16, 32):
        for src in modes(ALL):
            smask, smatch = src.bits("y")
            lw = 1 if size == 32 else 0
            value = "MAKE_INT_16(src)" if size == 16 else "src"
            yield Row("movea_%d_%s" % (size, src.suffix), 0xF1C0 | smask, (SIZE_CODE[size] << 12) | 0x0040 | smatch,
                      cyc(4 + SRC_000[src.suffix][lw], 4 + SRC_000[src.suffix][lw], 2 + src_020(src, size)),
                      read_src(src, size) + "\n    AX = %s;" % value)
    yield Row("moveq_32", 0xF100, 0x7000, cyc(4, 4, 2),
              "uint32_t res = MAKE_INT_8(REG_IR);\n    DX = res;\n    " + flags_logic(32))
