"""ASL, ASR, LSL, LSR, ROL, ROR, ROXL and ROXR: register forms with the count in the opcode or in
a data register (with the per-bit cycle charge), and the one-bit word forms in memory."""

from m68kea import LOW, NSHIFT, cyc, ea_time_020, modes
from m68krow import Row

FAMILY = "shift"
EXPECTED_ROWS = 104

# op: (kind, direction) as the opcode encodes them.
OPS = {"asr": (0, 0), "asl": (0, 1), "lsr": (1, 0), "lsl": (1, 1),
       "roxr": (2, 0), "roxl": (2, 1), "ror": (3, 0), "rol": (3, 1)}
SIZE_FIELD = {8: 0, 16: 1, 32: 2}

# Register-form cycles on the 68EC020 and later, by op and count source.
CYC_020 = {"asl": (8, 8), "asr": (6, 6), "lsl": (4, 6), "lsr": (4, 6),
           "rol": (8, 8), "ror": (8, 8), "roxl": (12, 12), "roxr": (12, 12)}
# Memory-form base on the 68EC020 and later.
MEM_020 = {"asl": 6, "asr": 5, "lsl": 5, "lsr": 5, "rol": 7, "ror": 7, "roxl": 5, "roxr": 5}
MEM_000 = {"ai": 12, "pi": 12, "pd": 14, "di": 16, "ix": 18, "aw": 16, "al": 20}

CARRY = "m68ki_cpu.flag_x = m68ki_cpu.flag_c = c << 8;"


def shift_code(op, w):
    """Statements computing `res` and the flags from src and n (1-63)."""
    m = LOW[w]
    top = "(src >> %d) & 1" % (w - 1)
    if op == "asl":
        return """uint32_t res, c;
    uint32_t v;
    if (n < %(w)d) {
        res = (src << n) & %(m)s;
        c = (src >> (%(w)d - n)) & 1;
        // V: the top n + 1 bits were not all equal.
        uint32_t top = m68ki_shift_%(w)d_table[n + 1];
        v = (src & top) != 0 && (src & top) != top;
    } else {
        res = 0;
        c = n == %(w)d ? src & 1 : 0;
        v = src != 0;
    }
    %(carry)s
    m68ki_cpu.flag_v = v << 7;""" % {"w": w, "m": m, "carry": CARRY}
    if op == "asr":
        return """uint32_t res, c;
    uint32_t neg = %(top)s;
    if (n < %(w)d) {
        res = (src >> n) | (neg ? (uint32_t)m68ki_shift_%(w)d_table[n] : 0);
        c = (src >> (n - 1)) & 1;
    } else {
        res = neg ? %(m)su : 0;
        c = neg;
    }
    %(carry)s
    m68ki_cpu.flag_v = 0;""" % {"w": w, "m": m, "top": top, "carry": CARRY}
    if op == "lsl":
        return """uint32_t res, c;
    if (n < %(w)d) {
        res = (src << n) & %(m)s;
        c = (src >> (%(w)d - n)) & 1;
    } else {
        res = 0;
        c = n == %(w)d ? src & 1 : 0;
    }
    %(carry)s
    m68ki_cpu.flag_v = 0;""" % {"w": w, "m": m, "carry": CARRY}
    if op == "lsr":
        return """uint32_t res, c;
    if (n < %(w)d) {
        res = src >> n;
        c = (src >> (n - 1)) & 1;
    } else {
        res = 0;
        c = n == %(w)d ? %(top)s : 0;
    }
    %(carry)s
    m68ki_cpu.flag_v = 0;""" % {"w": w, "top": top, "carry": CARRY}
    if op == "rol":
        return """uint32_t k = n %% %(w)d;
    uint32_t res = k ? ((src << k) | (src >> (%(w)d - k))) & %(m)s : src;
    m68ki_cpu.flag_c = (res & 1) << 8;
    m68ki_cpu.flag_v = 0;""" % {"w": w, "m": m}
    if op == "ror":
        return """uint32_t k = n %% %(w)d;
    uint32_t res = k ? ((src >> k) | (src << (%(w)d - k))) & %(m)s : src;
    m68ki_cpu.flag_c = ((res >> %(t)d) & 1) << 8;
    m68ki_cpu.flag_v = 0;""" % {"w": w, "m": m, "t": w - 1}
    # Rotates through X work on the (w + 1)-bit value X:src.
    wide = "((uint64_t)1 << %d) - 1" % (w + 1)
    if op == "roxl":
        rot = "(v << k) | (v >> (%d - k))" % (w + 1)
    else:
        rot = "(v >> k) | (v << (%d - k))" % (w + 1)
    return """uint32_t k = n %% %(w1)d;
    uint64_t v = (uint64_t)src | ((uint64_t)((m68ki_cpu.flag_x >> 8) & 1) << %(w)d);
    if (k) v = (%(rot)s) & (%(wide)s);
    uint32_t res = (uint32_t)v & %(m)s;
    m68ki_cpu.flag_x = m68ki_cpu.flag_c = (uint32_t)(v >> %(w)d) << 8;
    m68ki_cpu.flag_v = 0;""" % {"w": w, "w1": w + 1, "m": m, "rot": rot, "wide": wide}


def nz(w, r):
    n = "%s >> %d" % (r, NSHIFT[w]) if NSHIFT[w] else r
    return "m68ki_cpu.flag_n = %s;\n    m68ki_cpu.flag_z_clear = %s;" % (n, r)


def register_body(op, w, count_reg):
    out = []
    if count_reg:
        out.append("uint32_t n = DX & 63;")
    else:
        out.append("uint32_t n = (((REG_IR >> 9) - 1) & 7) + 1;")
    out.append("uint32_t* r_dst = &DY;")
    out.append("uint32_t src = *r_dst & %s;" % LOW[w])
    zero = None
    if count_reg:
        c0 = "m68ki_cpu.flag_x" if op.startswith("rox") else "0"
        zero = ("if (n == 0) {\n        %s\n        m68ki_cpu.flag_v = 0;\n        m68ki_cpu.flag_c = %s;\n"
                "        return;\n    }" % (nz(w, "src").replace("\n    ", "\n        "), c0))
        out.append(zero)
    if op in ("asl", "asr", "lsl", "lsr"):
        # Only the 68000 and 68010 take time per bit for the shifts.
        out.append("if (m68ki_cpu.type_bit & M68KI_TYPES_000_010) m68ki_remaining_cycles -= n << "
                   "m68ki_cpu.cycles_shift_bit;")
    else:
        out.append("m68ki_remaining_cycles -= n << m68ki_cpu.cycles_shift_bit;")
    out.append(shift_code(op, w))
    if w == 32:
        out.append("*r_dst = res;")
    else:
        out.append("*r_dst = (*r_dst & ~%su) | res;" % LOW[w])
    out.append(nz(w, "res"))
    return "\n    ".join(out)


MEM_CODE = {
    "asl": "uint32_t res = (src << 1) & 0xFFFF;\n    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src >> 7;\n"
           "    m68ki_cpu.flag_v = ((src ^ (src << 1)) >> 8) & 0x80;",
    "asr": "uint32_t res = (src >> 1) | (src & 0x8000);\n    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src << 8;\n"
           "    m68ki_cpu.flag_v = 0;",
    "lsl": "uint32_t res = (src << 1) & 0xFFFF;\n    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src >> 7;\n"
           "    m68ki_cpu.flag_v = 0;",
    "lsr": "uint32_t res = src >> 1;\n    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src << 8;\n"
           "    m68ki_cpu.flag_v = 0;",
    "rol": "uint32_t res = ((src << 1) | (src >> 15)) & 0xFFFF;\n    m68ki_cpu.flag_c = src >> 7;\n"
           "    m68ki_cpu.flag_v = 0;",
    "ror": "uint32_t res = ((src >> 1) | (src << 15)) & 0xFFFF;\n    m68ki_cpu.flag_c = src << 8;\n"
           "    m68ki_cpu.flag_v = 0;",
    "roxl": "uint32_t res = ((src << 1) | ((m68ki_cpu.flag_x >> 8) & 1)) & 0xFFFF;\n"
            "    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src >> 7;\n    m68ki_cpu.flag_v = 0;",
    "roxr": "uint32_t res = (src >> 1) | ((m68ki_cpu.flag_x & 0x100) << 7);\n"
            "    m68ki_cpu.flag_x = m68ki_cpu.flag_c = src << 8;\n    m68ki_cpu.flag_v = 0;",
}


def rows():
    for count_reg in (False, True):
        for op, (kind, direction) in OPS.items():
            for w in (8, 16, 32):
                match = 0xE000 | (direction << 8) | (SIZE_FIELD[w] << 6) | (kind << 3) | (0x20 if count_reg else 0)
                c0 = 8 if w == 32 else 6
                c = cyc(c0, c0, CYC_020[op][1 if count_reg else 0])
                yield Row("%s_%d_%s" % (op, w, "r" if count_reg else "s"), 0xF1F8, match, c,
                          register_body(op, w, count_reg))
    for op, (kind, direction) in OPS.items():
        for m in modes("ai pi pd di ix aw al"):
            mask, mbits = m.bits()
            body = "\n    ".join(["uint32_t ea = %s;" % m.ea(16), "uint32_t src = m68ki_read_16_fc(ea);",
                                  MEM_CODE[op], "m68ki_write_16_fc(ea, res);", nz(16, "res")])
            c = cyc(MEM_000[m.suffix], MEM_000[m.suffix], MEM_020[op] + ea_time_020(m, 16))
            yield Row("%s_16_%s" % (op, m.suffix), 0xFFC0 | mask, 0xE0C0 | (kind << 9) | (direction << 8) | mbits, c,
                      body)
