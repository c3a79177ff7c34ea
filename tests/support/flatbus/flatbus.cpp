// The flat test bus: 16 MB of RAM behind the interpreter's six bus functions.
#include "support/flatbus/flatbus.h"

#include "cpu/m68kcpu.h"

#include <cstring>

namespace {

uint8_t g_ram[FLATBUS_SIZE];
bool g_log_on = false;
std::vector<flatbus_access_t> g_log;

// The address is kept as the interpreter gave it, before masking, so a case can see bits above the
// bus width.
inline void log_access(uint32_t a, uint32_t v, uint8_t size, bool write) {
    if (g_log_on) g_log.push_back({a, v, size, write});
}

} // namespace

// Direct access through this pointer is neither masked nor logged.
uint8_t* flatbus_ram(void) {
    return g_ram;
}

// Empties the log too, but leaves logging on or off as it was.
void flatbus_clear(void) {
    std::memset(g_ram, 0, sizeof(g_ram));
    g_log.clear();
}

void flatbus_log_enable(bool on) {
    g_log_on = on;
}
// This is the live log, not a copy: later accesses add to it and a clear empties it.
const std::vector<flatbus_access_t>& flatbus_log(void) {
    return g_log;
}
void flatbus_log_clear(void) {
    g_log.clear();
}

uint8_t flatbus_peek8(uint32_t a) {
    return g_ram[a & FLATBUS_MASK];
}
// Big-endian, with each byte masked by itself, so a word at 0xFFFFFF takes its low byte from
// address 0.
uint16_t flatbus_peek16(uint32_t a) {
    return (uint16_t)(flatbus_peek8(a) << 8 | flatbus_peek8(a + 1));
}
uint32_t flatbus_peek32(uint32_t a) {
    return (uint32_t)flatbus_peek16(a) << 16 | flatbus_peek16(a + 2);
}
void flatbus_poke8(uint32_t a, uint8_t v) {
    g_ram[a & FLATBUS_MASK] = v;
}
void flatbus_poke16(uint32_t a, uint16_t v) {
    flatbus_poke8(a, (uint8_t)(v >> 8));
    flatbus_poke8(a + 1, (uint8_t)v);
}
void flatbus_poke32(uint32_t a, uint32_t v) {
    flatbus_poke16(a, (uint16_t)(v >> 16));
    flatbus_poke16(a + 2, (uint16_t)v);
}
void flatbus_load_words(uint32_t a, const uint16_t* words, size_t count) {
    for (size_t i = 0; i < count; i++) flatbus_poke16(a + 2 * (uint32_t)i, words[i]);
}

unsigned int m68k_read_memory_8(unsigned int address) {
    uint32_t v = g_ram[address & FLATBUS_MASK];
    log_access(address, v, 8, false);
    return v;
}

unsigned int m68k_read_memory_16(unsigned int address) {
    uint32_t a = address & FLATBUS_MASK;
    // The direct read needs a + 1 inside the array; the last byte goes through the peek, which
    // wraps.
    uint32_t v = (a < FLATBUS_SIZE - 1) ? (uint32_t)(g_ram[a] << 8 | g_ram[a + 1]) : flatbus_peek16(a);
    log_access(address, v, 16, false);
    return v;
}

unsigned int m68k_read_memory_32(unsigned int address) {
    uint32_t a = address & FLATBUS_MASK;
    uint32_t v;
    // 0xFFFFFC is the last address whose four bytes all fit; the three above it take the wrapping
    // path.
    if (a < FLATBUS_SIZE - 3)
        v = (uint32_t)g_ram[a] << 24 | (uint32_t)g_ram[a + 1] << 16 | (uint32_t)g_ram[a + 2] << 8 |
            g_ram[a + 3];
    else
        v = flatbus_peek32(a);
    log_access(address, v, 32, false);
    return v;
}

void m68k_write_memory_8(unsigned int address, unsigned int value) {
    // Cut to the bits actually stored, so the log doesn't show leftovers from the upper register
    // bits.
    log_access(address, value & 0xFF, 8, true);
    g_ram[address & FLATBUS_MASK] = (uint8_t)value;
}

void m68k_write_memory_16(unsigned int address, unsigned int value) {
    log_access(address, value & 0xFFFF, 16, true);
    flatbus_poke16(address, (uint16_t)value);
}

// Logged once as a 32-bit access; the pokes beneath add no entries of their own.
void m68k_write_memory_32(unsigned int address, unsigned int value) {
    log_access(address, value, 32, true);
    flatbus_poke32(address, value);
}
