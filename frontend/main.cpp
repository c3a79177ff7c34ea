// Program entry of Quillorvane: a plain main that hands the arguments to the program.
#include "frontend/program.h"
#include "frontend/sdl_layer.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Standard input, output and error, by their numbers.
constexpr int STANDARD_STREAMS = 3;

// A standard stream the program was started without (`>&-`) is given a descriptor that takes no
// writes, before anything else opens one: the next file opened would otherwise get its number, and
// what the program prints there (the report, every message) would go into that file, a picture or
// a WAV, or into a socket SDL opens. A write to it fails as on a closed stream, and is said.
void hold_closed_standard_streams() {
    for (int fd = 0; fd < STANDARD_STREAMS; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below it are open by now.
        const int held = open("/", O_PATH);
        if (held >= 0 && held != fd) close(held);
    }
}

} // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    // A write past the file-size limit then fails with EFBIG and is reported as a full disk is,
    // instead of ending the process with a partial temporary left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    sdl3::set_main_ready();
    return qv_program_main(argc, argv);
}
