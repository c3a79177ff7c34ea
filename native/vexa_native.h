// Native-code runtime: the instruction hook that runs recompiled routines in place of interpreted
// code, the RAM journal and roll-back, verify mode, routine filters, the profile and the report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <sys/types.h>

struct vexa_machine_t;

// Main-CPU program addresses a row can have: the program ROM.
constexpr uint32_t NATIVE_PC_LIMIT = 0x1FFFFF;
// Verify mode: every visit of a row is sampled up to this many, then one in NATIVE_VERIFY_EVERY.
constexpr uint64_t NATIVE_VERIFY_FIRST = 300;
constexpr uint64_t NATIVE_VERIFY_EVERY = 256;
// Hook visits a pending verification may take before it is given up.
constexpr uint64_t NATIVE_VERIFY_TIMEOUT = 4000000;
// Mismatches of one row that are printed; later ones are only counted.
constexpr uint64_t NATIVE_VERIFY_PRINTED = 3;
// Profile counts at or above this many cycles are not believed (a native call that long would be
// seconds of emulated time); such lines are passed over.
constexpr uint64_t NATIVE_COST_CAP = 100000000;
// Memory accesses (accessor calls, a word or a long counting once) that one native call may make
// before it is taken to have run away on bad data. The longest legitimate call known makes about 1.1
// million; a call past this budget is stopped, rolled back like a bail-out and left to the
// interpreter, whose watchdog then acts as the board's would.
constexpr uint64_t NATIVE_CALL_BUDGET = uint64_t(32) << 20;
// RAM journal entries (one per RAM byte written) one native call may need; the longest legitimate
// call known writes about a million. A call whose journal would grow past this is stopped the same
// way, so the journal never holds more (128 MB). The port-write log of a verification has the same
// bound.
constexpr size_t NATIVE_JOURNAL_LIMIT = size_t(16) << 20;

// Totals over all recompiled routines. A nonzero `hooks` means native code is installed.
struct native_stats_t {
    uint32_t hooks;
    uint64_t calls;
    uint64_t bailouts;
    uint64_t mmio_bailouts;
    uint64_t verified;
    uint64_t mismatches;
    uint64_t native_cycles;
    uint64_t runaways; // calls stopped for running away (counted among the bail-outs too)
};

// The counters and profile settings of one table row.
struct native_entry_stats_t {
    uint64_t calls;
    uint64_t bailouts;
    uint64_t mmio_bailouts;
    uint64_t verified;
    uint64_t mismatches;
    uint64_t interp_cycles;
    uint64_t verify_seen;
    int32_t cost;    // cycles charged per native call; 0: the row does not run in normal mode
    int32_t blocked; // nonzero: the row never runs natively
    uint64_t native_cycles;
    uint64_t runaways; // calls stopped by the call budget or the journal limit
};

// Routine filters for the next vexa_native_enable: only the listed addresses (when the only list
// is not empty), never the skipped ones. Copies are kept.
void vexa_native_set_filter(const uint32_t* only, int only_count, const uint32_t* skip, int skip_count);
struct native_entry_t;
// The table of entry routines the hook may run (ascending by address), for every set-up after.
// The runtime links no table of its own: the program hands over the real one, a test its own.
// vexa_native_enable without a table handed over ends the process with a line that says so.
void vexa_native_set_table(const native_entry_t* rows, int count);
// Installs the instruction hook on the machine's main CPU; verify nonzero selects verify mode.
void vexa_native_enable(vexa_machine_t* m, int verify);
// The interpreter's instruction hook.
void kz_hook(unsigned int pc);
// Copies the totals; safe to call from another thread while the emulation runs.
void vexa_native_stats(native_stats_t* out);
// The record of a table row, null before vexa_native_enable or for a row that does not exist.
const native_entry_stats_t* kz_native_entry_stats(int row);

// Nonzero while a verification is pending: the recompiled run is done and the interpreter is still
// running the same routine for real. The frame scheduler lets it finish before interrupt level 2.
int vexa_native_verify_pending(void);
// The machine's write observer while a verification is pending: logs the interpreter's port writes.
void imm_hook(uint32_t address, uint8_t value);

// The most of a profile file that is read: a profile of every routine takes some 40 KB, and a read
// with no end (a device, a file that grows) or of a huge file given by mistake must stop.
constexpr size_t KZ_PROFILE_MAX_BYTES = size_t(1) << 20;

// What a profile file was, for its messages.
struct profile_file_info_t {
    mode_t kind = 0;      // what the name is (its S_IFMT bits); 0 when nothing is there
    long long bytes = -1; // its size when it opened
    bool cut = false;     // more followed the first KZ_PROFILE_MAX_BYTES, which alone were read
};

// Profiles: from a file or an open stream (0, or -1 with errno set when it cannot be opened or read;
// then nothing is changed; `matched`, when given, gets the lines that matched a row, so that a
// file none of whose lines names a routine can be told) or from text (the lines that matched a row).
// A file is looked at before it is opened and only a regular file is opened, without waiting: for
// a name that is something else (a FIFO, a device) the result is -1 with errno 0 and info->kind
// says what it is. A file or stream is read up to `limit` bytes (KZ_PROFILE_MAX_BYTES for a file),
// to its last whole line when more follows, so that a line the limit cuts is not read as a shorter
// one; info->cut or *cut says so.
int vexa_native_profile_load(const char* path, int* matched = nullptr, profile_file_info_t* info = nullptr);
int vexa_native_profile_load_stream(FILE* f, int* matched = nullptr, size_t limit = SIZE_MAX,
                                    bool* cut = nullptr);
int vexa_native_profile_load_string(const char* text);
// The built-in profile text.
extern const char kz_native_profile_text[];
// Lets routines the profile does not list run (they still need a cost).
void kz_native_allow_unprofiled(void);
// Writes the profile gathered in verify mode; 0, or -1 when the file cannot be written whole.
int vexa_native_profile_save(const char* path);
// The native-code report: a summary line, then one line per routine called at least once.
void vexa_native_report(FILE* out);

// Byte-bus accesses of recompiled code on the enabled machine, with the journal and the port-write
// rules of native calls.
uint32_t kz_nb_rd8(uint32_t address);
uint32_t kz_nb_rd16(uint32_t address);
uint32_t kz_nb_rd32(uint32_t address);
void kz_nb_wr8(uint32_t address, uint32_t value);
void kz_nb_wr16(uint32_t address, uint32_t value);
void kz_nb_wr32(uint32_t address, uint32_t value);
uint8_t* kz_nb_ptr(uint32_t address);
uint32_t kz_nb_eeprom_advance(uint64_t ns);

// Test seam: the call budget and the journal limit (a power of two from 4096 up, so that the
// journal's doubling lands on it); 0 restores each one's default.
void kz_native_set_limits(uint64_t call_budget, size_t journal_entries);

// Test seam: the allocator of the journal, the logs and the verification images (realloc-like;
// null restores the C library's).
using kz_native_realloc_fn = void* (*)(void* old, size_t bytes);
void kz_native_set_allocator(kz_native_realloc_fn fn);
