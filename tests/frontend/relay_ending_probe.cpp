// A small program that starts the relay of the standard streams as a windowed run does, prints a
// backlog of lines and then ends the way its argument names: the endings a windowed run can meet
// but a test cannot steer it into (an unimplemented opcode's fatalerror on the emulation thread,
// an exception nobody catches, abort, a stopping signal), and lines printed alternately on
// standard output and standard error.
#include "cpu/m68kcpu.h"
#include "frontend/process/stop_signals.h"
#include "frontend/process/stream_relay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

constexpr int BACKLOG = 300;

void print_backlog() {
    for (int k = 0; k < BACKLOG; k++) std::fprintf(stderr, "line %03d of the backlog\n", k);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const char* how = argv[1];
    std::signal(SIGPIPE, SIG_IGN);
    qv_relay_standard_streams();
    if (std::strcmp(how, "alternate") == 0) {
        const int lines = argc > 2 ? std::atoi(argv[2]) : 2000;
        for (int k = 0; k < lines; k++) std::fprintf(k % 2 ? stderr : stdout, "line %d\n", k);
        qv_relay_end();
        return 0;
    }
    print_backlog();
    if (std::strcmp(how, "fatalerror") == 0) {
        std::thread([] { fatalerror("probe: the last line\n"); }).join();
    } else if (std::strcmp(how, "throw") == 0) {
        std::thread([] { throw std::runtime_error("the last line"); }).join();
    } else if (std::strcmp(how, "abort") == 0) {
        std::fputs("probe: the last line\n", stderr);
        std::abort();
    } else if (std::strcmp(how, "quick_exit") == 0) {
        std::fputs("probe: the last line\n", stderr);
        std::quick_exit(3);
    } else if (std::strcmp(how, "signal") == 0) {
        const StopCleanup cleanup;
        std::fputs("probe: the last line\n", stderr);
        kill(getpid(), SIGUSR1);
        for (;;) pause();
    } else if (std::strcmp(how, "signal_twice") == 0) {
        // The streams take nothing: the first signal's end waits on them; the second, a tenth of a
        // second later, cuts that short. Descriptor 3 says when the first is sent.
        const StopCleanup cleanup;
        std::thread([] {
            usleep(100000);
            kill(getpid(), SIGUSR2);
            for (;;) pause();
        }).detach();
        if (write(3, "s", 1) != 1) return 2;
        kill(getpid(), SIGUSR1);
        for (;;) pause();
    } else if (std::strcmp(how, "return") == 0) {
        std::fputs("probe: the last line\n", stderr);
        return 4; // from main, without ending the relay
    }
    return 2;
}
