// Deviation classes and cycle rules of the multiplies and divides.
#include "vector_rules.h"

namespace {

// The class test reads V from the chip's final SR and leaves address-error cases to their own
// class. 0xD is N, Z and C (8 + 4 + 1). With an initial SR of 0x2700 and a final one of 0x270A, V
// is set and the XOR leaves 8 under that mask, so the case belongs here; a final 0x2702 leaves 0
// and the case is compared in full. The mask drops the same three bits, so V, X, the data
// registers and memory are still checked.
const vector_rules_registrar_t k_rules(
    {
        {"divide overflow flags",
         "a DIVU.W or DIVS.W whose quotient does not fit in a word sets V and leaves N, Z and C as they "
         "were; the "
         "chip also changes N, Z and C",
         [](const std::string& g, const vector_case_t& c) {
             // Overflow (V set in the result) where the chip's N, Z or C differs from the
             // unchanged initial flags.
             return (g == "DIVU" || g == "DIVS") && !c.address_error && (c.fin[17] & 2) &&
                    ((c.fin[17] ^ c.init[17]) & 0xD);
         },
         vector_mask_ccr<k_vector_n | k_vector_z | k_vector_c>},
    },
    {
        {"m68k_op_divu_16_d m68k_op_divu_16_ai m68k_op_divu_16_pi m68k_op_divu_16_pd m68k_op_divu_16_di "
         "m68k_op_divu_16_ix m68k_op_divu_16_aw m68k_op_divu_16_al m68k_op_divu_16_pcdi m68k_op_divu_16_pcix "
         "m68k_op_divu_16_i",
         "DIVU.W costs 140 + EA time whatever the operands; the chip's time depends on the quotient"},
        {"m68k_op_divs_16_d m68k_op_divs_16_ai m68k_op_divs_16_pi m68k_op_divs_16_pd m68k_op_divs_16_di "
         "m68k_op_divs_16_ix m68k_op_divs_16_aw m68k_op_divs_16_al m68k_op_divs_16_pcdi m68k_op_divs_16_pcix "
         "m68k_op_divs_16_i",
         "DIVS.W costs 158 + EA time whatever the operands; the chip's time depends on the operands' signs "
         "and "
         "the quotient"},
        {"m68k_op_muls_16_d m68k_op_muls_16_ai m68k_op_muls_16_pi m68k_op_muls_16_pd m68k_op_muls_16_di "
         "m68k_op_muls_16_ix m68k_op_muls_16_aw m68k_op_muls_16_al m68k_op_muls_16_pcdi m68k_op_muls_16_pcix "
         "m68k_op_muls_16_i",
         "MULS.W does not charge the bit change above a positive multiplier's highest 1 (2 cycles fewer than "
         "the "
         "chip)"},
    });

} // namespace
