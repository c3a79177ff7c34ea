// Entry points of the floating-point and memory-management part of the 68000-family
// interpreter. The integer core calls them from its line-1111 handlers and its bus access.
#pragma once

#include <cstdint>

// Floating-point words 0xF200-0xF2FF and 0xF300-0xF3FF (68EC030, 68030, 68EC040, 68040).
void m68040_fpu_op0(void);
void m68040_fpu_op1(void);

// PMMU words 0xF000-0xF1FF on the 68030 and 68040.
void m68881_mmu_ops(void);

// Logical to physical address while pmmu_enabled is set; the caller masks the result.
uint32_t pmmu_translate_addr(uint32_t addr_in);
