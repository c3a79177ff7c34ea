// The tool modes: the renderer list and the bezel preview, and the presentation benchmark of a
// windowed run.
#pragma once

#include "frontend/sdl/sdl_layer.h"
#include "bezel/telemetry.h"

class Settings;
struct CommandLine;

// Prints the video driver and the render drivers to standard output. The exit status.
int qv_list_renderers();

// Draws the settings menu over a preview (w x h, the given settings and version); null draws none.
using PreviewMenuFn = void (*)(SDL_Renderer* renderer, int w, int h, const Settings& settings,
                               const char* version);
// The fixed telemetry the preview shows, so that two previews are identical.
GameTelemetry qv_preview_telemetry();
// Draws the bezel with the sample telemetry into the command line's 1280 x 720 BMP, with the menu
// over it where it asks for one. Refused with one line, status 1, where the picture would be
// written over a file the player keeps or the art it draws with. The exit status.
int qv_bezel_preview(const CommandLine& cl, PreviewMenuFn menu);

// Measures present timing under ten vsync and delay settings, one line each on standard error.
void qv_present_bench(SDL_Renderer* renderer);
