// The play loop of a windowed run, until the emulation thread, the render thread and the menu
// join it: it keeps the window alive and shows the notice, so start-up and shut-down can run.
#include "frontend/windowed.h"

#include <cstdlib>

const PreviewMenuFn qv_preview_menu = nullptr;

namespace {
// A KZ_MENU_SHOT run saves its picture and ends at this drawn frame.
constexpr int SHOT_FRAME = 100;
} // namespace

void qv_windowed_play(WindowedRun& run) {
    const char* shot = std::getenv("KZ_MENU_SHOT");
    int shot_frames = 0;
    bool running = true;
    while (running) {
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (ev.type == SDL_QUIT) running = false;
        int w = 0, h = 0;
        if (!sdl3::render_output_size(run.renderer, &w, &h) || w < 1 || h < 1)
            SDL_GetWindowSize(run.window, &w, &h);
        sdl3::set_render_draw_color(run.renderer, 0, 0, 0, 255);
        sdl3::render_clear(run.renderer);
        int s = h >= 360 ? h / 360 : 1;
        sdl3::set_render_scale(run.renderer, float(s), float(s));
        sdl3::set_render_draw_color(run.renderer, 255, 255, 255, 255);
        sdl3::render_debug_text(run.renderer, 4, float(h / s - 12),
                                "Requires your own original copy of Frondelwick (ROM not included)");
        sdl3::set_render_scale(run.renderer, 1, 1);
        if (shot && ++shot_frames == SHOT_FRAME) {
            sdl3::save_render_bmp(run.renderer, shot);
            running = false;
        }
        sdl3::render_present(run.renderer);
        sdl3::delay_ns(16'000'000);
    }
}
