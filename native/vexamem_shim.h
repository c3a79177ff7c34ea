// The memory shim of recompiled code: the one memory context record and the entries next to the
// accessors that no recompiled routine calls.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

// Size of the stand-by buffer in slot 2 (the RAM shared with the sound CPU).
constexpr uint32_t NATIVE_DUMMY_DPRAM_SIZE = 2048;
constexpr int NATIVE_FM_DPRAM_SLOT = 2;
constexpr int NATIVE_FM_EEPROM_SLOT = 6;

// Fills the context's stand-by slots and returns its address.
native_mem_t* kz_native_fm(void);

// Host pointer of a RAM byte, or of a private scratch cell for anything else.
uint8_t* vexa_ptr(native_mem_t* fm, uint32_t address);
// Advances the EEPROM's busy time; does nothing while port writes are only being logged.
uint32_t vexa_eeprom_advance(native_mem_t* fm, uint64_t ns);
// The EEPROM data-out line as the game reads it.
uint32_t vexa_eeprom_do(native_mem_t* fm);
void vexa_set_mmio_ports(native_mem_t* fm);
