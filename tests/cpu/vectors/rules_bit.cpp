// Cycle rules of the single-bit operations.
#include "vector_rules.h"

namespace {

// No deviation class is registered, so results must match in full. By the first rule, BCHG with a
// bit number in Dn costs 8 here; the chip takes 6 for bit 3.
const vector_rules_registrar_t
    k_rules({}, {
                    {"m68k_op_bchg_32_r_d m68k_op_bchg_32_s_d m68k_op_bset_32_r_d m68k_op_bset_32_s_d "
                     "m68k_op_bclr_32_r_d "
                     "m68k_op_bclr_32_s_d",
                     "BCHG and BSET on Dn cost 8 (12 with a static bit number) and BCLR 10 (14) whatever the "
                     "bit number; the "
                     "chip takes 2 fewer for bits 0-15"},
                    {"m68k_op_btst_8_r_i", "BTST Dn,#imm costs 4 + 4 = 8; the chip takes 10"},
                });

} // namespace
