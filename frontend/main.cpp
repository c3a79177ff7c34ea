// Program entry of Quillorvane: a plain main that hands the arguments to the program.
#include "frontend/program.h"
#include "frontend/sdl_layer.h"

int main(int argc, char** argv) {
    sdl3::set_main_ready();
    return qv_program_main(argc, argv);
}
