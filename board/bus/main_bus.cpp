// The interpreter's bus in a program that runs the Vexa board. A library of its own, not a part of
// the board's, which every program that names it links whole: it has its bus whatever the order of
// its libraries.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "sound/korvu_oq.h"

// The sound CPU's map while the sound board's context is loaded (oq_kelvara_active), else the main
// bus of G. Word and long accesses are byte accesses at ascending addresses, composed big-endian;
// plain memory in one piece is read or written directly, with the same result.

unsigned int m68k_read_memory_8(unsigned int address) {
    if (oq_board_t* b = oq_kelvara_active()) return oq_kelvara_bus.read8(b, address);
    return G ? vexa_bus_rd8(G, address) : 0;
}

unsigned int m68k_read_memory_16(unsigned int address) {
    if (oq_board_t* b = oq_kelvara_active()) return oq_kelvara_bus.read16(b, address);
    vexa_machine_t* m = G;
    if (!m) return 0;
    if (const uint8_t* p = vexa_direct_read(m, address & VEXA_ADDR_MASK, 2)) return p[0] << 8 | p[1];
    unsigned int hi = vexa_bus_rd8(m, address);
    return hi << 8 | vexa_bus_rd8(m, address + 1);
}

unsigned int m68k_read_memory_32(unsigned int address) {
    if (oq_board_t* b = oq_kelvara_active()) return oq_kelvara_bus.read32(b, address);
    vexa_machine_t* m = G;
    if (!m) return 0;
    if (const uint8_t* p = vexa_direct_read(m, address & VEXA_ADDR_MASK, 4))
        return static_cast<unsigned int>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    unsigned int v = 0;
    for (unsigned int i = 0; i < 4; i++) v = v << 8 | vexa_bus_rd8(m, address + i);
    return v;
}

void m68k_write_memory_8(unsigned int address, unsigned int value) {
    if (oq_board_t* b = oq_kelvara_active()) {
        oq_kelvara_bus.write8(b, address, value);
        return;
    }
    if (G) vexa_bus_wr8(G, address, value & 0xFF);
}

void m68k_write_memory_16(unsigned int address, unsigned int value) {
    if (oq_board_t* b = oq_kelvara_active()) {
        oq_kelvara_bus.write16(b, address, value);
        return;
    }
    vexa_machine_t* m = G;
    if (!m) return;
    if (uint8_t* p = vexa_direct_write(m, address & VEXA_ADDR_MASK, 2)) {
        p[0] = static_cast<uint8_t>(value >> 8);
        p[1] = static_cast<uint8_t>(value);
        return;
    }
    vexa_bus_wr8(m, address, (value >> 8) & 0xFF);
    vexa_bus_wr8(m, address + 1, value & 0xFF);
}

void m68k_write_memory_32(unsigned int address, unsigned int value) {
    if (oq_board_t* b = oq_kelvara_active()) {
        oq_kelvara_bus.write32(b, address, value);
        return;
    }
    vexa_machine_t* m = G;
    if (!m) return;
    if (uint8_t* p = vexa_direct_write(m, address & VEXA_ADDR_MASK, 4)) {
        p[0] = static_cast<uint8_t>(value >> 24);
        p[1] = static_cast<uint8_t>(value >> 16);
        p[2] = static_cast<uint8_t>(value >> 8);
        p[3] = static_cast<uint8_t>(value);
        return;
    }
    for (unsigned int i = 0; i < 4; i++) vexa_bus_wr8(m, address + i, (value >> (24 - 8 * i)) & 0xFF);
}
