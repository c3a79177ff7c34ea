// Renderer list, bezel preview and presentation benchmark.
#include "frontend/tool_modes.h"

#include "bezel/bezel.h"
#include "files/file_replace.h"
#include "text/visible_text.h"
#include "text/file_messages.h"
#include "frontend/options.h"
#include "frontend/run_outputs.h"
#include "frontend/settings.h"
#include "frontend/process/stop_signals.h"
#include "frontend/version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int PREVIEW_W = 1280;
constexpr int PREVIEW_H = 720;
constexpr float PREVIEW_SECONDS = 1.4f; // fixed animation time

constexpr int BENCH_W = 320;
constexpr int BENCH_H = 224;
constexpr int BENCH_PASSES = 10;
constexpr int BENCH_PRESENTS = 240;
constexpr double BENCH_SLOW_MS = 25.0;

} // namespace

int qv_list_renderers() {
    if (!sdl2::init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", sdl2::error());
        return 1;
    }
    const int status = qv_print_standard_output([] {
        // The names are SDL's, shown in the visible form as every name the program prints.
        const char* video = sdl2::current_video_driver();
        std::printf("video driver: %s\nrender drivers:", qv_visible(video ? video : "?").c_str());
        for (int i = 0; i < sdl2::num_render_drivers(); i++) {
            const char* name = sdl2::render_driver(i);
            std::printf(" %s", qv_visible(name ? name : "?").c_str());
        }
        std::printf("\n");
    });
    sdl2::quit();
    return status;
}

GameTelemetry qv_preview_telemetry() {
    GameTelemetry t;
    t.joy_up = true;
    t.joy_right = true;
    t.button[0] = true;
    t.coin = true;
    t.fps = 58.9f;
    t.render_scale = 2;
    t.hd = true;
    t.native = true;
    t.native_calls = 184233;
    t.native_bails = 0;
    t.frame = 3600;
    t.score = 24850;
    t.high_score = 30000;
    t.lives = 3;
    t.round = 0;
    t.world = 0;
    t.stage = 3;
    t.in_game = true;
    return t;
}

int qv_bezel_preview(const CommandLine& cl, PreviewMenuFn menu) {
    const char* bmp_path = cl.tool.bmp_path.c_str();
    // A stopped preview takes its temporary with it, as a stopped headless run does. Caught before
    // SDL starts, which leaves a handler it finds in place, where its own would only ask the
    // preview to quit and let the write go on.
    StopCleanup cleanup;
    // The picture may not be written over the art the preview draws with, which it reads, nor over
    // what the player keeps: the ROM set the other modes would load (the command line's, that of
    // settings.ini, or the first of the default places) and the files kept between runs.
    Settings settings;
    settings.load(QV_SETTINGS_FILE);
    const std::string rom = qv_find_rom(cl, settings.rom, sdl2::base_path());
    const std::string clash = qv_file_clash(qv_preview_files(bmp_path, rom, sdl2::base_path()));
    if (!clash.empty()) {
        std::fprintf(stderr, "quillorvane: %s\n", clash.c_str());
        return 1;
    }
    // The file must be creatable before anything is drawn, as the headless run's files are.
    int error = 0;
    if (qv_replace_check(bmp_path, &error) != 0) {
        qv_say_cannot_write_errno(bmp_path, error);
        return 1;
    }
    if (!sdl2::init(SDL_INIT_VIDEO)) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", sdl2::error());
        return 1;
    }
    SDL_Window* window = sdl2::create_window("BezelPreview", PREVIEW_W, PREVIEW_H, 0);
    SDL_Renderer* renderer = window ? sdl2::create_renderer(window, "software") : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "preview renderer failed: %s\n", sdl2::error());
        sdl2::destroy_window(window);
        sdl2::quit();
        return 1;
    }
    BezelConfig config;
    config.bezel = config.bezel_controls = config.bezel_status = true;
    config.scanlines = 1;
    BezelRenderer bezel;
    sdl2::set_render_draw_color(renderer, 4, 8, 18, 255);
    sdl2::render_clear(renderer);
    SDL_FRect game = bezel.compute_game_rect(PREVIEW_W, PREVIEW_H, config);
    sdl2::set_render_draw_color(renderer, 8, 16, 36, 255);
    sdl2::render_fill_rect(renderer, &game);
    GameTelemetry telemetry = qv_preview_telemetry();
    bezel.render(renderer, PREVIEW_W, PREVIEW_H, game, telemetry, config, PREVIEW_SECONDS);
    if (cl.tool.with_menu && menu) {
        Settings defaults;
        menu(renderer, PREVIEW_W, PREVIEW_H, defaults, QV_VERSION);
    }
    // Read before presenting: after a present the back buffer's contents are undefined.
    SDL_Surface* shot = sdl2::render_read_pixels(renderer, nullptr);
    std::string why = shot ? "" : std::string("the picture could not be read: ") + sdl2::error();
    sdl2::render_present(renderer);
    std::vector<uint8_t> bmp;
    if (shot) {
        if (!sdl2::encode_bmp(shot, &bmp))
            why = std::string("the picture could not be encoded: ") + sdl2::error();
        SDL_FreeSurface(shot);
    }
    // The BMP is put in place whole or not at all, as the saves are.
    if (why.empty() && qv_replace_file(bmp_path, bmp.data(), bmp.size(), &error) != 0)
        why = error ? std::strerror(error) : "write failed";
    if (!why.empty()) qv_say_cannot_write(bmp_path, why.c_str());
    bezel.release();
    sdl2::destroy_renderer(renderer);
    sdl2::destroy_window(window);
    sdl2::quit();
    return why.empty() ? 0 : 1;
}

void qv_present_bench(SDL_Renderer* renderer) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_STREAMING, BENCH_W, BENCH_H);
    if (!texture) {
        std::fprintf(stderr, "present bench: texture failed: %s\n", sdl2::error());
        return;
    }
    std::vector<uint32_t> pixels(size_t(BENCH_W) * BENCH_H, 0xFF8040FFu);
    // Each present flips one more pixel, 7 further on: 0, 7 ... 1673 over a pass.
    const size_t flip_step = 7;
    for (int k = 0; k < BENCH_PASSES; k++) {
        int vsync = k <= 7 ? 1 : 0;
        double delay_ms = k <= 7 ? 2.0 * k : (k == 8 ? 0.0 : 8.0);
        sdl2::set_render_vsync(renderer, vsync);
        uint64_t start = sdl2::ticks_ns();
        double sum = 0, max = 0;
        int slow = 0;
        for (int i = 0; i < BENCH_PRESENTS; i++) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
            }
            pixels[size_t(i) * flip_step] ^= 0xFFFFFF00u;
            sdl2::update_texture(texture, nullptr, pixels.data(), BENCH_W * 4);
            sdl2::set_render_draw_color(renderer, 0, 0, 0, 255);
            sdl2::render_clear(renderer);
            SDL_FRect dst{0, 0, 720, 480};
            sdl2::render_texture(renderer, texture, nullptr, &dst);
            uint64_t a = sdl2::ticks_ns();
            sdl2::render_present(renderer);
            double ms = double(sdl2::ticks_ns() - a) / 1e6;
            if (ms > BENCH_SLOW_MS) slow++;
            if (delay_ms > 0) sdl2::delay_ns(uint64_t(delay_ms * 1e6));
            sum += ms;
            if (ms > max) max = ms;
        }
        double pass_ms = double(sdl2::ticks_ns() - start) / 1e6;
        std::fprintf(
            stderr,
            "present bench: vsync %d delay-after-present %.0f ms -> %.1f fps, present avg %.1f ms max %.1f, "
            ">25ms: %d/%d\n",
            vsync, delay_ms, BENCH_PRESENTS * 1000.0 / pass_ms, sum / BENCH_PRESENTS, max, slow,
            BENCH_PRESENTS);
    }
    SDL_DestroyTexture(texture);
}
