// Program entry of Quillorvane: a plain main that hands the arguments to the program.
#include "files/kept_file.h"
#include "frontend/program.h"
#include "frontend/sdl/sdl_layer.h"

#include <csignal>

int main(int argc, char** argv) {
    // A standard stream the program was started without is held, so that no file it opens takes
    // the stream's number and gets the messages or the report.
    qv_hold_closed_standard_streams();
    // A write past the file-size limit then fails with EFBIG and is reported as a full disk is,
    // instead of ending the process with a partial temporary left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    sdl2::set_main_ready();
    return qv_program_main(argc, argv);
}
