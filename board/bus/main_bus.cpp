// The interpreter's bus in a program that runs the Vexa board: each access goes on to the board's
// own, one direct jump. An object of its own, not a part of the board's library, so that every
// program that links it has its bus whatever the order of its libraries.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"

unsigned int m68k_read_memory_8(unsigned int address) {
    return vexa_cpu_read8(address);
}
unsigned int m68k_read_memory_16(unsigned int address) {
    return vexa_cpu_read16(address);
}
unsigned int m68k_read_memory_32(unsigned int address) {
    return vexa_cpu_read32(address);
}
void m68k_write_memory_8(unsigned int address, unsigned int value) {
    vexa_cpu_write8(address, value);
}
void m68k_write_memory_16(unsigned int address, unsigned int value) {
    vexa_cpu_write16(address, value);
}
void m68k_write_memory_32(unsigned int address, unsigned int value) {
    vexa_cpu_write32(address, value);
}
