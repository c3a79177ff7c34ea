"""Core handlers: unmatched-word and line 1010/1111 exceptions, ILLEGAL, NOP, BRA, MOVE to SR,
STOP and RTE."""

from m68kea import MODES, cyc, modes, read_src
from m68krow import Row

FAMILY = "core"
EXPECTED_ROWS = 20

PRIV = "if (!m68ki_cpu.flag_s) {\n        m68ki_exception_privilege_violation();\n        return;\n    }\n    "

# A branch to itself uses up the rest of the slice instead of iterating.
SELF_BRANCH = ("if (m68ki_cpu.pc == m68ki_cpu.prev_pc && m68ki_cpu.opcode_cycles[REG_IR])\n"
               "        m68ki_remaining_cycles %= m68ki_cpu.opcode_cycles[REG_IR];")

# MOVE ea,SR: cycles 68000 / 68010 / 68EC020 by source mode.
TOS_CYCLES = {
    "d": (12, 12, 8), "ai": (16, 16, 12), "pi": (16, 16, 12), "pd": (18, 18, 13), "di": (20, 20, 13),
    "ix": (22, 22, 15), "aw": (20, 20, 12), "al": (24, 24, 12), "pcdi": (20, 20, 13), "pcix": (22, 22, 15),
    "i": (16, 16, 10),
}

RTE_BODY = PRIV + """uint32_t new_sr, new_pc;
    uint32_t type = m68ki_cpu.type_bit;
    if (type == M68K_TYPE_BIT_68000) {
        new_sr = m68ki_pull_16();
        new_pc = m68ki_pull_32();
    } else if (type == M68K_TYPE_BIT_68010) {
        uint32_t format = m68ki_read_16_fc(REG_SP + 6) >> 12;
        if (format != 0 && format != 8) {
            m68ki_cpu.instr_mode = m68ki_cpu.run_mode = 0;
            m68ki_exception_format_error();
            return;
        }
        new_sr = m68ki_pull_16();
        new_pc = m68ki_pull_32();
        REG_SP += format == 0 ? 2 : 52;
    } else {
        uint32_t format = m68ki_read_16_fc(REG_SP + 6) >> 12;
        while (format == 1) {
            // Throwaway frame: its SR selects the stack that holds the real frame.
            uint32_t sr = m68ki_pull_16();
            REG_SP += 6;
            m68ki_set_sr_noint(sr);
            format = m68ki_read_16_fc(REG_SP + 6) >> 12;
        }
        if (format != 0 && format != 2) {
            m68ki_cpu.instr_mode = m68ki_cpu.run_mode = 0;
            m68ki_exception_format_error();
            return;
        }
        new_sr = m68ki_pull_16();
        new_pc = m68ki_pull_32();
        REG_SP += format == 0 ? 2 : 6;
    }
    m68ki_cpu.pc = new_pc;
    m68ki_set_sr(new_sr);
    m68ki_cpu.instr_mode = m68ki_cpu.run_mode = 0;"""

STOP_BODY = PRIV + """uint32_t v = m68ki_read_imm_16();
    m68ki_cpu.stop_state |= 1;
    m68ki_set_sr(v);
    // End the slice: after the loop's charge of the STOP's cycles the count is 0 or below.
    int32_t c = m68ki_cpu.opcode_cycles[REG_IR];
    if (c == 0)
        m68ki_remaining_cycles = 0;
    else if (m68ki_remaining_cycles >= c)
        m68ki_remaining_cycles = c;
    else
        m68ki_remaining_cycles %= c;"""


def rows():
    yield Row("1010", 0xF000, 0xA000, cyc(4, 4, 4), "m68ki_exception_1010();")
    yield Row("1111", 0xF000, 0xF000, cyc(4, 4, 4), "m68ki_exception_1111();")
    yield Row("illegal", 0xFFFF, 0x4AFC, cyc(4, 4, 4))  # m68k_op_illegal is also the table default
    yield Row("nop", 0xFFFF, 0x4E71, cyc(4, 4, 2), "")
    yield Row("bra_8", 0xFF00, 0x6000, cyc(10, 10, 10), "m68ki_cpu.pc += MAKE_INT_8(REG_IR);\n    " + SELF_BRANCH)
    yield Row("bra_16", 0xFFFF, 0x6000, cyc(10, 10, 10),
              "uint32_t base = m68ki_cpu.pc;\n    m68ki_cpu.pc = base + MAKE_INT_16(m68ki_read_imm_16());\n    "
              + SELF_BRANCH)
    yield Row("bra_32", 0xFFFF, 0x60FF, cyc(10, 10, 10),
              "if (m68ki_cpu.type_bit & M68KI_TYPES_020_UP) {\n"
              "        uint32_t base = m68ki_cpu.pc;\n"
              "        m68ki_cpu.pc = base + m68ki_read_imm_32();\n"
              "    } else {\n"
              "        m68ki_cpu.pc += 0xFFFFFFFFu; // the displacement byte 0xFF taken as -1\n"
              "    }\n    " + SELF_BRANCH)
    for m in modes("d ai pi pd di ix aw al pcdi pcix i"):
        mask, match = m.bits()
        if m.kind == "d":
            src = "uint32_t src = DY;"  # all 32 bits; the SR write keeps 16
        else:
            src = read_src(m, 16)
        yield Row("move_16_tos_" + m.suffix, 0xFFC0 | mask, 0x46C0 | match, cyc(*TOS_CYCLES[m.suffix]),
                  PRIV + src + "\n    m68ki_set_sr(src);")
    yield Row("stop", 0xFFFF, 0x4E72, cyc(4, 4, 8), STOP_BODY)
    yield Row("rte_32", 0xFFFF, 0x4E73, cyc(20, 24, 20), RTE_BODY)
