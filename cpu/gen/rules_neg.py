"""NEG, NEGX and NOT."""

from m68kea import LOW, NSHIFT, cyc, ea_time_000, ea_time_020, modes
from m68kalu import MEM_B, MEM_WL, SIZE_FIELD, XBIT, flags_logic, nflag, rmw_ea
from m68krow import Row

FAMILY = "neg"
EXPECTED_ROWS = 78


def neg_flags(size, ext):
    out = ["m68ki_cpu.flag_n = %s;" % nflag(size, "res")]
    if size == 32:
        out.append("m68ki_cpu.flag_v = (dst & res) >> 24;")
        out.append("m68ki_cpu.flag_c = (dst | res) >> 23;")
    else:
        out.append("m68ki_cpu.flag_v = %s;" % ("dst & dif" if size == 8 else "(dst & dif) >> 8"))
        out.append("m68ki_cpu.flag_c = %s;" % ("dif" if size == 8 else "dif >> 8"))
    out.append("m68ki_cpu.flag_x = m68ki_cpu.flag_c;")
    out.append("m68ki_cpu.flag_z_clear %s res;" % ("|=" if ext else "="))
    return "\n    ".join(out)


def neg_compute(size, ext):
    x = " - " + XBIT if ext else ""
    if size == 32:
        return "uint32_t res = 0 - dst%s;" % x
    return "uint32_t dif = 0 - dst%s;\n    uint32_t res = dif & %s;" % (x, LOW[size])


def rows():
    for op, line in (("negx", 0x4000), ("neg", 0x4400), ("not", 0x4600)):
        for size in (8, 16, 32):
            for m in modes("d " + (MEM_B if size == 8 else MEM_WL)):
                mask, match = m.bits()
                if op == "not":
                    stmts, flags = "uint32_t res = ~dst & %s;" % LOW[size], flags_logic(size)
                else:
                    stmts, flags = neg_compute(size, op == "negx"), neg_flags(size, op == "negx")
                body = rmw_ea(m, size, "", stmts, flags).lstrip()
                if m.kind == "d":
                    c = cyc(6 if size == 32 else 4, 6 if size == 32 else 4, 2)
                else:
                    t = (12 if size == 32 else 8) + ea_time_000(m, size)
                    c = cyc(t, t, 4 + ea_time_020(m, size))
                yield Row("%s_%d_%s" % (op, size, m.suffix), 0xFFC0 | mask, line | (SIZE_FIELD[size] << 6) | match, c,
                          body)
