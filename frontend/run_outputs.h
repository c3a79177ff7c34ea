// Where a run's results go: no two of the files it reads and writes may be one file, and a
// standard output that cannot be written is said rather than lost.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A file of a run, named by the role a message gives it ("the ROM set", "the picture", "--wav").
// A file the run has open already (standard output) is known by its descriptor instead of a name.
struct RunFile {
    std::string role;
    std::string path;    // as the user gave it
    int fd = -1;         // when not -1: the file open on this descriptor, whatever `path` says
    bool written = true; // false for a file the run only reads
};

// A file the run only reads.
RunFile qv_read_file(const std::string& role, const std::string& path);

// The first pair of `files` that are one file (each file against those before it, in order), as
// the line that refuses the run, without the program's name: the later file's role, the earlier
// one's, and the later file's name as given ("--wav names the same file as the picture:
// same.out"). Empty when every file is its own. Two files that are only read may be one: nothing
// is lost where neither is written. A file known by its descriptor has no name to show, so it goes
// before every named one. Compared by qv_same_written_file (files/same_file.h), with the stop
// handler held for the probes it may make.
std::string qv_file_clash(const std::vector<RunFile>& files);
// The same for one more file, written, against the files of the run: the line for the first of
// them it is one file with ("KZ_CAPTURE_DIR names the same file as the ROM set: caps/f00003.bmp"),
// or empty.
std::string qv_file_clash_with(const RunFile& file, const std::vector<RunFile>& files);

// The panel art a run that may show the bezel reads: each file of the art's search that is there
// as a regular file, whichever of them loads, as "the bezel art PATH". `base` is the program's
// folder ending in a separator, or empty.
std::vector<RunFile> qv_bezel_art_files(const std::string& base);

struct CommandLine;
// Every file the run the command line asks for reads or writes, in the order a clash names them
// (what it reads first), for the comparison before anything is read or written. Read: the ROM set
// `rom`, the "--native-profile" file where the native set-up reads it, and, for a run in a window,
// each file of the panel art's search that is there. A headless run also reads "settings.ini" and
// "eeprom.nv" where they are regular files, and writes its picture, WAV and profile output, and
// standard output where the report goes; a run in a window writes "settings.ini", "eeprom.nv" (but
// where they are there as no regular file, which it never saves into) and the KZ_MENU_SHOT
// picture. Its frame captures and work-RAM dumps, which get their names as the run goes, are each
// compared with these files as it is written. `base` is the program's folder.
std::vector<RunFile> qv_run_files(const CommandLine& cl, const std::string& rom, const std::string& base);

// The files of a bezel preview that draws into `picture`: what it never writes over, though it
// reads none of it but the art (the ROM set `rom` that the search finds, when one is found,
// "settings.ini" and "eeprom.nv" where they are regular files, and the panel art of the search
// from `base`), then the picture.
std::vector<RunFile> qv_preview_files(const std::string& picture, const std::string& rom,
                                      const std::string& base);

// Runs `print`, which writes on standard output, then flushes it and checks that everything
// arrived: 0, or 1 after the line "quillorvane: cannot write standard output: REASON" on standard
// error. A pipe whose reader has gone fails the write ("Broken pipe") instead of ending the process,
// so that what the caller does next still happens.
int qv_print_standard_output(const std::function<void()>& print);
