// The renderer walk.
#include "frontend/renderer_walk.h"

#include "text/visible_text.h"

#include <algorithm>

std::vector<std::string> qv_renderer_items(const std::string& spec) {
    std::vector<std::string> items;
    if (spec == "auto") return items;
    size_t pos = 0;
    while (pos <= spec.size()) {
        size_t comma = spec.find(',', pos);
        if (comma == std::string::npos) comma = spec.size();
        if (comma > pos) items.push_back(spec.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return items;
}

SDL_Renderer* qv_walk_renderers(const std::string& spec,
                                const std::function<SDL_Renderer*(const char*)>& create,
                                const std::function<const char*()>& error, FILE* log) {
    std::vector<std::string> tried;
    for (const std::string& item : qv_renderer_items(spec)) {
        // A driver named twice is tried, and said to be unavailable, once.
        if (std::find(tried.begin(), tried.end(), item) != tried.end()) continue;
        tried.push_back(item);
        if (item != "auto")
            if (SDL_Renderer* r = create(item.c_str())) return r;
        // The item is the user's text (the command line, KZ_RENDERER or settings.ini): it is shown
        // in the visible form, so an escape or a line feed in it cannot break the line.
        const char* e = error();
        std::fprintf(log, "renderer %s unavailable: %s\n", qv_quoted(item).c_str(), e ? e : "");
    }
    if (SDL_Renderer* r = create(nullptr)) return r;
    return create("software");
}
