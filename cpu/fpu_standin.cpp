// Stand-ins for the floating-point and memory-management entry points, until that part of the
// interpreter is built. The board's CPU types never reach them.
#include "cpu/m68kcpu.h"
#include "cpu/m68kfpu.h"

void m68040_fpu_op0(void) {
    fatalerror("M68kFPU: floating-point unit not built in (op %04X at %08X)\n", m68ki_cpu.ir,
               m68ki_cpu.prev_pc);
}

void m68040_fpu_op1(void) {
    fatalerror("M68kFPU: floating-point unit not built in (op %04X at %08X)\n", m68ki_cpu.ir,
               m68ki_cpu.prev_pc);
}

void m68881_mmu_ops(void) {
    fatalerror("680x0 PMMU: memory-management unit not built in (op %04X at %08X)\n", m68ki_cpu.ir,
               m68ki_cpu.prev_pc);
}

uint32_t pmmu_translate_addr(uint32_t addr_in) {
    fatalerror("680x0 PMMU: memory-management unit not built in (address %08X)\n", addr_in);
}
