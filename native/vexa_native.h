// Native-code runtime: the instruction hook that runs recompiled routines in place of interpreted
// code, and verify mode, as far as the board core and the front end call it.
#pragma once

// Nonzero while a verification is pending: the recompiled run is done and the interpreter is still
// running the same routine for real. The frame scheduler lets it finish before interrupt level 2.
int vexa_native_verify_pending(void);

#include <cstdint>
#include <cstdio>

struct vexa_machine_t;

// Totals over all recompiled routines. A nonzero `hooks` means native code is installed.
struct native_stats_t {
    uint32_t hooks;
    uint64_t calls;
    uint64_t bailouts;
    uint64_t mmio_bailouts;
    uint64_t verified;
    uint64_t mismatches;
    uint64_t native_cycles;
};

// Routine filters for the next vexa_native_enable: only the listed addresses (when the only list
// is not empty), never the skipped ones. Copies are kept.
void vexa_native_set_filter(const uint32_t* only, int only_count, const uint32_t* skip, int skip_count);
// Installs the instruction hook on the machine's main CPU; verify nonzero selects verify mode.
void vexa_native_enable(vexa_machine_t* m, int verify);
// Profiles: from a file (0, or -1 when it cannot be opened) or from text (the rows matched).
int vexa_native_profile_load(const char* path);
int vexa_native_profile_load_string(const char* text);
// The built-in profile text.
extern const char kz_native_profile_text[];
// Lets routines the profile does not list run.
void kz_native_allow_unprofiled(void);
// Writes the profile gathered in verify mode; 0, or -1 when the file cannot be written.
int vexa_native_profile_save(const char* path);
// The native-code report: a summary line, then one line per routine called at least once.
void vexa_native_report(FILE* out);
// Copies the totals; safe to call from another thread while the emulation runs.
void vexa_native_stats(native_stats_t* out);
