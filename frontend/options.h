// The command line: tool modes, the ROM set path, the native-code options, the headless run and
// the renderer list, each read the way the program's start-up walks the arguments.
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
    const char* bmp_path = nullptr; // bezel preview output
    bool with_menu = false;
};
// "--list-renderers" anywhere wins; else "--bezel-preview" with a following path.
ToolRequest qv_find_tool_mode(int argc, char** argv);

// The first argument from position 1 that does not begin with "-" and contains ".zip", or null.
const char* qv_rom_argument(int argc, char** argv);
// The ROM set to load: the argument, else the `rom` setting, else the first of "vindaroq.zip" and
// "roms/vindaroq.zip" that opens. Empty when none.
std::string qv_find_rom(int argc, char** argv, const std::string& setting);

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
NativeOptions qv_parse_native_options(int argc, char** argv);

struct HeadlessOptions {
    int frames = 0; // 0 or less runs no frame
    std::string ppm;
    int scale = 1; // 1-4
    std::vector<Press> presses;
    bool has_wav = false;
    std::string wav;
};
// True when the headless run is asked for ("--headless" at position 1..argc-3).
bool qv_parse_headless(int argc, char** argv, HeadlessOptions* out);

struct RendererChoice {
    std::string spec;
    bool handheld = false;
};
// One line for each argument that does nothing: an option the program does not know, or an
// option whose value is missing. The run goes on without them.
std::vector<std::string> qv_option_warnings(int argc, char** argv);

// The renderer list of a windowed run: the setting, replaced by KZ_RENDERER when set (env may be
// null), replaced by "--renderer"; "--handheld" turns a list of exactly "auto" into the handheld
// drivers.
RendererChoice qv_renderer_choice(const std::string& setting, const char* env, int argc, char** argv);
