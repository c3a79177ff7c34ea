// Test bus for the sound board: routes the interpreter's bus to the active sound board the way
// the board core does, lets a test watch sound-CPU accesses, and builds boards on synthetic ROMs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sound/korvu_oq_board.h"
#include "sound/sample_rom.h"

// Main-CPU memory behind the bus while no sound board is active (64 KB, mirrored).
uint8_t* soundbus_main_ram();

// Called for every sound-CPU access before it reaches the board (size 8, 16 or 32).
using soundbus_watch_fn = std::function<void(oq_board_t*, uint32_t address, int size, bool write)>;
void soundbus_watch(soundbus_watch_fn fn);

// Entry points of the assembled test programs (sound-CPU addresses in the program ROM).
enum : uint32_t {
    PROG_IDLE = 0xC00100,         // enables interrupts and waits in STOP
    PROG_HANDLER_RTE = 0xC00200,  // an interrupt handler that only returns
    PROG_HANDLER_STOP = 0xC00300, // an interrupt handler that stops with every level masked
    PROG_BUSY = 0xC00400,         // runs instructions without ever stopping
    // Sets the timer interrupt (vector 0x40, acknowledged and counted in RAM word 0x200),
    // answers shared-RAM byte 0 plus one in byte 1, starts a steady voice on pair 0 and one on
    // pair 1 (both from sample words 0-63 of bank 0), loads a pass-through ES5510 program through
    // the host port, releases the DSP and waits.
    PROG_VOICES = 0xC00500
};

// The sound program ROM (0x180000 bytes) with the assembled test programs at the program offset.
std::vector<uint8_t> soundbus_program_rom();

// A board on the test programs and a sample ROM; the DSP worker as KZ_AUDIO_THREAD says.
struct TestBoard {
    std::vector<uint8_t> rom = soundbus_program_rom();
    SampleRom samples;
    oq_board_t* b = nullptr;
    explicit TestBoard(bool worker = false);
    ~TestBoard();
    TestBoard(const TestBoard&) = delete;
    TestBoard& operator=(const TestBoard&) = delete;
    // Sets the reset vector's program counter (sound RAM 4-7).
    void entry(uint32_t pc);
    // Sound-RAM long (big-endian), e.g. an interrupt vector.
    void ram32(uint32_t address, uint32_t value);
    // Bus accesses as the sound CPU makes them (outside a run they happen at cpu_cycles).
    void wr8(uint32_t address, uint8_t v) { oq_kelvara_bus.write8(b, address, v); }
    void wr16(uint32_t address, uint16_t v) { oq_kelvara_bus.write16(b, address, v); }
    unsigned rd8(uint32_t address) { return oq_kelvara_bus.read8(b, address); }
    unsigned rd16(uint32_t address) { return oq_kelvara_bus.read16(b, address); }
};

// The main CPU as the board core sets it up: a 68EC020 with some registers set.
void soundbus_main_cpu_setup();
