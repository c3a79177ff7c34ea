// Deviation classes and cycle rules of the core and of the data movement and arithmetic families.
#include "vector_rules.h"

namespace {

// LINK A7 pushes another value than the chip: the long below the initial A7.
void link_a7_pushed_long(const std::string&, const vector_case_t& c, vector_mask_t& m) {
    // S is bit 13 (0x2000) of the SR: when set, A7 is the SSP at index 16; when clear, the USP at
    // index 15.
    uint32_t a7 = (c.init[k_vector_sr] & 0x2000) ? c.init[16] : c.init[15];
    // LINK lowers A7 by 4 before it stores, so with A7 = 0x1000 the bytes left out are 0xFFC to
    // 0xFFF. The 24-bit mask gives addresses in the form vector_mask_t::mem holds, and takes A7 =
    // 0 to 0xFFFFFC.
    for (uint32_t k = 0; k < 4; k++) m.mem.push_back((a7 - 4 + k) & 0xFFFFFF);
}

void pc_only(const std::string&, const vector_case_t&, vector_mask_t& m) {
    // All 32 bits are dropped, which leaves the PC unchecked while the other registers of the case
    // still count.
    m.regs[k_vector_pc] = 0xFFFFFFFF;
}

const vector_rules_registrar_t k_rules(
    {
        {"address error", "odd word and long accesses go to the bus unchanged: no address-error exception",
         [](const std::string&, const vector_case_t& c) { return c.address_error; }, nullptr},
        {"stopped PC",
         "the vectors record a stopped 68000's PC as the STOP's own address; here pc points past the STOP "
         "and "
         "its operand, which is the address an interrupt stacks",
         [](const std::string& g, const vector_case_t& c) {
             // Picks a STOP that did stop: its final PC equals the initial one and S was set. STOP
             // is privileged, so in user mode it takes an exception instead, and that case stays
             // fully compared.
             return g == "STOP" && c.fin[18] == c.init[18] && (c.init[17] & 0x2000);
         },
         pc_only},
        {"LINK A7", "LINK A7 stores the decremented A7 (the chip stores the value from before the push)",
         [](const std::string& g, const vector_case_t& c) { return g == "LINK" && c.opcode == 0x4E57; },
         link_a7_pushed_long},
    },
    {
        {"m68k_op_add_8_er_i m68k_op_add_16_er_i m68k_op_sub_8_er_i m68k_op_sub_16_er_i m68k_op_and_8_er_i "
         "m68k_op_and_16_er_i m68k_op_or_8_er_i m68k_op_or_16_er_i m68k_op_adda_16_i m68k_op_suba_16_i",
         "an immediate source costs 6 (byte, word) and 10 (long) in the 68000 column, 2 more than in the "
         "68010 "
         "column"},
        {"m68k_op_add_32_er_d m68k_op_add_32_er_a m68k_op_sub_32_er_d m68k_op_sub_32_er_a "
         "m68k_op_and_32_er_d "
         "m68k_op_or_32_er_d m68k_op_adda_32_d m68k_op_adda_32_a m68k_op_suba_32_d m68k_op_suba_32_a",
         "a long operation into a register from Dn or An costs 6 + EA time = 6, not 8"},
        {"m68k_op_addq_16_a", "ADDQ.W #q,An costs 4 in the 68000 column"},
        {"m68k_op_andi_32_d", "ANDI.L #imm,Dn costs 14 in the 68000 and 68010 columns"},
    });

} // namespace
