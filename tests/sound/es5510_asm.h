// Test-only encoder of ES5510 instruction words and a loader that goes through the host port
// the way a sound program does.
#pragma once

#include <cstdint>
#include <functional>

namespace es5510_asm {

enum Op {
    ADD_SAT = 0,
    SUB_SAT,
    ADD,
    SUB,
    CMP,
    AND,
    OR,
    XOR,
    ABS,
    MOV,
    SHL2,
    SHL8,
    SHL15,
    DIFFMAX,
    SHR1,
    END = 15
};
// Delay-RAM modes.
enum Mode {
    DLY_READ = 0,
    DLY_WRITE = 1,
    TBLA_READ = 2,
    TBLA_WRITE = 3,
    TBLB_READ = 4,
    DLY_DUMP = 5,
    PORT_READ = 6,
    PORT_WRITE = 7
};

// Special registers as the program names them.
enum Reg {
    SER1R = 234,
    SER1L = 235,
    SER2R = 236,
    SER2L = 237,
    SER3R = 238,
    SER3L = 239,
    OUTR = 240,
    OUTL = 241,
    MACL = 242,
    MACH = 243,
    DIL = 244,
    MEMSIZ = 244,
    DLENGTH = 245,
    ABASE = 246,
    BBASE = 247,
    DBASE = 248,
    SIGREG = 249,
    CCR = 250,
    CMR = 251,
    MINUS1 = 252,
    MIN = 253,
    MAX = 254,
    ZERO = 255
};

struct Ins {
    int op = MOV;
    int a = ZERO, b = ZERO, c = ZERO, d = ZERO;
    int sel = 0, mode = PORT_READ;
    bool cond = false, acc = false;
    uint64_t word() const {
        return uint64_t(d & 0xFF) << 40 | uint64_t(c & 0xFF) << 32 | uint64_t(b & 0xFF) << 24 |
               uint64_t(a & 0xFF) << 16 | uint64_t(op & 15) << 12 | uint64_t(sel & 15) << 8 |
               uint64_t(cond) << 7 | uint64_t(acc) << 6 | uint64_t(mode & 7) << 3;
    }
};

// A no-operation: moves ZERO to ZERO, multiplies into ZERO, touches no memory.
inline Ins nop() {
    return Ins{};
}
inline Ins end() {
    Ins i;
    i.op = END;
    i.a = ZERO;
    return i;
}

using HostWrite = std::function<void(int reg, uint8_t byte)>;

// Instruction n through the instruction latch.
inline void load_instruction(const HostWrite& w, int n, uint64_t word) {
    for (int k = 0; k < 6; k++) w(3 + k, uint8_t(word >> (40 - 8 * k)));
    w(192, uint8_t(n));
}
// Register n through the register latch (any number, special registers included).
inline void load_register(const HostWrite& w, int n, uint32_t value) {
    w(0, uint8_t(value >> 16));
    w(1, uint8_t(value >> 8));
    w(2, uint8_t(value));
    w(160, uint8_t(n));
}

} // namespace es5510_asm
