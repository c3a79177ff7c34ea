// The windowed run's set-up and shut-down.
#include "frontend/windowed.h"

#include "board/vexa.h"
#include "frontend/frame_timing.h"
#include "frontend/numbers.h"
#include "frontend/options.h"
#include "frontend/renderer_walk.h"
#include "frontend/version.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int GAME_HEIGHT = 224;
constexpr double AUDIO_CAP_NO_CONTROL_MS = 200;

} // namespace

int qv_windowed_setup(WindowedRun& run) {
    Settings& s = run.settings;
    if (!sdl3::init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", sdl3::error());
        return 1;
    }
    RendererChoice choice = qv_renderer_choice(s.renderer, std::getenv("KZ_RENDERER"), *run.command_line);
    run.handheld = choice.handheld;
    if (run.handheld) s.fullscreen = true;

    // The window is 16:9 with the bezel and a little wider than 4:3 without.
    int h = GAME_HEIGHT * s.window_scale;
    int w = s.bezel ? (3584 * s.window_scale) / 9 : (1280 * s.window_scale) / 3;
    uint32_t flags = SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    run.window = sdl3::create_window(QV_WINDOW_TITLE, w, h, flags);
    if (!run.window) {
        std::fprintf(stderr, "window failed: %s\n", sdl3::error());
        sdl3::quit();
        return 1;
    }
    run.renderer = qv_walk_renderers(
        choice.spec, [&](const char* name) { return sdl3::create_renderer(run.window, name); },
        [] { return sdl3::error(); }, stderr);
    if (!run.renderer) {
        std::fprintf(stderr, "window failed: %s\n", sdl3::error());
        sdl3::destroy_window(run.window);
        sdl3::quit();
        return 1;
    }

    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(run.window, &ww, &wh);
    sdl3::render_output_size(run.renderer, &ow, &oh);
    const char* video = sdl3::current_video_driver();
    const char* rname = sdl3::renderer_name(run.renderer);
    std::fprintf(stderr, "video driver %s, renderer %s, window %dx%d, output %dx%d\n", video ? video : "?",
                 rname ? rname : "?", ww, wh, ow, oh);
    sdl3::set_render_vsync(run.renderer, run.handheld ? 1 : 0);
    if (s.fullscreen) sdl3::set_window_fullscreen(run.window, true);

    run.stream = sdl3::AudioStream::open_default_playback(FRONTEND_AUDIO_RATE, AUDIO_CHANNELS);
    if (run.stream)
        run.stream->resume_device();
    else
        std::fprintf(stderr, "audio unavailable: %s\n", sdl3::error());

    run.capture_dir = std::getenv("KZ_CAPTURE_DIR");
    if (run.capture_dir) {
        run.capture_skip = qv_env_long("KZ_CAPTURE_SKIP", 0, LONG_MIN, LONG_MAX);
        run.capture_every = qv_env_long("KZ_CAPTURE_EVERY", 1, 1, LONG_MAX);
        run.menu_at = qv_env_long("KZ_MENU_AT", -1, LONG_MIN, LONG_MAX);
    }
    run.start_ns = sdl3::ticks_ns();

    AudioQueueStats& a = run.audio_stats;
    a = AudioQueueStats();
    run.stats_start_ns = sdl3::ticks_ns();
    if (const char* ctrl = std::getenv("KZ_AUDIO_CTRL")) a.enabled = qv_parse_long(ctrl) != 0;
    if (!a.enabled) a.cap_ms = AUDIO_CAP_NO_CONTROL_MS;
    if (const char* target = std::getenv("KZ_AUDIO_TARGET_MS")) {
        double v;
        if (qv_parse_double(target, &v) && v > 0) a.target_ms = v; // anything else is ignored
    }
    const char* audio = sdl3::current_audio_driver();
    std::fprintf(stderr, "audio: driver %s, rate control %s, target %.0f ms, cap %.0f ms\n",
                 audio ? audio : "?", a.enabled ? "on" : "off", a.target_ms, a.cap_ms);
    return 0;
}

void qv_windowed_environment(WindowedRun& run) {
    run.wram_dump_prefix = std::getenv("KZ_WRAM_DUMP");
    run.wram_dump_interval = qv_env_long("KZ_WRAM_EVERY", 60, 1, LONG_MAX);
    run.auto_presses = qv_parse_press_list(std::getenv("KZ_PRESS"));
}

void qv_windowed_finish(WindowedRun& run) {
    if (vexa_eeprom_save(run.machine, QV_EEPROM_FILE) != 0)
        std::fprintf(stderr, "cannot save %s\n", QV_EEPROM_FILE);
    delete run.stream;
    run.stream = nullptr;
    run.settings.fullscreen = sdl3::window_is_fullscreen(run.window);
    run.settings.save_reporting(QV_SETTINGS_FILE);
    qv_windowed_close(run);
}

void qv_windowed_close(WindowedRun& run) {
    delete run.stream;
    run.stream = nullptr;
    vexa_free(run.machine);
    sdl3::destroy_renderer(run.renderer);
    sdl3::destroy_window(run.window);
    run.renderer = nullptr;
    run.window = nullptr;
    sdl3::quit();
}
