// The tool modes: the renderer list and the bezel preview, and the presentation benchmark of a
// windowed run.
#pragma once

#include "frontend/sdl/sdl_layer.h"
#include "bezel/telemetry.h"

class Settings;

// Prints the video driver and the render drivers to standard output. The exit status.
int qv_list_renderers();

// Draws the settings menu over a preview (w x h, the given settings and version); null draws none.
using PreviewMenuFn = void (*)(SDL_Renderer* renderer, int w, int h, const Settings& settings,
                               const char* version);
// The fixed telemetry the preview shows, so that two previews are identical.
GameTelemetry qv_preview_telemetry();
// Draws the bezel with the sample telemetry into a 1280 x 720 BMP. The exit status.
int qv_bezel_preview(const char* bmp_path, bool with_menu, PreviewMenuFn menu);

// Measures present timing under ten vsync and delay settings, one line each on standard error.
void qv_present_bench(SDL_Renderer* renderer);
