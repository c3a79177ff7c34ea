// Deviation classes of the decimal instructions. Their V flag is undocumented, and so is the
// result of digits above 9: this system follows its own decimal arithmetic for both. A case is
// counted apart only when that arithmetic, worked out here from the case's operands, gives another
// V (every other register and memory byte equal) or, for a non-decimal operand, another result.
#include "vector_rules.h"

namespace {

int mem_byte(const vector_case_t& c, uint32_t addr) {
    for (auto& b : c.init_mem)
        if (b.addr == (addr & 0xFFFFFF)) return b.value;
    return -1;
}

uint32_t mem_word(const vector_case_t& c, uint32_t addr) {
    return (uint32_t)(mem_byte(c, addr) << 8 | mem_byte(c, addr + 1)) & 0xFFFF;
}

// Register n of the initial state, D0-D7 then A0-A7 (A7 the stack pointer S selects).
uint32_t reg(const vector_case_t& c, unsigned n) {
    if (n == 15) return (c.init[17] & 0x2000) ? c.init[16] : c.init[15];
    return c.init[n];
}

struct bcd_result_t {
    bool ok = false;
    bool non_decimal = false;
    uint32_t res = 0;
    bool v = false;
    bool written = true;
    int dst_reg = -1;      // data register holding the destination byte, or
    uint32_t dst_addr = 0; // its memory address
};

int fin_byte(const vector_case_t& c, uint32_t addr) {
    for (auto& b : c.fin_mem)
        if (b.addr == (addr & 0xFFFFFF)) return b.value;
    return -1;
}

bool non_decimal(uint32_t b) {
    return (b & 0x0F) > 9 || (b >> 4) > 9;
}

// This system's ABCD/SBCD/NBCD arithmetic on the case's operands.
bcd_result_t ours(const std::string& g, const vector_case_t& c) {
    bcd_result_t r;
    uint32_t x = (c.init[17] >> 4) & 1;
    uint32_t op = c.opcode;
    int s = 0, d = 0;
    if (g == "ABCD" || g == "SBCD") {
        unsigned rx = (op >> 9) & 7, ry = op & 7;
        if (op & 8) {
            uint32_t ay = reg(c, 8 + ry) - (ry == 7 ? 2 : 1);
            uint32_t ax = (rx == ry ? ay : reg(c, 8 + rx)) - (rx == 7 ? 2 : 1);
            s = mem_byte(c, ay);
            d = mem_byte(c, ax);
            r.dst_addr = ax;
        } else {
            s = (int)(reg(c, ry) & 0xFF);
            d = (int)(reg(c, rx) & 0xFF);
            r.dst_reg = (int)rx;
        }
        if (s < 0 || d < 0) return r;
        r.non_decimal = non_decimal((uint32_t)s) || non_decimal((uint32_t)d);
        uint32_t us = (uint32_t)s, ud = (uint32_t)d;
        if (g == "ABCD") {
            uint32_t lo = (us & 0x0F) + (ud & 0x0F) + x;
            uint32_t v = lo > 9 ? lo + 6 : lo;
            v += (us & 0xF0) + (ud & 0xF0);
            if (v >= 0x9A) v -= 0xA0;
            r.res = v & 0xFF;
            r.v = (~lo & v & 0x80) != 0;
        } else {
            uint32_t lo = (ud & 0x0F) - (us & 0x0F) - x;
            uint32_t v = lo > 9 ? lo - 6 : lo;
            v += (ud & 0xF0) - (us & 0xF0);
            if (v >= 0x9A) v += 0xA0;
            r.res = v & 0xFF;
            r.v = (~lo & r.res & 0x80) != 0;
        }
        r.ok = true;
        return r;
    }
    // NBCD: find the operand of the mode.
    unsigned mode = (op >> 3) & 7, n = op & 7;
    uint32_t pc = c.init[18] + 2, ea = 0;
    switch (mode) {
        case 0:
            s = (int)(reg(c, n) & 0xFF);
            r.dst_reg = (int)n;
            break;
        case 2:
        case 3: ea = reg(c, 8 + n); break;
        case 4: ea = reg(c, 8 + n) - (n == 7 ? 2 : 1); break;
        case 5: ea = reg(c, 8 + n) + (uint32_t)(int16_t)mem_word(c, pc); break;
        case 6: {
            uint32_t ext = mem_word(c, pc);
            uint32_t xn = reg(c, ext >> 12);
            if (!(ext & 0x800)) xn = (uint32_t)(int16_t)xn;
            ea = reg(c, 8 + n) + (uint32_t)(int8_t)ext + xn;
            break;
        }
        case 7:
            ea = n == 0 ? (uint32_t)(int16_t)mem_word(c, pc) : (mem_word(c, pc) << 16 | mem_word(c, pc + 2));
            break;
        default: return r;
    }
    if (mode) {
        s = mem_byte(c, ea);
        r.dst_addr = ea;
    }
    if (s < 0) return r;
    r.non_decimal = non_decimal((uint32_t)s);
    uint32_t t = (0x9A - (uint32_t)s - x) & 0xFF;
    r.ok = true;
    if (t == 0x9A) {
        r.res = (uint32_t)s;
        r.written = false;
        return r;
    }
    r.res = t;
    if ((t & 0x0F) == 0x0A) {
        r.res = ((t & 0xF0) + 0x10) & 0xFF;
        r.v = (~t & r.res & 0x80) != 0;
    }
    return r;
}

// The chip's V differs from this system's rule.
bool v_differs(const std::string& g, const vector_case_t& c) {
    if (g != "ABCD" && g != "SBCD" && g != "NBCD") return false;
    bcd_result_t r = ours(g, c);
    return r.ok && r.v != ((c.fin[17] & 2) != 0);
}

// NBCD of 0 (with X clear) or of 0xFF (with X set) leaves N set here; the chip clears it.
bool nbcd_zero_n(const std::string& g, const vector_case_t& c) {
    if (g != "NBCD") return false;
    bcd_result_t r = ours(g, c);
    return r.ok && !r.written && !(c.fin[17] & 8);
}

// A non-decimal operand for which the chip's result byte differs from this system's.
bool non_decimal_result(const std::string& g, const vector_case_t& c) {
    if (g != "ABCD" && g != "SBCD" && g != "NBCD") return false;
    bcd_result_t r = ours(g, c);
    if (!r.ok || !r.non_decimal) return false;
    int chip = r.dst_reg >= 0 ? (int)(c.fin[r.dst_reg] & 0xFF) : fin_byte(c, r.dst_addr);
    return chip != (int)r.res;
}

// The result byte of a non-decimal operand, and the flags that follow from it.
void result_and_flags(const std::string& g, const vector_case_t& c, vector_mask_t& m) {
    bcd_result_t r = ours(g, c);
    if (r.dst_reg >= 0)
        m.regs[r.dst_reg] |= 0xFF;
    else
        m.mem.push_back(r.dst_addr & 0xFFFFFF);
    m.regs[k_vector_sr] |= k_vector_x | k_vector_n | k_vector_z | k_vector_v | k_vector_c;
}

const vector_rules_registrar_t k_rules(
    {
        {"BCD V flag",
         "V after ABCD, SBCD and NBCD is bit 7 of the uncorrected low-digit sum ANDed with the result; the "
         "chip "
         "computes it otherwise",
         v_differs, vector_mask_ccr<k_vector_v>},
        {"BCD non-decimal digits",
         "digits above 9 go through this system's decimal correction, which the chip applies otherwise",
         non_decimal_result, result_and_flags},
        {"NBCD zero N", "NBCD that leaves its operand unchanged (0 - 0 - X = 0) sets N; the chip clears it",
         nbcd_zero_n, vector_mask_ccr<k_vector_n>},
    },
    {});

} // namespace
