// The program from its arguments to its exit status: tool modes, settings, ROM set, board,
// native code, the headless run or the windowed run, and shut-down.
#pragma once

int qv_program_main(int argc, char** argv);
