"""AND, OR, EOR and ANDI, ORI, EORI to data registers and memory."""

from m68kea import LOW, MODES, cyc, modes, read_src, write_dst
from m68kalu import MEM_B, MEM_WL, SIZE_FIELD, er_cycles, flags_logic, mem_dst_cycles, rmw_ea
from m68krow import Row

FAMILY = "logic"
EXPECTED_ROWS = 220

SRC_B = "d ai pi pi7 pd pd7 di ix aw al pcdi pcix i"
SRC_WL = "d ai pi pd di ix aw al pcdi pcix i"
OPS = {"and": "&", "or": "|", "eor": "^"}


def rows():
    for op, line in (("and", 0xC000), ("or", 0x8000)):
        for size in (8, 16, 32):
            for m in modes(SRC_B if size == 8 else SRC_WL):
                mask, match = m.bits()
                body = "\n    ".join([read_src(m, size), "uint32_t res = (DX %s src) & %s;" % (OPS[op], LOW[size]),
                                      flags_logic(size), write_dst(MODES["d"], size, "res", "x")])
                yield Row("%s_%d_er_%s" % (op, size, m.suffix), 0xF1C0 | mask,
                          line | (SIZE_FIELD[size] << 6) | match, er_cycles(m, size), body)
        for size in (8, 16, 32):
            for m in modes(MEM_B if size == 8 else MEM_WL):
                mask, match = m.bits()
                body = rmw_ea(m, size, "uint32_t src = DX & %s;" % LOW[size],
                              "uint32_t res = dst %s src;" % OPS[op], flags_logic(size))
                yield Row("%s_%d_re_%s" % (op, size, m.suffix), 0xF1C0 | mask,
                          line | 0x100 | (SIZE_FIELD[size] << 6) | match, mem_dst_cycles(m, size, 8, 12), body)
    for size in (8, 16, 32):
        for m in modes("d " + (MEM_B if size == 8 else MEM_WL)):
            mask, match = m.bits()
            body = rmw_ea(m, size, "uint32_t src = DX & %s;" % LOW[size], "uint32_t res = dst ^ src;",
                          flags_logic(size))
            if m.kind == "d":
                c = cyc(8 if size == 32 else 4, 6 if size == 32 else 4, 2)
            else:
                c = mem_dst_cycles(m, size, 8, 12)
            yield Row("eor_%d_%s" % (size, m.suffix), 0xF1C0 | mask, 0xB100 | (SIZE_FIELD[size] << 6) | match, c,
                      body)
    for op, line in (("ori", 0x0000), ("andi", 0x0200), ("eori", 0x0A00)):
        for size in (8, 16, 32):
            for m in modes("d " + (MEM_B if size == 8 else MEM_WL)):
                mask, match = m.bits()
                body = rmw_ea(m, size, "uint32_t src = m68ki_read_imm_%d();" % size,
                              "uint32_t res = dst %s src;" % OPS[op[:-1]], flags_logic(size))
                if m.kind == "d":
                    long0 = 14 if op == "andi" else 16
                    c = cyc(long0 if size == 32 else 8, 14 if size == 32 else 8, 2)
                else:
                    c = mem_dst_cycles(m, size, 12, 20)
                yield Row("%s_%d_%s" % (op, size, m.suffix), 0xFFC0 | mask, line | (SIZE_FIELD[size] << 6) | match,
                          c, body)
