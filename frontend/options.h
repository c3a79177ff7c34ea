// The command line: tool modes, the ROM set path, the native-code options, the headless run and
// the renderer list, all read in one walk of the arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct native_entry_t;

// One input hold: the key is held from frame `first` to frame `last`, both included.
struct Press {
    char key;
    int first;
    int last;
};
// Reads "%c:%d-%d" (key, colon, first frame, dash, last frame; blanks and a sign allowed before
// each number, text after the last number left unread, numbers clamped to the int range). False
// when a field is missing. `read`, when not null, gets the number of characters the hold took;
// `beyond` the first frame as typed that the clamp changed, empty when none did.
bool qv_parse_press(const char* text, Press* out, size_t* read = nullptr, std::string* beyond = nullptr);
// Why a hold that reads holds nothing ("U is not one of u d l r z x 1 2 5", "frame 20 is after
// frame 10", or a last frame before the first frame, 0); empty when it holds an input.
std::string qv_press_holds_nothing(const Press& p);
// A comma-separated list of holds (KZ_PRESS, and the value of "--press"). Empty items are skipped;
// an item that does not read as a hold, or holds nothing, is left out and named in `warnings` when
// it is not null ("KZ_PRESS bad is not a hold K:FIRST-LAST; ignored"); one with text after its
// last number, or a frame beyond the int range, is used and named.
std::vector<Press> qv_parse_press_list(const char* text, std::vector<std::string>* warnings = nullptr);

// One routine address as typed: optional blanks around an optional "0x" and hexadecimal digits
// whose value fits 32 bits, nothing else. False otherwise.
bool qv_parse_hex_address(const std::string& item, uint32_t* out);
// The list of "--native-only" or "--native-skip" (named `option` in messages): comma-separated
// routine addresses, empty items skipped. An item that is not a hexadecimal address is left out
// and named once in `warnings`.
std::vector<uint32_t> qv_parse_routine_list(const char* option, const char* text,
                                            std::vector<std::string>* warnings);

enum class ToolMode { none, list_renderers, bezel_preview };
struct ToolRequest {
    ToolMode mode = ToolMode::none;
    std::string bmp_path; // bezel preview output
    bool with_menu = false;
};

struct NativeOptions {
    bool enabled = true; // set up the native-code runtime ("--interpreter" switches it off)
    bool verify = false; // verify mode, sticky once given
    bool report = false; // headless: print the report at the end
    bool force = false;  // built-in profile: allow unprofiled routines
    bool has_profile = false;
    std::string profile; // profile file to read instead of the built-in one
    bool has_profile_out = false;
    std::string profile_out;    // headless: profile file to write at the end
    bool only_given = false;    // "--native-only" was given: install only its routines
    std::string only_text;      // the value of the last "--native-only", as typed
    std::vector<uint32_t> only; // its addresses (none read when the lists are not used)
    std::string skip_text;      // the value of the last "--native-skip", as typed
    std::vector<uint32_t> skip; // its addresses (none read when the lists are not used)
};
// The only list to hand the runtime, for which an empty list means every routine: the routines
// of "--native-only", or, when it was given but named none that exists, one address no row has.
std::vector<uint32_t> qv_native_only_filter(const NativeOptions& o);

struct HeadlessOptions {
    int frames = 0; // 0 runs no frame; a count that is not whole digits within int is refused
    std::string ppm;
    int scale = 1; // 1-4
    std::vector<Press> presses;
    bool has_wav = false;
    std::string wav;
};

// Everything the command line asks for, read in one walk of the arguments: an option that takes
// a value consumes the next argument, and an argument consumed as a value is nothing else. Once
// the walk is done the mode that will run is known (the renderer list, else the bezel preview,
// else the headless run, else the windowed run), and what that mode does not use is named.
struct CommandLine {
    // Set when the command line is refused: an option's value is missing, is itself an option of
    // the program, or names a file the run would write in the ROM set's form, or the frame count
    // of "--headless" is not whole digits (a "+" allowed) within the int range. One line, without
    // the program's name; nothing else of the command line may then be used.
    std::string error;
    // One line for each argument, or part of one, that the mode which runs does not use or that
    // is replaced: an unknown option, a stray word, a second ROM set, an option of another mode,
    // a value replaced by a later one, a native option the native set-up does not use, a hold
    // that holds nothing, a list entry that names no routine, a scale out of range, text after a
    // number. Each is named once; the run goes on without it. Every mode prints them.
    std::vector<std::string> warnings;
    ToolRequest tool; // "--list-renderers" anywhere wins; else the first "--bezel-preview"
    bool has_rom = false;
    std::string rom; // the first argument that is not a value, does not begin with "-" and
                     // contains ".zip"
    NativeOptions native;
    bool headless = false; // the first "--headless" asks for the run
    HeadlessOptions run;   // its frames, picture and scale, the last "--wav", and the holds of every
                           // "--press" (read only for a headless run)
    bool handheld = false;
    bool has_renderer = false;
    std::string renderer; // the last "--renderer"
};
CommandLine qv_read_command_line(int argc, char** argv);
// The native lists against the table of recompiled routines (`table`, `count` rows): an address
// that is no row's is left out and named once among the warnings, and an only list that this
// leaves empty is named as installing none. The reader above knows only the lists' form, so that
// it does not need the routines linked in.
void qv_check_routine_lists(CommandLine& cl, const native_entry_t* table, int count);

// The ROM set to load: the command line's, else the `rom` setting, else the first that opens of
// "vindaroq.zip" and "roms/vindaroq.zip" in the working folder, then the same two in the
// program's own folder `program_dir` (ending in "/"; empty when unknown). Empty when none.
std::string qv_find_rom(const CommandLine& cl, const std::string& setting, const std::string& program_dir);

struct RendererChoice {
    std::string spec;
    bool handheld = false;
};
// The renderer list of a windowed run: the setting, replaced by KZ_RENDERER when set (env may be
// null), replaced by "--renderer"; "--handheld" turns a list of exactly "auto" into the handheld
// drivers.
RendererChoice qv_renderer_choice(const std::string& setting, const char* env, const CommandLine& cl);
