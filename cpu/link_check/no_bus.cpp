// A bus that answers nothing, for the programs that link a library alone to prove it names every
// library it uses: those programs never run the interpreter, so any access here is a fault.
#include "cpu/m68kcpu.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void no_bus(const char* what, unsigned int address) {
    std::fprintf(stderr, "interpreter: %s at %08X in a program linked without a bus\n", what, address);
    std::abort();
}

} // namespace

unsigned int m68k_read_memory_8(unsigned int address) {
    no_bus("byte read", address);
}
unsigned int m68k_read_memory_16(unsigned int address) {
    no_bus("word read", address);
}
unsigned int m68k_read_memory_32(unsigned int address) {
    no_bus("long read", address);
}
void m68k_write_memory_8(unsigned int address, unsigned int) {
    no_bus("byte write", address);
}
void m68k_write_memory_16(unsigned int address, unsigned int) {
    no_bus("word write", address);
}
void m68k_write_memory_32(unsigned int address, unsigned int) {
    no_bus("long write", address);
}
