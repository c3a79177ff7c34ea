// MOVEC and PFLUSH: the system-control handlers that are easier to read written out than as rule
// data.
#include "cpu/m68kinternal.h"
#include "m68kops_handlers.h"

#include <cstdio>

namespace {

// A control register access the type lacks is an illegal instruction; false tells the caller.
bool movec_illegal(void) {
    m68ki_exception_illegal();
    return false;
}

// MOVEC Rc,Rn (to_control false) or MOVEC Rn,Rc (true) on the control register `code`.
bool movec(uint32_t code, uint32_t* rn, bool to_control) {
    uint32_t type = m68ki_cpu.type_bit;
    bool has_020 = type & M68KI_TYPES_020_UP;
    bool has_040 = type & M68KI_TYPES_040;
    bool master = m68ki_cpu.flag_m != 0;
    switch (code) {
        case 0x000:
            if (to_control)
                m68ki_cpu.sfc = *rn & 7;
            else
                *rn = m68ki_cpu.sfc;
            return true;
        case 0x001:
            if (to_control)
                m68ki_cpu.dfc = *rn & 7;
            else
                *rn = m68ki_cpu.dfc;
            return true;
        case 0x002:
            if (!has_020) return movec_illegal();
            if (!to_control)
                *rn = m68ki_cpu.cacr;
            else if (has_040)
                m68ki_cpu.cacr = *rn;
            else if (type & M68KI_TYPES_030_UP)
                m68ki_cpu.cacr = *rn & 0xFF1F;
            else
                m68ki_cpu.cacr = *rn & 0x0F;
            return true;
        case 0x800:
            if (to_control)
                m68ki_cpu.stack_bank[0] = *rn;
            else
                *rn = m68ki_cpu.stack_bank[0];
            return true;
        case 0x801:
            if (to_control)
                m68ki_cpu.vbr = *rn;
            else
                *rn = m68ki_cpu.vbr;
            return true;
        case 0x802:
            if (!has_020) return movec_illegal();
            if (to_control)
                m68ki_cpu.caar = *rn;
            else
                *rn = m68ki_cpu.caar;
            return true;
        case 0x803:
        case 0x804: {
            if (!has_020) return movec_illegal();
            // The active A7 is the register itself; the other one waits in its bank slot.
            bool active = (code == 0x803) == master;
            uint32_t* reg = active ? &REG_SP : &m68ki_cpu.stack_bank[code == 0x803 ? 6 : 4];
            if (to_control)
                *reg = *rn;
            else
                *rn = *reg;
            return true;
        }
        case 0x003:
        case 0x004:
        case 0x005:
        case 0x006:
        case 0x007:
        case 0x805:
        case 0x806:
        case 0x807:
            // The 68040's MMU and transparent-translation registers: accepted, not kept.
            if (!has_040) return movec_illegal();
            return true;
        default: return movec_illegal();
    }
}

void movec_op(bool to_control) {
    if (!(m68ki_cpu.type_bit & M68KI_TYPES_010_UP)) {
        m68ki_exception_illegal();
        return;
    }
    if (!m68ki_cpu.flag_s) {
        m68ki_exception_privilege_violation();
        return;
    }
    uint32_t word2 = m68ki_read_imm_16();
    movec(word2 & 0xFFF, &m68ki_cpu.regs[(word2 >> 12) & 15], to_control);
}

} // namespace

void m68k_op_movec_32_cr(void) {
    movec_op(false);
}

void m68k_op_movec_32_rc(void) {
    movec_op(true);
}

void m68k_op_pflush_32(void) {
    if ((m68ki_cpu.type_bit & M68KI_TYPES_020_UP) && m68ki_cpu.has_pmmu)
        std::fputs("68040: unhandled PFLUSH\n", stderr);
    else
        m68ki_exception_1111();
}
