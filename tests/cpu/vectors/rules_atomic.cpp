// Cycle rules of the read-modify-write family.
#include "vector_rules.h"

namespace {

// The empty first list registers no deviation class: TAS results are compared in full, and only
// the times of these nine handlers may differ.
const vector_rules_registrar_t k_rules(
    {}, {
            {"m68k_op_tas_8_ai m68k_op_tas_8_pi m68k_op_tas_8_pi7 m68k_op_tas_8_pd m68k_op_tas_8_pd7 "
             "m68k_op_tas_8_di m68k_op_tas_8_ix m68k_op_tas_8_aw m68k_op_tas_8_al",
             "TAS to memory costs 14 + the byte operand time in the 68000 column; the chip takes 4 fewer"},
        });

} // namespace
