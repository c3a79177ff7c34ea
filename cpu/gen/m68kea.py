"""Effective-address modes, operand code snippets and operand times shared by the rule files."""

SIZES = (8, 16, 32)
BYTES = {8: 1, 16: 2, 32: 4}
# Mask of the low bits of a value of each size, and the N-flag shift.
LOW = {8: "0xFF", 16: "0xFFFF", 32: "0xFFFFFFFF"}
NSHIFT = {8: 0, 16: 8, 32: 24}


def cyc(c0, c1, c2, c4=None):
    """Five cycle columns from the 68000, 68010 and 68EC020 figures (030 = 020; 040 = 020 unless given)."""
    return (c0, c1, c2, c2, c2 if c4 is None else c4)


class Mode:
    """One addressing mode: handler suffix, mode field, fixed register (or None) and kind."""

    def __init__(self, suffix, mode, reg, kind):
        self.suffix = suffix
        self.mode = mode
        self.reg = reg
        self.kind = kind  # 'd', 'a', 'mem', 'imm'

    @property
    def is_mem(self):
        return self.kind == "mem"

    def bits(self, field="y"):
        """(mask, match) contribution of the mode in the low EA field (y) or MOVE's destination (x)."""
        mask = 0x38 | (0x7 if self.reg is not None else 0)
        match = (self.mode << 3) | (self.reg or 0)
        if field == "y":
            return mask, match
        # destination field: register bits 9-11, mode bits 6-8
        return ((mask & 0x38) << 3) | ((mask & 7) << 9), ((match >> 3) << 6) | ((match & 7) << 9)

    def ea(self, size, field="y"):
        """C++ expression computing the effective address (with the mode's side effects)."""
        an = "&AY" if field == "y" else "&AX"
        n = BYTES[size]
        s = self.suffix
        if s == "ai":
            return "m68ki_ea_ai(%s)" % an
        if s == "pi":
            return "m68ki_ea_pi(%s, %d)" % (an, n)
        if s == "pi7":
            return "m68ki_ea_pi(&REG_A[7], 2)"
        if s == "pd":
            return "m68ki_ea_pd(%s, %d)" % (an, n)
        if s == "pd7":
            return "m68ki_ea_pd(&REG_A[7], 2)"
        if s == "di":
            return "m68ki_ea_di(%s)" % an
        if s == "ix":
            return "m68ki_ea_ix(%s)" % an
        if s == "aw":
            return "m68ki_ea_aw()"
        if s == "al":
            return "m68ki_ea_al()"
        if s == "pcdi":
            return "m68ki_ea_pcdi()"
        if s == "pcix":
            return "m68ki_ea_pcix()"
        raise ValueError("mode %s has no effective address" % s)


MODES = {
    m.suffix: m
    for m in (
        Mode("d", 0, None, "d"),
        Mode("a", 1, None, "a"),
        Mode("ai", 2, None, "mem"),
        Mode("pi", 3, None, "mem"),
        Mode("pi7", 3, 7, "mem"),
        Mode("pd", 4, None, "mem"),
        Mode("pd7", 4, 7, "mem"),
        Mode("di", 5, None, "mem"),
        Mode("ix", 6, None, "mem"),
        Mode("aw", 7, 0, "mem"),
        Mode("al", 7, 1, "mem"),
        Mode("pcdi", 7, 2, "mem"),
        Mode("pcix", 7, 3, "mem"),
        Mode("i", 7, 4, "imm"),
    )
}


def modes(names):
    return [MODES[n] for n in names.split()]


# Common mode sets.
ALL = "d a ai pi pd di ix aw al pcdi pcix i"  # every source mode (word and long)
ALL_B = "d ai pi pi7 pd pd7 di ix aw al pcdi pcix i"  # byte source: no An, A7 steps by 2
DATA = "d ai pi pd di ix aw al pcdi pcix i"  # data modes (no An)
MEM_ALT = "ai pi pd di ix aw al"  # memory alterable
MEM_ALT_B = "ai pi pi7 pd pd7 di ix aw al"
DATA_ALT = "d ai pi pd di ix aw al"
DATA_ALT_B = "d ai pi pi7 pd pd7 di ix aw al"
CONTROL = "ai di ix aw al pcdi pcix"


def reg_name(m, field="y"):
    """The register an An/Dn mode names."""
    if m.kind == "d":
        return "DY" if field == "y" else "DX"
    return "AY" if field == "y" else "AX"


def read_src(m, size, var="src", field="y", ea_var="ea"):
    """Statements declaring `var` = the operand of mode m (zero-extended to 32 bits)."""
    if m.kind == "d":
        return "uint32_t %s = %s & %s;" % (var, reg_name(m, field), LOW[size])
    if m.kind == "a":
        return "uint32_t %s = %s & %s;" % (var, reg_name(m, field), LOW[size])
    if m.kind == "imm":
        return "uint32_t %s = m68ki_read_imm_%d();" % (var, size)
    return "uint32_t %s = %s;\n    uint32_t %s = m68ki_read_%d_fc(%s);" % (ea_var, m.ea(size, field), var, size, ea_var)


def write_dst(m, size, value, field="y", ea_var="ea", pd_long_split=False):
    """Statements writing `value` (already masked to the size) to mode m; the EA must be in ea_var
    for memory modes."""
    if m.kind == "d":
        r = reg_name(m, field)
        if size == 32:
            return "%s = %s;" % (r, value)
        return "%s = (%s & ~%su) | %s;" % (r, r, LOW[size], value)
    if m.kind == "a":
        return "%s = %s;" % (reg_name(m, field), value)
    if size == 32 and pd_long_split and m.suffix == "pd":
        return "m68ki_write_32_pd_fc(%s, %s);" % (ea_var, value)
    return "m68ki_write_%d_fc(%s, %s);" % (size, ea_var, value)


def set_nz(size, res):
    """Statements storing N and Z from a result masked to the size."""
    n = "%s >> %d" % (res, NSHIFT[size]) if NSHIFT[size] else res
    return "m68ki_cpu.flag_n = %s;\n    m68ki_cpu.flag_z_clear = %s;" % (n, res)


# Operand time of a mode (the common table): 68000/68010 byte-word, long; 68EC020 and later.
_TIME_000 = {
    "d": (0, 0), "a": (0, 0), "ai": (4, 8), "pi": (4, 8), "pi7": (4, 8), "pd": (6, 10), "pd7": (6, 10),
    "di": (8, 12), "ix": (10, 14), "aw": (8, 12), "al": (12, 16), "pcdi": (8, 12), "pcix": (10, 14), "i": (4, 8),
}
_TIME_020 = {
    "d": 0, "a": 0, "ai": 4, "pi": 4, "pi7": 4, "pd": 5, "pd7": 5, "di": 5, "ix": 7, "aw": 4, "al": 4,
    "pcdi": 5, "pcix": 7,
}


def ea_time_000(m, size):
    return _TIME_000[m.suffix][1 if size == 32 else 0]


def ea_time_020(m, size):
    if m.suffix == "i":
        return 4 if size == 32 else 2
    return _TIME_020[m.suffix]
