// Operand access of the FPU and PMMU instructions: one operand through the 6-bit
// effective-address field of the current opcode, in the FPU's memory images. Each call decodes
// the field itself (fetching its extension words), so several calls on one field fetch again.
#pragma once

#include "cpu/softfloat.h"

#include <cstdint>

// Sources, sign-extended to 32 bits for byte and word.
uint32_t READ_EA_8(int ea);
uint32_t READ_EA_16(int ea);
uint32_t READ_EA_32(int ea);
uint64_t READ_EA_64(int ea);
// For mode 5, (d16,An), the caller passes the address An + d16 in di_addr.
floatx80 READ_EA_FPE(int ea, uint32_t di_addr);
floatx80 READ_EA_PACK(int ea);

void WRITE_EA_8(int ea, uint8_t data);
void WRITE_EA_16(int ea, uint16_t data);
void WRITE_EA_32(int ea, uint32_t data);
void WRITE_EA_64(int ea, uint64_t data);
void WRITE_EA_FPE(int ea, uint32_t di_addr, floatx80 value);
void WRITE_EA_PACK(int ea, int32_t k, floatx80 value);
