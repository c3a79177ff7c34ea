// The board's 93C46 serial EEPROM: 64 sixteen-bit words driven bit by bit through one port byte,
// with self-timed programming counted in nanoseconds of board time, kept in "eeprom.nv".
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

struct vexa_machine_t;
struct qv_file_attrs_t;

enum {
    EEPROM_WORDS = 64,
    EEPROM_FILE_BYTES = 128,
};

// Pin byte bits (bus 0x4A0013).
enum : uint8_t {
    EEPROM_PIN_DI = 0x04,
    EEPROM_PIN_CLK = 0x08,
    EEPROM_PIN_CS = 0x10,
    EEPROM_PIN_MASK = 0x1C,
};

// Protocol states.
enum : uint8_t {
    EEPROM_IDLE = 0,
    EEPROM_SELECTED = 1, // waiting for the start bit
    EEPROM_COMMAND = 2,  // receiving the 8 command bits
    EEPROM_SENDING = 3,  // shifting a word out
    EEPROM_RECEIVING = 4,
    EEPROM_DONE = 5,
};

// Decoded instructions.
enum : uint8_t {
    EEPROM_OP_READ = 1,
    EEPROM_OP_WRITE = 2,
    EEPROM_OP_ERASE = 3,
    EEPROM_OP_WRITE_DISABLE = 4,
    EEPROM_OP_WRITE_ENABLE = 5,
    EEPROM_OP_WRITE_ALL = 6,
    EEPROM_OP_ERASE_ALL = 7,
};

// Self-timed programming, in nanoseconds.
constexpr uint32_t EEPROM_WRITE_NS = 1750000;
constexpr uint32_t EEPROM_ERASE_NS = 1000000;
constexpr uint32_t EEPROM_WRITE_ALL_NS = 8000000;
constexpr uint32_t EEPROM_ERASE_ALL_NS = 8000000;

struct eeprom93c46_t {
    uint16_t data[EEPROM_WORDS];
    uint8_t state;
    uint8_t pins; // last pin byte, masked to bits 2-4
    uint8_t write_enabled;
    uint8_t opcode;
    uint8_t addr;
    int32_t bits;     // bits clocked in the current phase
    uint32_t cmd;     // command shift register
    uint32_t shift;   // data shift register; in the sending state bit 31 is data out
    uint32_t busy_ns; // remaining programming time; 0 = ready
};

// Power-on state: idle, write-disabled, every word 0xFFFF.
void vexa_eeprom_init(eeprom93c46_t* e);

// The game's write of the pin byte: bit 4 chip select, bit 3 clock, bit 2 data in.
void vexa_eeprom_write_pins(eeprom93c46_t* e, uint8_t value);

// The data-out line (0 or 1); no side effect.
int kz_eeprom_do(const eeprom93c46_t* e);

// Counts the busy time down by ns, not below 0; returns the busy time left.
uint32_t kz_eeprom_advance(eeprom93c46_t* e, uint64_t ns);

// What a load found at the path, so that the caller can tell a missing file (the normal first
// start) from one whose bytes were not all used.
struct eeprom_file_info_t {
    long long bytes = -1; // the size of a plain file; -1 for no file or anything else
    int error = 0;        // the C library's reason when the file could not be read (ENOENT: none)
    bool regular = false; // a plain file, which a save would replace
    mode_t kind = 0;      // what the name is (its S_IFMT bits, through links); 0: nothing there
};

// Reads "eeprom.nv" (128 bytes, each word low byte first) into the machine's EEPROM words; of a
// longer file only the first 128 bytes are read. 0, or -1 with the words unchanged when the file
// cannot be read or is shorter than 128 bytes. A name that is no regular file (a FIFO, a device)
// is not opened, so the load never waits on it: -1 with `kind` saying what it is and no error.
// `info`, when given, says what was found.
int vexa_eeprom_load(vexa_machine_t* m, const char* path, eeprom_file_info_t* info = nullptr);

// Writes the words to path through a temporary file beside it that replaces the old file only
// once it is complete; a file not there yet takes `as_new` when it is given. A name that is no
// regular file is not written into. 0, or -1 with the old file left as it was and, when `err` is
// given, the reason in it ("it is a FIFO, not a regular file").
int vexa_eeprom_save(vexa_machine_t* m, const char* path, char* err = nullptr, size_t err_size = 0,
                     const qv_file_attrs_t* as_new = nullptr);

// The same on the EEPROM record itself.
int kz_eeprom_load_file(eeprom93c46_t* e, const char* path, eeprom_file_info_t* info = nullptr);
int kz_eeprom_save_file(const eeprom93c46_t* e, const char* path, char* err = nullptr, size_t err_size = 0,
                        const qv_file_attrs_t* as_new = nullptr);
