// Start-up in its order, the headless run, the windowed run and shut-down.
#include "frontend/program.h"

#include "board/vexa.h"
#include "frontend/headless.h"
#include "frontend/options.h"
#include "frontend/settings.h"
#include "frontend/sprite_history.h"
#include "frontend/tool_modes.h"
#include "frontend/version.h"
#include "frontend/windowed.h"
#include "native/vexa_native.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The one board of the process and its sprite history.
vexa_machine_t M;
SpriteHistory SH;

constexpr size_t BOARD_ERROR_SIZE = 256;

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

void setup_native(const NativeOptions& o) {
    if (!o.enabled) {
        std::fprintf(stderr, "interpreter mode (reference)\n");
        return;
    }
    vexa_native_set_filter(o.only.empty() ? nullptr : o.only.data(), int(o.only.size()),
                           o.skip.empty() ? nullptr : o.skip.data(), int(o.skip.size()));
    vexa_native_enable(&M, o.verify ? 1 : 0);
    if (!o.verify) {
        if (o.has_profile) {
            if (vexa_native_profile_load(o.profile.c_str()) != 0)
                std::fprintf(stderr, "cannot read profile %s\n", o.profile.c_str());
        } else {
            vexa_native_profile_load_string(kz_native_profile_text);
            if (o.force) kz_native_allow_unprofiled();
        }
    }
    std::fprintf(stderr, "recompiled game code enabled%s\n", o.verify ? " (verify)" : "");
}

} // namespace

int qv_program_main(int argc, char** argv) {
    // A command line with a value left out would write a file named after the next option, or do
    // what that option asks as well: it is refused before anything is read, started or written.
    const CommandLine cl = qv_read_command_line(argc, argv);
    if (!cl.error.empty()) {
        std::fprintf(stderr, "quillorvane: %s\n", cl.error.c_str());
        return 1;
    }
    if (cl.tool.mode == ToolMode::list_renderers) return qv_list_renderers();
    if (cl.tool.mode == ToolMode::bezel_preview)
        return qv_bezel_preview(cl.tool.bmp_path.c_str(), cl.tool.with_menu, qv_preview_menu);

    Settings settings;
    settings.load(QV_SETTINGS_FILE);
    std::fputs(NOTICE, stderr);
    for (const std::string& w : cl.warnings) std::fprintf(stderr, "quillorvane: %s\n", w.c_str());

    std::string rom = qv_find_rom(cl, settings.rom);
    if (rom.empty()) {
        std::fputs(ROM_NOT_FOUND, stderr);
        return 1;
    }
    char err[BOARD_ERROR_SIZE] = "";
    if (vexa_init(&M, rom.c_str(), err, sizeof err) != 0) {
        std::fprintf(stderr, "Quillorvane: %s\n", err);
        return 1;
    }
    vexa_eeprom_load(&M, QV_EEPROM_FILE); // missing or short: the erased EEPROM stays

    setup_native(cl.native);
    if (cl.headless) return qv_run_headless(&M, &SH, cl.run, cl.native);

    WindowedRun run;
    run.command_line = &cl;
    run.machine = &M;
    run.sprites = &SH;
    run.settings = settings;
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
    qv_windowed_play(run);
    qv_windowed_finish(run);
    return 0;
}
