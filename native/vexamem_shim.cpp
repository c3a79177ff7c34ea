// The memory shim of recompiled code: the accessors forward to the runtime's byte bus; the context
// record only carries stand-by buffers that nothing reads.
#include "native/vexamem_shim.h"

#include "native/vexa_native.h"

namespace {

// One static record serves all callers; the accessors below ignore the pointer passed to them, so
// its slots never affect an access.
native_mem_t fm;
uint8_t dummy_dpram[NATIVE_DUMMY_DPRAM_SIZE];
uint8_t dummy_eep[64];
// Shared by all addresses without a host pointer: a byte written here shows up at the next such
// address, and only eight bytes may be touched.
uint8_t scratch[8];

constexpr uint32_t EEPROM_DO_PORT = 0x4A0001;

} // namespace

native_mem_t* kz_native_fm(void) {
    // Clearing first leaves null in all but the two stand-by slots, even on a repeated call.
    for (void*& s : fm.slot) s = nullptr;
    fm.slot[NATIVE_FM_DPRAM_SLOT] = dummy_dpram;
    fm.slot[NATIVE_FM_EEPROM_SLOT] = dummy_eep;
    return &fm;
}

uint32_t rd8(native_mem_t*, uint32_t address) {
    return kz_nb_rd8(address);
}
uint32_t rd16(native_mem_t*, uint32_t address) {
    return kz_nb_rd16(address);
}
uint32_t rd32(native_mem_t*, uint32_t address) {
    return kz_nb_rd32(address);
}
void wr8(native_mem_t*, uint32_t address, uint32_t value) {
    kz_nb_wr8(address, value);
}
void wr16(native_mem_t*, uint32_t address, uint32_t value) {
    kz_nb_wr16(address, value);
}
void wr32(native_mem_t*, uint32_t address, uint32_t value) {
    kz_nb_wr32(address, value);
}

uint8_t* vexa_ptr(native_mem_t*, uint32_t address) {
    uint8_t* p = kz_nb_ptr(address);
    return p ? p : scratch;
}

uint32_t vexa_eeprom_advance(native_mem_t*, uint64_t ns) {
    return kz_nb_eeprom_advance(ns);
}

uint32_t vexa_eeprom_do(native_mem_t*) {
    // Only bit 0 is the data line: a port byte of 0xFE gives 0, 0xFF gives 1.
    return kz_nb_rd8(EEPROM_DO_PORT) & 1;
}

void vexa_set_mmio_ports(native_mem_t*) {}
