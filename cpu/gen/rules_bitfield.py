"""BFTST, BFEXTU, BFCHG, BFEXTS, BFCLR, BFFFO, BFSET and BFINS on a data register (wrapping) or on
memory (signed bit offset from a byte address), 68EC020 and later."""

from m68kea import cyc, ea_time_020, modes
from m68krow import Row

FAMILY = "bitfield"
EXPECTED_ROWS = 56

OPS = {"bftst": 0xE8C0, "bfextu": 0xE9C0, "bfchg": 0xEAC0, "bfexts": 0xEBC0, "bfclr": 0xECC0, "bfffo": 0xEDC0,
       "bfset": 0xEEC0, "bfins": 0xEFC0}
READ_ONLY = ("bftst", "bfextu", "bfexts", "bfffo")
# 68EC020 cycles: data register, then the memory base (plus the mode's operand time).
CYC = {"bftst": (6, 13), "bfextu": (8, 15), "bfexts": (8, 15), "bfffo": (18, 28), "bfchg": (12, 20),
       "bfclr": (12, 20), "bfset": (12, 20), "bfins": (10, 17)}
CHANGE = {"bfchg": "^ mask", "bfclr": "& ~mask", "bfset": "| mask"}

HEAD = """if (!(m68ki_cpu.type_bit & M68KI_TYPES_020_UP)) {
        m68ki_exception_illegal();
        return;
    }
    uint32_t word2 = m68ki_read_imm_16();"""

# Offset and width from the extension word; the width is 1-32 (0 means 32).
DECODE = """uint32_t offset = (word2 >> 6) & 31;
    if (word2 & 0x800) offset = REG_D[offset & 7];
    uint32_t width = word2 & 31;
    if (word2 & 0x20) width = REG_D[width & 7];
    width = ((width - 1) & 31) + 1;"""
MASK = "uint32_t mask = 0xFFFFFFFFu << (32 - width);"

FLAGS_VC = "m68ki_cpu.flag_v = 0;\n    m68ki_cpu.flag_c = 0;"


def ror(v, o):
    return "(%s >> %s | %s << ((32 - %s) & 31))" % (v, o, v, o)


def reg_body(op):
    out = [HEAD]
    if op == "bfins":
        out.append("uint32_t insert = REG_D[(word2 >> 12) & 7];")
    out += [DECODE, "offset &= 31;", "uint32_t* data = &DY;"]
    if op not in ("bfextu", "bfexts", "bfffo"):
        out.append(MASK)
    rot_mask = "uint32_t rmask = offset ? (mask >> offset) | (mask << (32 - offset)) : mask;"
    rol = "uint32_t v = offset ? (*data << offset) | (*data >> (32 - offset)) : *data;"
    if op in ("bftst", "bfchg", "bfclr", "bfset"):
        out += [rot_mask, "m68ki_cpu.flag_n = (*data << offset) >> 24;", "m68ki_cpu.flag_z_clear = *data & rmask;"]
        if op != "bftst":
            out.append("*data = *data %s;" % CHANGE[op].replace("mask", "rmask"))
    elif op in ("bfextu", "bfexts", "bfffo"):
        out += [rol, "m68ki_cpu.flag_n = v >> 24;"]
        if op == "bfexts":
            out.append("uint32_t field = (uint32_t)((int32_t)v >> (32 - width));")
        else:
            out.append("uint32_t field = v >> (32 - width);")
        out.append("m68ki_cpu.flag_z_clear = field;")
        if op == "bfffo":
            out.append("REG_D[(word2 >> 12) & 7] = offset + (field ? __builtin_clz(field) - (32 - width) : width);")
        else:
            out.append("REG_D[(word2 >> 12) & 7] = field;")
    else:  # bfins
        out += [rot_mask, "uint32_t ins = insert << (32 - width);", "m68ki_cpu.flag_n = ins >> 24;",
                "m68ki_cpu.flag_z_clear = ins;",
                "uint32_t rins = offset ? (ins >> offset) | (ins << (32 - offset)) : ins;",
                "*data = (*data & ~rmask) | rins;"]
    out.append(FLAGS_VC)
    return "\n    ".join(out)


def mem_body(op, m):
    out = [HEAD]
    if op == "bfins":
        out.append("uint32_t insert = REG_D[(word2 >> 12) & 7];")
    out += ["uint32_t ea = %s;" % m.ea(32), DECODE,
            "// A register offset is signed: the field's first byte is ea + floor(offset / 8).",
            "int32_t soffset = (word2 & 0x800) ? (int32_t)offset : (int32_t)(offset & 31);",
            "ea += (uint32_t)(soffset >> 3);", "uint32_t bit = (uint32_t)soffset & 7;"]
    if op not in ("bfextu", "bfexts", "bfffo"):
        out.append(MASK)
    if op in READ_ONLY:
        out += ["uint32_t shifted = m68ki_read_32_fc(ea) << bit;",
                "if (bit + width > 32) shifted |= (m68ki_read_8_fc(ea + 4) << bit) >> 8;",
                "m68ki_cpu.flag_n = shifted >> 24;"]
        if op == "bftst":
            out.append("m68ki_cpu.flag_z_clear = shifted & mask;")
        else:
            if op == "bfexts":
                out.append("uint32_t field = (uint32_t)((int32_t)shifted >> (32 - width));")
            else:
                out.append("uint32_t field = shifted >> (32 - width);")
            out.append("m68ki_cpu.flag_z_clear = field;")
            if op == "bfffo":
                out.append("REG_D[(word2 >> 12) & 7] = (uint32_t)soffset + (field ? __builtin_clz(field) - (32 - width) "
                           ": width);")
            else:
                out.append("REG_D[(word2 >> 12) & 7] = field;")
    else:
        out.append("m68ki_bitfield_t f = m68ki_load_bitfield(ea, bit, width);")
        if op == "bfins":
            out += ["uint32_t ins = insert << (32 - width);", "m68ki_cpu.flag_n = ins >> 24;",
                    "m68ki_cpu.flag_z_clear = ins;", "uint32_t next = (f.shifted & ~mask) | ins;"]
        else:
            out += ["m68ki_cpu.flag_n = f.shifted >> 24;", "m68ki_cpu.flag_z_clear = f.shifted & mask;",
                    "uint32_t next = f.shifted %s;" % CHANGE[op]]
        out.append("m68ki_store_bitfield(ea, bit, width, next, f.raw, f.extra);")
    out.append(FLAGS_VC)
    return "\n    ".join(out)


def rows():
    for op, base in OPS.items():
        ms = "d ai di ix aw al" + (" pcdi pcix" if op in READ_ONLY else "")
        for m in modes(ms):
            mask, match = m.bits()
            creg, cmem = CYC[op]
            c = cyc(0, 0, creg if m.kind == "d" else cmem + ea_time_020(m, 32))
            body = reg_body(op) if m.kind == "d" else mem_body(op, m)
            yield Row("%s_32_%s" % (op, m.suffix), 0xFFC0 | mask, base | match, c, body)
