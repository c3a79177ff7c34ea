// The 93C46 serial EEPROM: its serial protocol, programming busy time and the "eeprom.nv" file.
#include "board/eeprom93c46.h"

#include "files/kept_file.h"
#include "board/vexa.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

// Command bits 7-6 and, for the special group, bits 5-4.
constexpr uint8_t commands[4] = {0, EEPROM_OP_WRITE, EEPROM_OP_READ, EEPROM_OP_ERASE};
// Reached only when bits 7-6 are 00, which commands[] marks with 0. For example, 0x30 has 11 in
// bits 5-4 and gives write enable.
constexpr uint8_t special[4] = {EEPROM_OP_WRITE_DISABLE, EEPROM_OP_WRITE_ALL, EEPROM_OP_ERASE_ALL,
                                EEPROM_OP_WRITE_ENABLE};

// The count stops at its maximum instead of overflowing. It must not come back to 0 during a long
// read, because 0 makes the sending state load the word again.
void count_bit(eeprom93c46_t* e) {
    if (e->bits < INT32_MAX) e->bits++;
}

// Runs on the eighth command bit and picks the next state. For example, 0x85 is 10 000101:
// commands[2] is a read, of word 5.
void decode(eeprom93c46_t* e) {
    e->addr = e->cmd & 0x3F;
    e->opcode = commands[(e->cmd >> 6) & 3];
    if (e->opcode == 0) {
        e->addr = 0;
        e->opcode = special[(e->cmd >> 4) & 3];
    }
    // The same counter now counts data bits: a read loads its word at 0, a write is complete at
    // 16.
    e->bits = 0;
    switch (e->opcode) {
        case EEPROM_OP_READ:
            // Data out shows the leading 0 bit until the first clock brings the word.
            e->shift = 0;
            e->state = EEPROM_SENDING;
            break;
        case EEPROM_OP_WRITE:
        // Data bits are taken in even when writing is disabled; program() checks the enable after
        // the last one.
        case EEPROM_OP_WRITE_ALL:
            e->shift = 0;
            e->state = EEPROM_RECEIVING;
            break;
        case EEPROM_OP_ERASE:
            if (e->write_enabled) {
                // The word changes at once; only the busy time is spread over board time.
                e->data[e->addr] = 0xFFFF;
                e->busy_ns = EEPROM_ERASE_NS;
                e->state = EEPROM_DONE;
            } else {
                e->state = EEPROM_IDLE;
            }
            break;
        case EEPROM_OP_ERASE_ALL:
            if (e->write_enabled) {
                for (uint16_t& w : e->data) w = 0xFFFF;
                e->busy_ns = EEPROM_ERASE_ALL_NS;
                e->state = EEPROM_DONE;
            } else {
                e->state = EEPROM_IDLE;
            }
            break;
        case EEPROM_OP_WRITE_DISABLE:
            e->write_enabled = 0;
            e->state = EEPROM_IDLE;
            break;
        case EEPROM_OP_WRITE_ENABLE:
            e->write_enabled = 1;
            e->state = EEPROM_IDLE;
            break;
    }
}

// Runs on the sixteenth data bit. With writing disabled the data is dropped and no busy time
// starts.
void program(eeprom93c46_t* e) {
    if (!e->write_enabled) {
        e->state = EEPROM_IDLE;
        return;
    }
    uint16_t value = e->shift & 0xFFFF;
    if (e->opcode == EEPROM_OP_WRITE) {
        e->data[e->addr] = value;
        e->busy_ns = EEPROM_WRITE_NS;
    } else {
        // Write all is not preceded by an erase on this chip, so it can only clear bits.
        for (uint16_t& w : e->data) w &= value;
        e->busy_ns = EEPROM_WRITE_ALL_NS;
    }
    e->state = EEPROM_DONE;
}

} // namespace

void vexa_eeprom_init(eeprom93c46_t* e) {
    memset(e, 0, sizeof *e);
    for (uint16_t& w : e->data) w = 0xFFFF;
}

void vexa_eeprom_write_pins(eeprom93c46_t* e, uint8_t value) {
    uint8_t changed = e->pins ^ value;
    // Stored before the chip select test returns, so a clock that rose together with chip select
    // is not taken for a new edge on the next write.
    e->pins = value & EEPROM_PIN_MASK;
    if (changed & EEPROM_PIN_CS) {
        // Selecting or deselecting only changes the state, even when the clock rose with it.
        e->state = (value & EEPROM_PIN_CS) ? EEPROM_SELECTED : EEPROM_IDLE;
        return;
    }
    // Only a rising clock moves data. From 0x10 to 0x1C the clock rises with data in at 1; going
    // back to 0x10 does nothing.
    if (!((changed & EEPROM_PIN_CLK) && (value & EEPROM_PIN_CLK))) return;
    uint32_t d = (value & EEPROM_PIN_DI) ? 1 : 0;
    switch (e->state) {
        case EEPROM_SELECTED:
            // Leading 0 bits are skipped, and a start bit is ignored while programming is still
            // running.
            if (d && e->busy_ns == 0) {
                e->bits = 0;
                e->cmd = 0;
                e->state = EEPROM_COMMAND;
            }
            break;
        case EEPROM_COMMAND:
            e->cmd = e->cmd << 1 | d;
            count_bit(e);
            if (e->bits == 8) decode(e);
            break;
        case EEPROM_SENDING:
            // The first clock puts the word in the upper half, so its bit 15 is on data out. For
            // 0x8001, shift is 0x80010000 (out 1), then 0x00020001 (out 0); the sixteenth clock
            // shows bit 0.
            if (e->bits == 0)
                e->shift = static_cast<uint32_t>(e->data[e->addr]) << 16;
            else
                e->shift = e->shift << 1 | 1;
            count_bit(e);
            break;
        case EEPROM_RECEIVING:
            e->shift = e->shift << 1 | d;
            count_bit(e);
            if (e->bits == 16) program(e);
            break;
        default: break;
    }
}

int kz_eeprom_do(const eeprom93c46_t* e) {
    switch (e->state) {
        // After programming, selecting the chip again lets the game poll this line: 0 while busy,
        // 1 when ready.
        case EEPROM_SELECTED: return e->busy_ns == 0 ? 1 : 0;
        case EEPROM_SENDING: return static_cast<int>(e->shift >> 31);
        default: return 1;
    }
}

uint32_t kz_eeprom_advance(eeprom93c46_t* e, uint64_t ns) {
    // Comparing in 64 bits first keeps the cast exact, since ns is then below busy_ns. With
    // 1750000 left, 1000000 ns leaves 750000.
    e->busy_ns = ns >= e->busy_ns ? 0 : e->busy_ns - static_cast<uint32_t>(ns);
    return e->busy_ns;
}

int kz_eeprom_load_file(eeprom93c46_t* e, const char* path, eeprom_file_info_t* info) {
    eeprom_file_info_t found;
    // A local record stands in for a null info, so the code below can fill it without tests.
    if (!info) info = &found;
    *info = eeprom_file_info_t();
    FILE* f = qv_open_kept_file(path, &info->kind, &info->error);
    if (!f) return -1;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        info->regular = true;
        info->bytes = static_cast<long long>(st.st_size);
    }
    // A longer file is read for its first image; what follows it is not the chip's.
    uint8_t buf[EEPROM_FILE_BYTES];
    // Cleared so that an older errno is not reported as the reason for this read.
    errno = 0;
    size_t n = fread(buf, 1, sizeof buf, f);
    bool bad = ferror(f) != 0;
    if (bad) info->error = errno ? errno : EIO;
    fclose(f);
    // A short file fails without setting an error here; info->bytes shows its size. The words are
    // assigned only after this check.
    if (bad || n != EEPROM_FILE_BYTES) return -1;
    for (int i = 0; i < EEPROM_WORDS; i++)
        e->data[i] = static_cast<uint16_t>(buf[2 * i] | buf[2 * i + 1] << 8);
    return 0;
}

int kz_eeprom_save_file(const eeprom93c46_t* e, const char* path, char* err, size_t err_size,
                        const qv_file_attrs_t* as_new) {
    if (!path || !*path) {
        if (err && err_size) snprintf(err, err_size, "%s", "no file name");
        return -1;
    }
    uint8_t buf[EEPROM_FILE_BYTES];
    for (int i = 0; i < EEPROM_WORDS; i++) {
        // Low byte first on any host, matching the load: 0x1234 is stored as 0x34, 0x12.
        buf[2 * i] = e->data[i] & 0xFF;
        buf[2 * i + 1] = e->data[i] >> 8;
    }
    // The old file is replaced only by a complete new one: a full disk or a failing write leaves
    // the settings the player had.
    return qv_save_kept_file(path, buf, sizeof buf, as_new, err, err_size);
}

// Replaces only the words; protocol state, pins, write enable and busy time stay as they are.
int vexa_eeprom_load(vexa_machine_t* m, const char* path, eeprom_file_info_t* info) {
    return kz_eeprom_load_file(&m->eeprom, path, info);
}

int vexa_eeprom_save(vexa_machine_t* m, const char* path, char* err, size_t err_size,
                     const qv_file_attrs_t* as_new) {
    return kz_eeprom_save_file(&m->eeprom, path, err, err_size, as_new);
}
