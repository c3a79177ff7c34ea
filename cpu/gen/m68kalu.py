"""Pieces shared by the data-movement and arithmetic rule files: flag stores per operation and
size, and the read-modify-write handler shapes."""

from m68kea import LOW, NSHIFT, read_src, write_dst

XBIT = "((m68ki_cpu.flag_x >> 8) & 1)"


def nflag(size, r):
    return "%s >> %d" % (r, NSHIFT[size]) if NSHIFT[size] else r


def flags_logic(size, r="res"):
    return ("m68ki_cpu.flag_n = %s;\n    m68ki_cpu.flag_z_clear = %s;\n"
            "    m68ki_cpu.flag_v = 0;\n    m68ki_cpu.flag_c = 0;" % (nflag(size, r), r))


def flags_add(size, ext=False, x=True):
    """Flags of res = dst + src (+X); res masked in `res` for byte/word (C from the wide sum `sum`)."""
    out = ["m68ki_cpu.flag_n = %s;" % nflag(size, "res")]
    if size == 32:
        out.append("m68ki_cpu.flag_v = VFLAG_ADD_32(src, dst, res);")
        out.append("m68ki_cpu.flag_c = CFLAG_ADD_32(src, dst, res);")
    else:
        out.append("m68ki_cpu.flag_v = VFLAG_ADD_%d(src, dst, sum);" % size)
        out.append("m68ki_cpu.flag_c = %s;" % ("sum" if size == 8 else "sum >> 8"))
    if x:
        out.append("m68ki_cpu.flag_x = m68ki_cpu.flag_c;")
    out.append("m68ki_cpu.flag_z_clear %s res;" % ("|=" if ext else "="))
    return "\n    ".join(out)


def flags_sub(size, ext=False, x=True):
    """Flags of res = dst - src (-X); `dif` is the unmasked 32-bit difference."""
    out = ["m68ki_cpu.flag_n = %s;" % nflag(size, "res")]
    if size == 32:
        out.append("m68ki_cpu.flag_v = VFLAG_SUB_32(src, dst, res);")
        out.append("m68ki_cpu.flag_c = CFLAG_SUB_32(src, dst, res);")
    else:
        out.append("m68ki_cpu.flag_v = VFLAG_SUB_%d(src, dst, dif);" % size)
        out.append("m68ki_cpu.flag_c = %s;" % ("dif" if size == 8 else "dif >> 8"))
    if x:
        out.append("m68ki_cpu.flag_x = m68ki_cpu.flag_c;")
    out.append("m68ki_cpu.flag_z_clear %s res;" % ("|=" if ext else "="))
    return "\n    ".join(out)


def compute(op, size, ext=False):
    """Statements computing `res` (masked) from src and dst for op 'add' or 'sub'."""
    x = " + " + XBIT if ext else ""
    if op == "add":
        if size == 32:
            return "uint32_t res = dst + src%s;" % x
        return "uint32_t sum = dst + src%s;\n    uint32_t res = sum & %s;" % (x, LOW[size])
    x = " - " + XBIT if ext else ""
    if size == 32:
        return "uint32_t res = dst - src%s;" % x
    return "uint32_t dif = dst - src%s;\n    uint32_t res = dif & %s;" % (x, LOW[size])


def flags_of(op, size, ext=False, x=True):
    return flags_add(size, ext, x) if op == "add" else flags_sub(size, ext, x)


def rmw_ea(m, size, src_stmt, op_stmts, flags, field="y"):
    """Read-modify-write of the operand of mode m: src_stmt declares `src` (read before the
    destination's extension words), op_stmts compute `res` from `dst` and `src`."""
    if m.kind == "d":
        r = "DY" if field == "y" else "DX"
        return "\n    ".join([src_stmt, "uint32_t dst = %s & %s;" % (r, LOW[size]), op_stmts, flags,
                              write_dst(m, size, "res", field)])
    return "\n    ".join([src_stmt, "uint32_t ea = %s;" % m.ea(size, field),
                          "uint32_t dst = m68ki_read_%d_fc(ea);" % size, op_stmts, flags,
                          write_dst(m, size, "res", field)])


def src_into(m, size, var="src", field="y"):
    return read_src(m, size, var, field)


# ---- ADD / SUB families ------------------------------------------------------------------------

from m68kea import ALL, ALL_B, MODES, cyc, ea_time_000, ea_time_020, modes  # noqa: E402
from m68krow import Row  # noqa: E402

SIZE_FIELD = {8: 0, 16: 1, 32: 2}
MEM_B = "ai pi pi7 pd pd7 di ix aw al"
MEM_WL = "ai pi pd di ix aw al"
IMM_DST_B = "d " + MEM_B
IMM_DST_WL = "d " + MEM_WL


def ea_cost(m, size, col):
    """Operand time of the arithmetic and logic families: col 0 (68000), 1 (68010), 2 (68EC020)."""
    if col == 2:
        return ea_time_020(m, size)
    if m.suffix == "i" and col == 0:
        return 10 if size == 32 else 6
    return ea_time_000(m, size)


def er_cycles(m, size, base_bw=4, base_l=6):
    base = base_l if size == 32 else base_bw
    return cyc(base + ea_cost(m, size, 0), base + ea_cost(m, size, 1), 2 + ea_cost(m, size, 2))


def mem_dst_cycles(m, size, base_bw, base_l):
    base = base_l if size == 32 else base_bw
    return cyc(base + ea_cost(m, size, 0), base + ea_cost(m, size, 1), 4 + ea_cost(m, size, 2))


def bits(m):
    return m.bits("y")


def addsub_rows(op):
    """The 147 rows of ADD or SUB (op 'add' or 'sub')."""
    line = 0xD000 if op == "add" else 0x9000
    imm_line = 0x0600 if op == "add" else 0x0400
    q_line = 0x5000 if op == "add" else 0x5100
    a_op = "+" if op == "add" else "-"

    # op EA,Dx
    for size in (8, 16, 32):
        for m in modes(ALL_B if size == 8 else ALL):
            mask, match = bits(m)
            body = "\n    ".join([read_src(m, size), "uint32_t dst = DX & %s;" % LOW[size], compute(op, size),
                                  flags_of(op, size), write_dst(MODES["d"], size, "res", "x")])
            yield Row("%s_%d_er_%s" % (op, size, m.suffix), 0xF1C0 | mask, line | (SIZE_FIELD[size] << 6) | match,
                      er_cycles(m, size), body)
    # op Dx,EA
    for size in (8, 16, 32):
        for m in modes(MEM_B if size == 8 else MEM_WL):
            mask, match = bits(m)
            body = rmw_ea(m, size, "uint32_t src = DX & %s;" % LOW[size], compute(op, size), flags_of(op, size))
            yield Row("%s_%d_re_%s" % (op, size, m.suffix), 0xF1C0 | mask,
                      line | 0x100 | (SIZE_FIELD[size] << 6) | match, mem_dst_cycles(m, size, 8, 12), body)
    # op EA,Ax
    for size in (16, 32):
        for m in modes(ALL):
            mask, match = bits(m)
            value = "MAKE_INT_16(src)" if size == 16 else "src"
            body = read_src(m, size) + "\n    AX = AX %s %s;" % (a_op, value)
            c = er_cycles(m, size, 8, 6)
            yield Row("%sa_%d_%s" % (op, size, m.suffix), 0xF1C0 | mask,
                      line | (0xC0 if size == 16 else 0x1C0) | match, c, body)
    # op #imm,EA
    for size in (8, 16, 32):
        for m in modes(IMM_DST_B if size == 8 else IMM_DST_WL):
            mask, match = bits(m)
            src = "uint32_t src = m68ki_read_imm_%d();" % size
            body = rmw_ea(m, size, src, compute(op, size), flags_of(op, size))
            if m.kind == "d":
                c = cyc(8 if size != 32 else 16, 8 if size != 32 else 14, 2)
            else:
                c = mem_dst_cycles(m, size, 12, 20)
            yield Row("%si_%d_%s" % (op, size, m.suffix), 0xFFC0 | mask, imm_line | (SIZE_FIELD[size] << 6) | match,
                      c, body)
    # op #q,EA
    quick = "uint32_t src = (((REG_IR >> 9) - 1) & 7) + 1;"
    for size in (8, 16, 32):
        for m in modes(IMM_DST_B if size == 8 else "d a " + MEM_WL):
            mask, match = bits(m)
            if m.kind == "a":
                body = quick + "\n    AY = AY %s src;" % a_op
                w0 = 8 if op == "sub" else 4  # SUBQ.W #q,An is slower on the 68000
                c = cyc(w0 if size == 16 else 8, 4 if size == 16 else 8, 2)
            else:
                body = rmw_ea(m, size, quick, compute(op, size), flags_of(op, size))
                c = cyc(4 if size != 32 else 8, 4 if size != 32 else 8, 2) if m.kind == "d" else \
                    mem_dst_cycles(m, size, 8, 12)
            yield Row("%sq_%d_%s" % (op, size, m.suffix), 0xF1C0 | mask, q_line | (SIZE_FIELD[size] << 6) | match,
                      c, body)
    # opX Dy,Dx and -(Ay),-(Ax)
    for size in (8, 16, 32):
        body = "\n    ".join(["uint32_t src = DY & %s;" % LOW[size], "uint32_t dst = DX & %s;" % LOW[size],
                              compute(op, size, ext=True), flags_of(op, size, ext=True),
                              write_dst(MODES["d"], size, "res", "x")])
        yield Row("%sx_%d_rr" % (op, size), 0xF1F8, line | 0x100 | (SIZE_FIELD[size] << 6),
                  cyc(4 if size != 32 else 8, 4 if size != 32 else 6, 2), body)
    mm_forms = [("mm", 0xF1F8, 0, "&AY", "&AX")]
    for size in (8, 16, 32):
        forms = mm_forms if size != 8 else mm_forms + [
            ("mm_ax7", 0xFFF8, 0x0E00, "&AY", "&REG_A[7]"),
            ("mm_ay7", 0xF1FF, 0x0007, "&REG_A[7]", "&AX"),
            ("mm_axy7", 0xFFFF, 0x0E07, "&REG_A[7]", "&REG_A[7]")]
        for name, mask, fixed, ay, ax in forms:
            n = {8: 1, 16: 2, 32: 4}[size]
            sy = 2 if (size == 8 and ay == "&REG_A[7]") else n
            sx = 2 if (size == 8 and ax == "&REG_A[7]") else n
            body = "\n    ".join([
                "uint32_t src = m68ki_read_%d_fc(m68ki_ea_pd(%s, %d));" % (size, ay, sy),
                "uint32_t ea = m68ki_ea_pd(%s, %d);" % (ax, sx),
                "uint32_t dst = m68ki_read_%d_fc(ea);" % size,
                compute(op, size, ext=True), flags_of(op, size, ext=True),
                "m68ki_write_%d_fc(ea, res);" % size])
            yield Row("%sx_%d_%s" % (op, size, name), mask, line | 0x108 | (SIZE_FIELD[size] << 6) | fixed,
                      cyc(18 if size != 32 else 30, 18 if size != 32 else 30, 12), body)
