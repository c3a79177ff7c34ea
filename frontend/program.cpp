// Start-up in its order, the headless run, the windowed run and shut-down.
#include "frontend/program.h"

#include "files/kept_file.h"
#include "board/vexa.h"
#include "text/visible_text.h"
#include "frontend/headless.h"
#include "frontend/numbers.h"
#include "frontend/options.h"
#include "frontend/run_outputs.h"
#include "frontend/sdl/sdl_layer.h"
#include "frontend/settings.h"
#include "frontend/sprite_history.h"
#include "frontend/process/stream_relay.h"
#include "frontend/tool_modes.h"
#include "frontend/version.h"
#include "frontend/windowed.h"
#include "native/kz_native_table.h"
#include "native/vexa_native.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The one board of the process and its sprite history.
vexa_machine_t M;
SpriteHistory SH;

// What follows the ROM set loader's lines when a file was not found by its CRC-32.
const char* const MISSING_ROM_HINT =
    "Quillorvane: the CRC-32 values come from data/romset.txt; a ROM set of your own needs its values "
    "entered there and the program rebuilt, as README.md explains.\n";

const char* const NOTICE =
    "Quillorvane recompiles the game code of Frondelwick. It does NOT include the game: you must own an "
    "original\n"
    "copy (the vindaroq.zip ROM set from your own arcade board or a legally obtained dump) and supply it "
    "yourself.\n"
    "The recompiled routines are derived from that game's program; do not redistribute them or the ROM.\n";

const char* const ROM_NOT_FOUND =
    "Quillorvane: ROM not found. Put your vindaroq.zip next to the executable, in roms/, or pass it as an "
    "argument "
    "(or rom= in settings.ini).\nYou need your own original copy of the game; it is not provided.\n";

bool starts_with(const std::string& text, const char* start) {
    return text.compare(0, std::strlen(start), start) == 0;
}

// The board's message, one "Quillorvane: " line for each of its lines. When files of the set are
// named, the archive they were looked for in is named once before them (it may have been found in
// roms/ or beside the program). A file not found by its CRC-32 is most often the sign of the user's
// own set, whose values the build does not know yet: the hint after the lines says where they come
// from.
void print_board_error(const std::string& rom, const char* err) {
    std::vector<std::string> lines;
    for (const char* s = err;;) {
        const char* end = std::strchr(s, '\n');
        lines.emplace_back(s, end ? size_t(end - s) : std::strlen(s));
        if (!end) break;
        s = end + 1;
    }
    bool names_files = false, missing = false;
    for (const std::string& line : lines) {
        missing |= starts_with(line, KZ_ROMSET_MISSING);
        names_files |= starts_with(line, KZ_ROMSET_MISSING) || starts_with(line, KZ_ROMSET_BAD_FILE);
    }
    if (names_files) std::fprintf(stderr, "Quillorvane: in %s:\n", qv_visible(rom).c_str());
    for (const std::string& line : lines) std::fprintf(stderr, "Quillorvane: %s\n", line.c_str());
    if (missing) std::fputs(MISSING_ROM_HINT, stderr);
}

void print_warnings(const std::vector<std::string>& lines) {
    for (const std::string& w : lines) std::fprintf(stderr, "quillorvane: %s\n", w.c_str());
}

void setup_native(const NativeOptions& o) {
    if (!o.enabled) {
        std::fprintf(stderr, "interpreter mode (reference)\n");
        return;
    }
    const std::vector<uint32_t> only = qv_native_only_filter(o);
    vexa_native_set_filter(only.empty() ? nullptr : only.data(), int(only.size()),
                           o.skip.empty() ? nullptr : o.skip.data(), int(o.skip.size()));
    vexa_native_set_table(kz_native_table, kz_native_count);
    vexa_native_enable(&M, o.verify ? 1 : 0);
    if (!o.verify) {
        if (o.has_profile) {
            // A folder opens but cannot be read, and a read can fail midway: either way the
            // reason is named and no line of the file is used. A name that is no regular file (a
            // FIFO, a device) is not opened at all, and only the first 1 MiB of a file is read: a
            // profile never makes the start wait or read for ever.
            int matched = 0;
            profile_file_info_t info;
            const std::string name = qv_visible(o.profile);
            if (vexa_native_profile_load(o.profile.c_str(), &matched, &info) != 0) {
                const int why = errno;
                const std::string reason =
                    why == 0 && qv_is_not_a_file(info.kind) ? qv_not_a_file(info.kind) : std::strerror(why);
                std::fprintf(stderr, "cannot read profile %s: %s\n", name.c_str(), reason.c_str());
            } else {
                if (info.cut) {
                    const std::string size = info.bytes > (long long)KZ_PROFILE_MAX_BYTES
                                                 ? std::to_string(info.bytes) + " bytes"
                                                 : "more than 1 MiB";
                    std::fprintf(stderr, "profile %s is %s; only its first 1 MiB is read\n", name.c_str(),
                                 size.c_str());
                }
                // A file that is not a profile at all (a ROM set given as one, say) reads without
                // an error and lets no routine run: say so rather than run the interpreter unasked.
                if (matched == 0)
                    std::fprintf(
                        stderr, "profile %s has no line for a recompiled routine; no routine runs natively\n",
                        name.c_str());
            }
        } else {
            vexa_native_profile_load_string(kz_native_profile_text);
            if (o.force) kz_native_allow_unprofiled();
        }
    }
    std::fprintf(stderr, "recompiled game code enabled%s\n", o.verify ? " (verify)" : "");
}

// Everything after the tool modes: settings, the notice, the ROM set, the board, native code, then
// the headless or the windowed run. The exit status.
int run_program(const CommandLine& cl) {
    Settings settings;
    std::vector<std::string> settings_warnings;
    int settings_error = 0;
    mode_t settings_kind = 0;
    settings.load(QV_SETTINGS_FILE, &settings_warnings, &settings_error, &settings_kind);
    std::fputs(NOTICE, stderr);
    print_warnings(cl.warnings);

    // Two results written to one file would leave only the last, and one written over a file the
    // run reads (the ROM set, the profile, the panel art, the files kept between runs) would
    // destroy the user's file: such a run is refused before the set or the profile is read, and
    // before anything is created, with its one line (what settings.ini held is not said: were it
    // the ROM set, that would be many lines of it).
    std::string rom = qv_find_rom(cl, settings.rom, sdl2::base_path());
    const std::vector<RunFile> files =
        rom.empty() ? std::vector<RunFile>() : qv_run_files(cl, rom, sdl2::base_path());
    const std::string clash = qv_file_clash(files);
    if (!clash.empty()) {
        std::fprintf(stderr, "quillorvane: %s\n", clash.c_str());
        return 1;
    }
    // A file that is there but cannot be read, or a name that is no file, is named; a windowed run
    // puts such a file aside before a save replaces it, and saves nothing into a FIFO or device.
    const bool settings_unread = qv_settings_notice(settings_error, settings_kind, stderr);
    print_warnings(settings_warnings);
    if (rom.empty()) {
        std::fputs(ROM_NOT_FOUND, stderr);
        return 1;
    }
    qv_name_board_variables();
    char err[VEXA_ERROR_SIZE] = "";
    if (vexa_init(&M, rom.c_str(), err, sizeof err) != 0) {
        print_board_error(rom, err);
        return 1;
    }
    // Missing or short: the erased EEPROM stays. A file that cannot be read, or whose bytes are
    // not all used, is named, and a windowed run puts it aside before its save at exit replaces it.
    eeprom_file_info_t eeprom_found;
    vexa_eeprom_load(&M, QV_EEPROM_FILE, &eeprom_found);
    const bool eeprom_not_whole = qv_eeprom_notice(eeprom_found, stderr);

    setup_native(cl.native);
    if (cl.headless) return qv_run_headless(&M, &SH, cl.run, cl.native);

    WindowedRun run;
    run.command_line = &cl;
    run.machine = &M;
    run.sprites = &SH;
    run.settings = settings;
    run.files = files;
    run.settings_old.pending = settings_unread;
    run.eeprom_old.pending = eeprom_not_whole;
    if (int status = qv_windowed_setup(run)) {
        vexa_free(&M); // the sound board's worker thread must not outlive the board
        return status;
    }
    if (std::getenv("KZ_PRESENT_BENCH")) {
        qv_present_bench(run.renderer);
        qv_windowed_close(run); // nothing is saved after a benchmark
        return 0;
    }
    qv_windowed_environment(run);
    const int played = qv_windowed_play(run); // the saves at exit happen all the same
    return qv_windowed_finish(run) | played;  // 1 when a file could not be saved
}

} // namespace

int qv_program_main(int argc, char** argv) {
    // A command line with a value left out would write a file named after the next option, or do
    // what that option asks as well: it is refused before anything is read, started or written.
    CommandLine cl = qv_read_command_line(argc, argv);
    qv_check_routine_lists(cl, kz_native_table, kz_native_count);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "quillorvane: %s\n", cl.error.c_str());
        return 1;
    }
    // What the command line does not use is named in every mode: here before a tool mode runs,
    // which reads no settings and prints no notice.
    if (cl.tool.mode != ToolMode::none) print_warnings(cl.warnings);
    if (cl.tool.mode == ToolMode::list_renderers) return qv_list_renderers();
    if (cl.tool.mode == ToolMode::bezel_preview) return qv_bezel_preview(cl, qv_preview_menu);

    // A windowed run, as the command line says, from its first line on: a closed pipe or terminal
    // makes a write fail rather than end the process, and its lines go through the relay, so a
    // stream that takes nothing (a pipe full before the start, a reader that read one line and
    // left) never keeps the window from opening. The headless run writes its lines itself.
    if (!cl.headless) {
        std::signal(SIGPIPE, SIG_IGN);
        qv_relay_standard_streams();
    }
    const int status = run_program(cl);
    if (!cl.headless) qv_relay_end();
    return status;
}
