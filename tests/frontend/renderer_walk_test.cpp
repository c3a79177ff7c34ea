// The renderer walk with injected results: which names are tried and what is reported.
#include "frontend/renderer_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

struct Walk {
    std::set<std::string> works; // driver names that succeed; "" stands for SDL's own choice
    std::string tried;           // names in order, "-" for SDL's own choice
    std::string log;
    SDL_Renderer* result = nullptr;

    void run(const std::string& spec) {
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        static int fake;
        result = qv_walk_renderers(
            spec,
            [&](const char* name) -> SDL_Renderer* {
                tried += std::string(name ? name : "-") + ";";
                return works.count(name ? name : "") ? reinterpret_cast<SDL_Renderer*>(&fake) : nullptr;
            },
            [] { return "nope"; }, f);
        std::fclose(f);
        log = buf;
        std::free(buf);
    }
};

} // namespace

TEST(RendererWalk, Items) {
    EXPECT_TRUE(qv_renderer_items("auto").empty());
    EXPECT_TRUE(qv_renderer_items("").empty());
    auto v = qv_renderer_items("a,,b, c,auto,");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2], " c");
    EXPECT_EQ(v[3], "auto");
}

TEST(RendererWalk, TriesInOrderAndReports) {
    struct Case {
        std::string spec;
        std::set<std::string> works;
        std::string tried;
        std::string log;
        bool found;
    } cases[] = {
        {"opengl,,software", {"software"}, "opengl;software;", "renderer 'opengl' unavailable: nope\n", true},
        {"auto,software", {"software"}, "software;", "renderer 'auto' unavailable: nope\n", true},
        {"auto", {""}, "-;", "", true},
        {"", {""}, "-;", "", true},
        {"a,b",
         {},
         "a;b;-;software;",
         "renderer 'a' unavailable: nope\nrenderer 'b' unavailable: nope\n",
         false},
        {"a", {"software"}, "a;-;software;", "renderer 'a' unavailable: nope\n", true},
        // A name given twice is tried once and named once.
        {"zz,a,zz",
         {"software"},
         "zz;a;-;software;",
         "renderer 'zz' unavailable: nope\nrenderer 'a' unavailable: nope\n",
         true},
        {"opengl", {"opengl", ""}, "opengl;", "", true},
        // A name is the user's text: SDL is given it as it is, the line shows it in the visible
        // form, one line each.
        {"a\x1b[2Jb,c\nd",
         {""},
         "a\x1b[2Jb;c\nd;-;",
         "renderer 'a\\x1b[2Jb' unavailable: nope\nrenderer 'c\\nd' unavailable: nope\n",
         true},
        {"x\xc2\x9b"
         "2J,back\\slash,\xff",
         {""},
         "x\xc2\x9b"
         "2J;back\\slash;\xff;-;",
         "renderer 'x\\u009b2J' unavailable: nope\nrenderer 'back\\\\slash' unavailable: nope\n"
         "renderer '\\xff' unavailable: nope\n",
         true},
        {std::string(100, 'r'),
         {""},
         std::string(100, 'r') + ";-;",
         "renderer '" + std::string(80, 'r') + "...' unavailable: nope\n",
         true},
    };
    for (const Case& c : cases) {
        Walk w;
        w.works = c.works;
        w.run(c.spec);
        EXPECT_EQ(w.tried, c.tried) << c.spec;
        EXPECT_EQ(w.log, c.log) << c.spec;
        EXPECT_EQ(w.result != nullptr, c.found) << c.spec;
    }
}
