// Stand-in for the native-code runtime until it lands: no recompiled routine runs, so no
// verification is ever pending.
#include "native/vexa_native.h"

#include <cstdio>

int vexa_native_verify_pending(void) {
    return 0;
}

// No routine is ever installed: zero statistics, empty profiles.
void vexa_native_set_filter(const uint32_t*, int, const uint32_t*, int) {}

void vexa_native_enable(vexa_machine_t*, int) {}

int vexa_native_profile_load(const char* path) {
    FILE* f = path ? std::fopen(path, "r") : nullptr;
    if (!f) return -1;
    std::fclose(f);
    return 0;
}

int vexa_native_profile_load_string(const char*) {
    return 0;
}

const char kz_native_profile_text[] = "";

void kz_native_allow_unprofiled(void) {}

int vexa_native_profile_save(const char* path) {
    FILE* f = path ? std::fopen(path, "w") : nullptr;
    if (!f) return -1;
    std::fputs("# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n", f);
    return std::fclose(f) == 0 ? 0 : -1;
}

void vexa_native_report(FILE* out) {
    std::fprintf(out, "native: 0 hooks, 0 calls, 0 bailouts (0 after MMIO writes)\n");
}

void vexa_native_stats(native_stats_t* out) {
    if (out) *out = native_stats_t{};
}
