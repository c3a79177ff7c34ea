// The command line: tool modes, the ROM set path, the native-code options, the headless run and
// the renderer list, all read in one walk of the arguments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One input hold: the key is held from frame `first` to frame `last`, both included.
struct Press {
    char key;
    int first;
    int last;
};
// Reads "%c:%d-%d" (key, colon, first frame, dash, last frame; blanks and a sign allowed before
// each number, text after the last number ignored, numbers clamped to the int range). False when
// a field is missing.
bool qv_parse_press(const char* text, Press* out);
// A comma-separated list of holds; items that do not give all three fields are skipped.
std::vector<Press> qv_parse_press_list(const char* text);

// A comma-separated list of hexadecimal addresses (optional "0x"); empty items are skipped, an
// item is read up to its first character that is not a hexadecimal digit, and an item without
// digits is skipped. Values beyond 32 bits become 0xFFFFFFFF.
std::vector<uint32_t> qv_parse_hex_list(const char* text);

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
    std::string profile_out; // headless: profile file to write at the end
    std::vector<uint32_t> only, skip;
};

struct HeadlessOptions {
    int frames = 0; // 0 or less runs no frame
    std::string ppm;
    int scale = 1; // 1-4
    std::vector<Press> presses;
    bool has_wav = false;
    std::string wav;
};

// Everything the command line asks for, read in one walk of the arguments: an option that takes
// a value consumes the next argument, and an argument consumed as a value is nothing else.
struct CommandLine {
    // Set when the command line is refused: an option's value is missing, is itself an option of
    // the program, or names a file the run would write in the ROM set's form. One line, without
    // the program's name; nothing else of the command line may then be used.
    std::string error;
    // One line for each argument that does nothing (an unknown option, a hold that does not read
    // as one); the run goes on without them.
    std::vector<std::string> warnings;
    ToolRequest tool; // "--list-renderers" anywhere wins; else the first "--bezel-preview"
    bool has_rom = false;
    std::string rom; // the first argument that is not a value, does not begin with "-" and
                     // contains ".zip"
    NativeOptions native;
    bool headless = false; // the first "--headless" asks for the run
    HeadlessOptions run;   // its frames, picture and scale, with every "--press" and the last "--wav"
    bool handheld = false;
    bool has_renderer = false;
    std::string renderer; // the last "--renderer"
};
CommandLine qv_read_command_line(int argc, char** argv);

// The ROM set to load: the command line's, else the `rom` setting, else the first of
// "vindaroq.zip" and "roms/vindaroq.zip" that opens. Empty when none.
std::string qv_find_rom(const CommandLine& cl, const std::string& setting);

struct RendererChoice {
    std::string spec;
    bool handheld = false;
};
// The renderer list of a windowed run: the setting, replaced by KZ_RENDERER when set (env may be
// null), replaced by "--renderer"; "--handheld" turns a list of exactly "auto" into the handheld
// drivers.
RendererChoice qv_renderer_choice(const std::string& setting, const char* env, const CommandLine& cl);
