// Choosing the renderer: the items of the renderer list in order, then SDL's own choice, then
// the software renderer.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct SDL_Renderer;

// The driver names a list asks for: "auto" alone means none; otherwise the items between commas,
// blanks kept, empty items left out, "auto" items kept (the walk reports them).
std::vector<std::string> qv_renderer_items(const std::string& spec);

// Tries the list's items with `create` (driver name, or null for SDL's own choice), printing
// "renderer '%s' unavailable: %s\n" with the item in the visible form (qv_quoted) and `error`()
// (already visible) to `log` for every item that fails or is "auto"; then null, then "software".
// The renderer, or null when everything failed.
SDL_Renderer* qv_walk_renderers(const std::string& spec,
                                const std::function<SDL_Renderer*(const char*)>& create,
                                const std::function<const char*()>& error, FILE* log);
