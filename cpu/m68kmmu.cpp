// The paged memory-management unit of the 68030/68040 types: PMOVE of TC, SRP, CRP and MMUSR
// (every other PMMU instruction prints a notice and goes on), and the table walk that
// translates each logical address while translation is on. There is no translation cache and
// no status update: every access walks the tables again.
#include "cpu/m68kfpu.h"
#include "cpu/m68kfpu_ea.h"
#include "cpu/m68kinternal.h"

#include <cstdio>

namespace {

constexpr uint32_t TC_ENABLE = 0x80000000u;
constexpr uint32_t TC_SRE = 0x02000000u;

enum { DT_INVALID = 0, DT_PAGE = 1, DT_TABLE4 = 2, DT_TABLE8 = 3 };

// TC's index widths come from the guest, so a field sum can reach 32 or more: shifts by 32 or
// more give 0 instead of being undefined.
uint32_t shl(uint32_t v, int n) {
    return n >= 32 ? 0 : v << n;
}
uint32_t shr(uint32_t v, int n) {
    return n >= 32 ? 0 : v >> n;
}
// The address with its top n bits cleared: the part below the index fields.
uint32_t low_bits(uint32_t a, int n) {
    return n >= 32 ? 0 : a & (0xFFFFFFFFu >> n);
}
// The n-bit index field that starts `skip` bits from the top.
uint32_t index_field(uint32_t a, int skip, int n) {
    return n == 0 ? 0 : shr(shl(a, skip), 32 - n);
}

// Reads entry `index` of a table of 4-byte (type 2) or 8-byte (type 3) descriptors; returns the
// address long and stores the entry's type.
uint32_t read_descriptor(uint32_t table, uint32_t index, uint32_t table_type, uint32_t* type) {
    if (table_type == DT_TABLE8) {
        uint32_t at = table + 8 * index;
        *type = m68k_read_memory_32(at) & 3;
        return m68k_read_memory_32(at + 4);
    }
    uint32_t d = m68k_read_memory_32(table + 4 * index);
    *type = d & 3;
    return d;
}

uint32_t page_address(uint32_t d, uint32_t a, int used) {
    return (d & 0xFFFFFF00u) + low_bits(a, used);
}

uint64_t root_get(const uint32_t* rp) {
    return (uint64_t(rp[0]) << 32) | rp[1];
}
void root_set(uint32_t* rp, uint64_t v) {
    rp[0] = uint32_t(v >> 32);
    rp[1] = uint32_t(v);
}

} // namespace

uint32_t pmmu_translate_addr(uint32_t addr_in) {
    const uint32_t tc = m68ki_cpu.tc;
    const int is = (tc >> 16) & 0xF, tia = (tc >> 12) & 0xF, tib = (tc >> 8) & 0xF, tic = (tc >> 4) & 0xF;
    const uint32_t* root = ((tc & TC_SRE) && m68ki_cpu.flag_s) ? m68ki_cpu.srp : m68ki_cpu.crp;
    const uint32_t root_type = root[0] & 3;
    if (root_type != DT_TABLE4 && root_type != DT_TABLE8) fatalerror("680x0 PMMU: Unhandled root mode\n");

    uint32_t type_a, type_b, type_c;
    uint32_t d = read_descriptor(root[1] & ~3u, index_field(addr_in, is, tia), root_type, &type_a);
    if (type_a == DT_PAGE) return page_address(d, addr_in, is + tia);
    if (type_a == DT_INVALID)
        fatalerror("680x0 PMMU: Unhandled Table A mode %d (addr_in %08x)\n", 0, addr_in);

    d = read_descriptor(d & 0xFFFFFFF0u, index_field(addr_in, is + tia, tib), type_a, &type_b);
    if (type_b == DT_PAGE) return page_address(d, addr_in, is + tia + tib);
    if (type_b == DT_INVALID)
        fatalerror("680x0 PMMU: Unhandled Table B mode %d (addr_in %08x PC %x)\n", 0, addr_in, m68ki_cpu.pc);

    d = read_descriptor(d & 0xFFFFFFF0u, index_field(addr_in, is + tia + tib, tic), type_b, &type_c);
    if (type_c != DT_PAGE)
        fatalerror("680x0 PMMU: Unhandled Table B mode %d (addr_in %08x PC %x)\n", int(type_b), addr_in,
                   m68ki_cpu.pc);
    return page_address(d, addr_in, is + tia + tib + tic);
}

void m68881_mmu_ops(void) {
    const int ea = int(REG_IR & 0x3F);
    if ((REG_IR & 0xFF80) == 0xF080) {
        std::fprintf(stderr, "680x0: unhandled PBcc\n");
        return;
    }
    const uint32_t w2 = m68ki_read_imm_16();
    if ((w2 & 0xFDE0) == 0x2000) {
        std::fprintf(stderr, "680x0: unhandled PLOAD\n");
        return;
    }
    if ((w2 & 0xE200) == 0x2000) {
        std::fprintf(stderr, "680x0: unhandled PFLUSH PC=%x\n", m68ki_cpu.pc);
        return;
    }
    if (w2 == 0xA000) {
        std::fprintf(stderr, "680x0: unhandled PFLUSHR\n");
        return;
    }
    if (w2 == 0x2800) {
        std::fprintf(stderr, "680x0: unhandled PVALID1\n");
        return;
    }
    if ((w2 & 0xFFF8) == 0x2C00) {
        std::fprintf(stderr, "680x0: unhandled PVALID2\n");
        return;
    }
    const bool to_memory = (w2 >> 9) & 1;
    switch (w2 >> 13) {
        case 0:
        case 2: {
            const uint32_t reg = (w2 >> 10) & 7;
            if (to_memory) {
                switch (reg) {
                    case 0: WRITE_EA_32(ea, m68ki_cpu.tc); break;
                    case 2: WRITE_EA_64(ea, root_get(m68ki_cpu.srp)); break;
                    case 3: WRITE_EA_64(ea, root_get(m68ki_cpu.crp)); break;
                    default:
                        std::fprintf(stderr, "680x0: PMOVE from unknown MMU register %x, PC %x\n", reg,
                                     m68ki_cpu.pc);
                }
            } else {
                switch (reg) {
                    case 0:
                        m68ki_cpu.tc = READ_EA_32(ea);
                        m68ki_cpu.pmmu_enabled = (m68ki_cpu.tc & TC_ENABLE) ? 1 : 0;
                        break;
                    case 2: root_set(m68ki_cpu.srp, READ_EA_64(ea)); break;
                    case 3: root_set(m68ki_cpu.crp, READ_EA_64(ea)); break;
                    default:
                        std::fprintf(stderr, "680x0: PMOVE to unknown MMU register %x, PC %x\n", reg,
                                     m68ki_cpu.pc);
                }
            }
            break;
        }
        case 3:
            if (to_memory)
                WRITE_EA_32(ea, m68ki_cpu.mmusr);
            else
                m68ki_cpu.mmusr = uint16_t(READ_EA_32(ea));
            break;
        case 4: std::fprintf(stderr, "680x0: unhandled PTEST\n"); break;
        default:
            std::fprintf(stderr, "680x0: unknown PMOVE mode %x (modes %04x) (PC %x)\n", w2 >> 13, w2,
                         m68ki_cpu.pc);
    }
}
