"""JMP, JSR, RTS, RTR, RTD, CALLM and RTM."""

from m68kea import CONTROL, cyc, modes
from m68krow import Row

FAMILY = "jump"
EXPECTED_ROWS = 25

# 68000 and 68EC020 costs of the control modes.
JMP_000 = {"ai": 8, "di": 10, "ix": 14, "aw": 10, "al": 12, "pcdi": 10, "pcix": 14}
JMP_020 = {"ai": 4, "di": 5, "ix": 7, "aw": 4, "al": 4, "pcdi": 5, "pcix": 7}

# A jump to itself uses up the rest of the slice instead of iterating.
SELF_JUMP = ("if (m68ki_cpu.pc == m68ki_cpu.prev_pc && m68ki_cpu.opcode_cycles[REG_IR])\n"
             "        m68ki_remaining_cycles %= m68ki_cpu.opcode_cycles[REG_IR];")


def gate(mask_name):
    return ("if (!(m68ki_cpu.type_bit & %s)) {\n        m68ki_exception_illegal();\n        return;\n    }\n    "
            % mask_name)


def rows():
    for m in modes(CONTROL):
        mask, match = m.bits()
        s = m.suffix
        yield Row("jmp_32_" + s, 0xFFC0 | mask, 0x4EC0 | match, cyc(JMP_000[s], JMP_000[s], JMP_020[s]),
                  "m68ki_cpu.pc = %s;\n    %s" % (m.ea(32), SELF_JUMP))
        yield Row("jsr_32_" + s, 0xFFC0 | mask, 0x4E80 | match, cyc(JMP_000[s] + 8, JMP_000[s] + 8, JMP_020[s]),
                  "uint32_t ea = %s;\n    m68ki_push_32(m68ki_cpu.pc);\n    m68ki_cpu.pc = ea;" % m.ea(32))
        # No module call: the operand's address is computed and dropped, then the argument count skipped.
        yield Row("callm_32_" + s, 0xFFC0 | mask, 0x06C0 | match, cyc(0, 0, 60 + JMP_020[s]),
                  gate("M68KI_TYPES_020") + "(void)%s;\n    m68ki_cpu.pc += 2;" % m.ea(32))
    yield Row("rtd_32", 0xFFFF, 0x4E74, cyc(0, 16, 10),
              gate("M68KI_TYPES_010_UP") + "uint32_t new_pc = m68ki_pull_32();\n"
              "    uint32_t disp = MAKE_INT_16(m68ki_read_imm_16());\n"
              "    m68ki_cpu.pc = new_pc;\n    REG_SP += disp;")
    yield Row("rts_32", 0xFFFF, 0x4E75, cyc(16, 16, 10), "m68ki_cpu.pc = m68ki_pull_32();")
    yield Row("rtr_32", 0xFFFF, 0x4E77, cyc(20, 20, 14),
              "m68ki_set_ccr(m68ki_pull_16());\n    m68ki_cpu.pc = m68ki_pull_32();")
    yield Row("rtm_32", 0xFFF0, 0x06C0, cyc(0, 0, 19), gate("M68KI_TYPES_020").rstrip())
