// The Vexa board: the machine record, its set-up and tear-down, the main CPU's bus with its ports,
// latches and shared RAM, and the frame scheduler with the watchdog and the sound board's cycles.
#pragma once

#include "board/eeprom93c46.h"
#include "board/romset.h"

#include <cstddef>
#include <cstdint>

struct oq_board_t;

// Main-CPU clock and frame timing, in main-CPU cycles.
constexpr uint32_t MAIN_CPU_HZ = 16222940;
constexpr int32_t FRAME_CYCLES_BEFORE_IRQ2 = 265245;
constexpr int32_t FRAME_CYCLES_BEFORE_IRQ3 = 10000;
constexpr int32_t FRAME_CYCLES = FRAME_CYCLES_BEFORE_IRQ2 + FRAME_CYCLES_BEFORE_IRQ3;
constexpr int32_t SLICE_CYCLES = 1000;
constexpr int32_t VERIFY_DRAIN_CYCLES = 500;
constexpr int32_t VERIFY_DRAIN_RUNS = 4000;
constexpr int64_t WATCHDOG_CYCLES = 48000000;
constexpr int VEXA_UNMAPPED_READ_LINES = 20;

// Interrupt levels of the frame.
constexpr unsigned int VEXA_IRQ_FRAME = 2;
constexpr unsigned int VEXA_IRQ_END = 3;

// RAM sizes.
constexpr size_t VEXA_WRAM_SIZE = 0x20000;
constexpr size_t VEXA_PAL_SIZE = 0x8000;
constexpr size_t VEXA_SPR_SIZE = 0x10000;
constexpr size_t VEXA_PF_SIZE = 0xC000;
constexpr size_t VEXA_TEXT_SIZE = 0x2000;
constexpr size_t VEXA_CHR_SIZE = 0x2000;
constexpr size_t VEXA_LINE_SIZE = 0x10000;
constexpr size_t VEXA_PIVOT_SIZE = 0x10000;
constexpr size_t VEXA_DPRAM_SIZE = 0x800;
constexpr int VEXA_VCTRL_REGS = 8;

// Main-CPU address map (24-bit bus addresses).
constexpr uint32_t VEXA_ADDR_MASK = 0xFFFFFF;
constexpr uint32_t VEXA_ROM_END = 0x200000;
constexpr uint32_t VEXA_WRAM_BASE = 0x400000;
constexpr uint32_t VEXA_WRAM_END = 0x440000; // 128 KB mirrored over 256 KB
constexpr uint32_t VEXA_PAL_BASE = 0x440000;
constexpr uint32_t VEXA_PORT_BASE = 0x4A0000;
constexpr uint32_t VEXA_PORT_SIZE = 0x20;
constexpr uint32_t VEXA_LATCH_4C0000 = 0x4C0000;
constexpr uint32_t VEXA_SPR_BASE = 0x600000;
constexpr uint32_t VEXA_PF_BASE = 0x610000;
constexpr uint32_t VEXA_TEXT_BASE = 0x61C000;
constexpr uint32_t VEXA_CHR_BASE = 0x61E000;
constexpr uint32_t VEXA_LINE_BASE = 0x620000;
constexpr uint32_t VEXA_PIVOT_BASE = 0x630000;
constexpr uint32_t VEXA_VIDEO_END = 0x640000;
constexpr uint32_t VEXA_VCTRL_BASE = 0x660000;
constexpr uint32_t VEXA_DPRAM_BASE = 0xC00000;
constexpr uint32_t VEXA_SOUND_RELEASE = 0xC80000;
constexpr uint32_t VEXA_SOUND_HOLD = 0xC80100;

// Port addresses.
constexpr uint32_t VEXA_PORT_EEPROM = 0x4A0013;

using vexa_dpram_read_fn = unsigned int (*)(void* ctx, unsigned int position);
using vexa_dpram_write_fn = void (*)(void* ctx, unsigned int position, unsigned int value);
using vexa_sound_reset_fn = void (*)(void* ctx, int hold);
using vexa_write_hook_fn = void (*)(uint32_t address, uint8_t value);

struct vexa_machine_t {
    rom_region_t rom[ROM_REGION_COUNT];
    uint8_t wram[VEXA_WRAM_SIZE];
    uint8_t pal[VEXA_PAL_SIZE];
    // spr to pivot lie back to back: one image of bus 0x600000-0x63FFFF.
    uint8_t spr[VEXA_SPR_SIZE];
    uint8_t pf[VEXA_PF_SIZE];
    uint8_t text[VEXA_TEXT_SIZE];
    uint8_t chr[VEXA_CHR_SIZE];
    uint8_t line[VEXA_LINE_SIZE];
    uint8_t pivot[VEXA_PIVOT_SIZE];
    uint8_t dpram_local[VEXA_DPRAM_SIZE];
    uint32_t vctrl[VEXA_VCTRL_REGS];
    eeprom93c46_t eeprom;
    vexa_dpram_read_fn dpram_read_hook;
    vexa_dpram_write_fn dpram_write_hook;
    vexa_sound_reset_fn sound_reset_hook;
    void* hook_ctx;
    oq_board_t* sound;
    int32_t sound_cycle_rem;
    int32_t frame_carry;
    uint16_t input_buttons; // active low; input_joy follows so both can be written as one long
    uint16_t input_joy;
    uint8_t input_coins;
    uint16_t latch_4a0004;
    uint16_t latch_4a0014;
    uint16_t latch_4c0000;
    uint64_t frame;
    int64_t native_cycles_pending;
    int64_t total_cycles;
    int32_t unmapped_reads;
    int64_t watchdog_left;
    int32_t watchdog_armed;
    vexa_write_hook_fn write_hook;
    uint32_t stop_pc;
    int32_t stopped;
};

// The machine the interpreter's bus functions and vexa_cycles_now work on.
extern vexa_machine_t* G;

// Room for vexa_init's message: one line for each faulty file of a ROM set.
constexpr size_t VEXA_ERROR_SIZE = KZ_ROMSET_ERROR_SIZE;

// Set-up and tear-down. vexa_init gives 0, or -1 with a message in err: the ROM set loader's lines
// (see kz_romset_load) or one line of its own.
int vexa_init(vexa_machine_t* m, const char* zip_path, char* err, size_t err_size);
void vexa_free(vexa_machine_t* m);
void vexa_reset(vexa_machine_t* m);
void vexa_soft_reset(vexa_machine_t* m);

// The main CPU's interrupt acknowledge: every interrupt is autovectored and clears itself.
int int_ack(int level);

// Main-CPU time of G in cycles, including the slice being run.
int64_t vexa_cycles_now();

// Audio frames (two int16 each, left first) waiting in the sound board's ring, and their copy-out.
int vexa_audio_pending(vexa_machine_t* m);
int vexa_audio_render(vexa_machine_t* m, int16_t* out, int frames);

// The main bus, byte-wide.
uint8_t vexa_bus_rd8(vexa_machine_t* m, uint32_t address);
void vexa_bus_wr8(vexa_machine_t* m, uint32_t address, uint32_t value);
uint8_t* vexa_ram_ptr(vexa_machine_t* m, uint32_t address);

// The host bytes behind [a, a + len) when they are plain memory in one piece (program ROM or RAM),
// so word and long accesses can skip the byte decode. Null when any byte needs the decode. Inline:
// the interpreter's bus (board/bus/main_bus.cpp) takes this path on nearly every access.
inline const uint8_t* vexa_direct_read(const vexa_machine_t* m, uint32_t a, uint32_t len) {
    if (a + len <= VEXA_ROM_END) return m->rom[ROM_PROGRAM].data ? m->rom[ROM_PROGRAM].data + a : nullptr;
    if (a - VEXA_WRAM_BASE < VEXA_WRAM_END - VEXA_WRAM_BASE) {
        uint32_t o = a & (VEXA_WRAM_SIZE - 1);
        return o + len <= VEXA_WRAM_SIZE ? m->wram + o : nullptr;
    }
    if (a - VEXA_PAL_BASE <= VEXA_PAL_SIZE - len) return m->pal + (a - VEXA_PAL_BASE);
    // Sprite, playfield, text, character, line and pivot RAM lie back to back in bus order.
    if (a - VEXA_SPR_BASE <= (VEXA_VIDEO_END - VEXA_SPR_BASE) - len) return m->spr + (a - VEXA_SPR_BASE);
    return nullptr;
}

inline uint8_t* vexa_direct_write(vexa_machine_t* m, uint32_t a, uint32_t len) {
    if (a < VEXA_ROM_END) return nullptr;
    return const_cast<uint8_t*>(vexa_direct_read(m, a, len));
}

// Frame scheduler.
void vexa_run_frame(vexa_machine_t* m);
// The native runtime's question whether a verification is still pending, which the frame lets
// finish before interrupt level 2. Asked through a pointer the runtime sets, since the board links
// nothing of the runtime; null (the start) means none is ever pending.
void vexa_set_verify_query(int (*pending)(void));
int run_cycles(vexa_machine_t* m, int budget);

// The interpreter's optional bus functions.
void m68k_write_memory_32_pd(unsigned int address, unsigned int value);
unsigned int m68k_read_disassembler_16(unsigned int address);
unsigned int m68k_read_disassembler_32(unsigned int address);
