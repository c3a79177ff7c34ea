// Deviation class of the block moves.
#include "vector_rules.h"

namespace {

const vector_rules_registrar_t k_rules(
    {
        {"MOVE16 on the 68000",
         "the words F620-F627 run MOVE16 on every CPU type; the 68000 takes the line-1111 exception for them",
         [](const std::string& g, const vector_case_t& c) {
             // Clearing the low three bits accepts F620 to F627 in one test; with no mask
             // function, these cases are skipped, not compared.
             return g == "ILLEGAL_LINEF" && (c.opcode & 0xFFF8) == 0xF620;
         },
         nullptr},
    },
    {});

} // namespace
