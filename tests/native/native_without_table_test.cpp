// The native runtime in a program that never hands it a routine table: the set-up ends the process
// at once with one line that names the missing hand-over, in every build type.
#include "native/vexa_native.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// The runtime keeps the machine only for its bus; the set-up must stop before using it.
vexa_machine_t* machine() {
    static char storage[1] = {0};
    return reinterpret_cast<vexa_machine_t*>(storage);
}

} // namespace

TEST(NativeWithoutTable, SetUpEndsTheProcessNamingTheHandOver) {
    EXPECT_EXIT(
        {
            vexa_native_enable(machine(), 0);
            // What a program does next with the set-up it believes it has.
            const native_entry_stats_t* s = kz_native_entry_stats(0);
            std::printf("%llu calls\n", (unsigned long long)s->calls);
            std::exit(0);
        },
        testing::KilledBySignal(SIGABRT),
        "^native runtime: no routine table was handed over \\(vexa_native_set_table\\)\n$");
}
