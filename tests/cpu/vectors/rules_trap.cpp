// Deviation classes and cycle rules of the trap and bounds-check family.
#include "vector_rules.h"

namespace {

int mem_byte(const vector_case_t& c, uint32_t addr) {
    for (auto& b : c.init_mem)
        if (b.addr == addr) return b.value;
    return -1;
}

// The chip took the CHK trap: its final PC is vector 6.
bool chk_trapped(const vector_case_t& c) {
    uint32_t v = 0;
    for (uint32_t a = 0x18; a < 0x1C; a++) {
        int b = mem_byte(c, a);
        if (b < 0) return false;
        v = v << 8 | (uint32_t)b;
    }
    return c.fin[18] == v;
}

// CHK that does not trap leaves N alone; the chip clears it.
bool chk_n_without_trap(const std::string& g, const vector_case_t& c) {
    return g == "CHK" && (c.init[17] & 0x08) && !(c.fin[17] & 0x08) && !chk_trapped(c);
}

const vector_rules_registrar_t k_rules(
    {
        {"CHK N without a trap", "CHK that does not trap leaves N as it was; the chip clears it",
         chk_n_without_trap, vector_mask_ccr<k_vector_n>},
    },
    {
        {"m68k_op_chk_16_d m68k_op_chk_16_ai m68k_op_chk_16_pi m68k_op_chk_16_pd m68k_op_chk_16_di "
         "m68k_op_chk_16_ix m68k_op_chk_16_aw m68k_op_chk_16_al m68k_op_chk_16_pcdi m68k_op_chk_16_pcix "
         "m68k_op_chk_16_i",
         "CHK that traps costs the exception's 40 cycles whatever the operand; the chip's time depends on "
         "the operand's mode and on which bound failed"},
    });

} // namespace
