// Test bus for the sound board.
#include "support/soundbus/soundbus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/m68kcpu.h"

namespace {

// Backs the CPU core's memory callbacks while no sound board is active; addresses wrap at 64 KB.
uint8_t main_ram[0x10000];
soundbus_watch_fn watch;

// Only the reported address is cut to 24 bits; the board's bus receives the full one.
inline void seen(oq_board_t* b, uint32_t a, int size, bool write) {
    if (watch) watch(b, a & 0xFFFFFF, size, write);
}

} // namespace

uint8_t* soundbus_main_ram() {
    return main_ram;
}
void soundbus_watch(soundbus_watch_fn fn) {
    watch = std::move(fn);
}

// Each callback asks anew which side is running: an active board gets the access through its own
// bus after the watcher has been told, otherwise main_ram answers and the watcher hears nothing.
unsigned int m68k_read_memory_8(unsigned int a) {
    if (oq_board_t* b = oq_kelvara_active()) {
        seen(b, a, 8, false);
        return oq_kelvara_bus.read8(b, a);
    }
    return main_ram[a & 0xFFFF];
}

unsigned int m68k_read_memory_16(unsigned int a) {
    if (oq_board_t* b = oq_kelvara_active()) {
        seen(b, a, 16, false);
        return oq_kelvara_bus.read16(b, a);
    }
    // Each byte wraps by itself: a read at 0xFFFF takes its low byte from 0.
    return unsigned(main_ram[a & 0xFFFF]) << 8 | main_ram[(a + 1) & 0xFFFF];
}

unsigned int m68k_read_memory_32(unsigned int a) {
    if (oq_board_t* b = oq_kelvara_active()) {
        // Reported as one 32-bit access, not as two words.
        seen(b, a, 32, false);
        return oq_kelvara_bus.read32(b, a);
    }
    return m68k_read_memory_16(a) << 16 | m68k_read_memory_16(a + 2);
}

void m68k_write_memory_8(unsigned int a, unsigned int v) {
    if (oq_board_t* b = oq_kelvara_active()) {
        seen(b, a, 8, true);
        oq_kelvara_bus.write8(b, a, v);
        return;
    }
    main_ram[a & 0xFFFF] = uint8_t(v);
}

void m68k_write_memory_16(unsigned int a, unsigned int v) {
    if (oq_board_t* b = oq_kelvara_active()) {
        seen(b, a, 16, true);
        oq_kelvara_bus.write16(b, a, v);
        return;
    }
    main_ram[a & 0xFFFF] = uint8_t(v >> 8);
    main_ram[(a + 1) & 0xFFFF] = uint8_t(v);
}

void m68k_write_memory_32(unsigned int a, unsigned int v) {
    if (oq_board_t* b = oq_kelvara_active()) {
        seen(b, a, 32, true);
        oq_kelvara_bus.write32(b, a, v);
        return;
    }
    m68k_write_memory_16(a, v >> 16);
    m68k_write_memory_16(a + 2, v & 0xFFFF);
}

// Places the file at OQ_PROGRAM_BASE in a zeroed image and ignores what does not fit. A missing
// file, or one under 8 bytes, aborts the test process.
std::vector<uint8_t> soundbus_program_rom() {
    std::vector<uint8_t> rom(OQ_ROM_BYTES, 0);
    FILE* f = std::fopen(QV_SOUND_PROGS_BIN, "rb");
    if (!f) {
        std::fprintf(stderr, "soundbus: cannot open %s\n", QV_SOUND_PROGS_BIN);
        std::abort();
    }
    const size_t n = std::fread(rom.data() + OQ_PROGRAM_BASE, 1, OQ_ROM_BYTES - OQ_PROGRAM_BASE, f);
    std::fclose(f);
    if (n < 8) {
        std::fprintf(stderr, "soundbus: %s is too short\n", QV_SOUND_PROGS_BIN);
        std::abort();
    }
    return rom;
}

TestBoard::TestBoard(bool worker) {
    // The variable is set only around oq_create(). Removing it afterwards also drops any value the
    // process inherited.
    setenv("KZ_AUDIO_THREAD", worker ? "1" : "0", 1);
    b = oq_create(rom.data(), samples.data());
    unsetenv("KZ_AUDIO_THREAD");
}

TestBoard::~TestBoard() {
    oq_destroy(b);
}

// Long 4 is the initial-PC slot of the 68000 reset vectors.
void TestBoard::entry(uint32_t pc) {
    ram32(4, pc);
}

void TestBoard::ram32(uint32_t a, uint32_t v) {
    for (int i = 0; i < 4; i++) b->ram[(a + uint32_t(i)) & 0xFFFF] = uint8_t(v >> (24 - 8 * i));
}

// Leaves known values in D3, A2 and PC for later comparison. The core is not reset, so PC is set
// directly rather than loaded from memory.
void soundbus_main_cpu_setup() {
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68EC020);
    m68k_set_reg(M68K_REG_D3, 0x13572468);
    m68k_set_reg(M68K_REG_A2, 0x00400100);
    m68k_set_reg(M68K_REG_PC, 0x00001234);
}
