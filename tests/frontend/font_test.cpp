// The 8x8 font and the SDL layer's drawing and read-back, in a software renderer and, where the
// system has OpenGL, in the OpenGL renderers on SDL's offscreen video driver.
#include "frontend/sdl/font8x8.h"
#include "frontend/sdl/sdl_layer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SoftwareTarget : public ::testing::Test {
  protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    void SetUp() override {
        sdl2::set_main_ready();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 96, 32, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << sdl2::error();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << sdl2::error();
        sdl2::set_render_draw_color(renderer, 0, 0, 0, 255);
        sdl2::render_clear(renderer);
    }
    void TearDown() override {
        sdl2::destroy_renderer(renderer);
        SDL_FreeSurface(surface);
    }
    uint32_t pixel(int x, int y) const {
        return static_cast<const uint32_t*>(surface->pixels)[y * (surface->pitch / 4) + x] & 0xFFFFFF;
    }
    // The glyph of c drawn at (ox, oy) with each font pixel s x s: "" when it matches, else where.
    std::string compare_glyph(int c, int ox, int oy, int s, uint32_t rgb) const {
        const uint8_t* rows = font8x8_glyph(c);
        for (int y = 0; y < 8 * s; y++)
            for (int x = 0; x < 8 * s; x++) {
                bool on = rows[y / s] & (0x80 >> (x / s));
                uint32_t want = on ? rgb : 0;
                if (pixel(ox + x, oy + y) != want) {
                    char buf[128];
                    std::snprintf(buf, sizeof buf, "char %d at (%d,%d): %06X, want %06X", c, x, y,
                                  unsigned(pixel(ox + x, oy + y)), unsigned(want));
                    return buf;
                }
            }
        return "";
    }
};

} // namespace

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    std::set<std::string> seen;
    for (int c = FONT8X8_FIRST; c <= FONT8X8_LAST; c++) {
        std::string bits(reinterpret_cast<const char*>(font8x8_glyph(c)), 8);
        bool blank = bits == std::string(8, '\0');
        EXPECT_EQ(blank, c == ' ') << "char " << c;
        EXPECT_TRUE(seen.insert(bits).second) << "char " << char(c) << " repeats another glyph";
    }
    EXPECT_EQ(font8x8_glyph(0), font8x8_glyph('?'));
    EXPECT_EQ(font8x8_glyph(200), font8x8_glyph('?'));
}

TEST_F(SoftwareTarget, TextIsDrawnInTheDrawColour) {
    sdl2::set_render_draw_color(renderer, 255, 128, 0, 255);
    ASSERT_TRUE(sdl2::render_debug_text(renderer, 2, 3, "A g~"));
    EXPECT_EQ(compare_glyph('A', 2, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph(' ', 10, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph('g', 18, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph('~', 26, 3, 1, 0xFF8000), "");
}

TEST_F(SoftwareTarget, TextFollowsTheRenderScale) {
    sdl2::set_render_draw_color(renderer, 255, 255, 255, 255);
    ASSERT_TRUE(sdl2::set_render_scale(renderer, 2, 2));
    ASSERT_TRUE(sdl2::render_debug_text(renderer, 1, 1, "Q7"));
    sdl2::set_render_scale(renderer, 1, 1);
    EXPECT_EQ(compare_glyph('Q', 2, 2, 2, 0xFFFFFF), "");
    EXPECT_EQ(compare_glyph('7', 18, 2, 2, 0xFFFFFF), "");
}

TEST_F(SoftwareTarget, CharactersWithoutGlyphDrawAsQuestionMarks) {
    sdl2::set_render_draw_color(renderer, 0, 255, 0, 255);
    // One two-byte UTF-8 character, then a control byte, then a plain letter.
    ASSERT_TRUE(sdl2::render_debug_text(renderer, 0, 0, "\xC3\xA9\x01k"));
    EXPECT_EQ(compare_glyph('?', 0, 0, 1, 0x00FF00), "");
    EXPECT_EQ(compare_glyph('?', 8, 0, 1, 0x00FF00), "");
    EXPECT_EQ(compare_glyph('k', 16, 0, 1, 0x00FF00), "");
    EXPECT_FALSE(sdl2::render_debug_text(renderer, 0, 0, nullptr));
}

TEST_F(SoftwareTarget, FormattedTextAndAtlasAfterRelease) {
    sdl2::set_render_draw_color(renderer, 0, 0, 255, 255);
    ASSERT_TRUE(sdl2::render_debug_text_format(renderer, 0, 8, "%d%s", 4, "x"));
    EXPECT_EQ(compare_glyph('4', 0, 8, 1, 0x0000FF), "");
    sdl2::release_debug_font(renderer); // a new atlas is made on the next draw
    ASSERT_TRUE(sdl2::render_debug_text(renderer, 24, 8, "y"));
    EXPECT_EQ(compare_glyph('y', 24, 8, 1, 0x0000FF), "");
}

TEST_F(SoftwareTarget, ReadBackSavesTheDrawnPicture) {
    sdl2::set_render_draw_color(renderer, 10, 20, 30, 255);
    SDL_FRect r{4, 4, 10, 6};
    ASSERT_TRUE(sdl2::render_fill_rect(renderer, &r));
    SDL_Surface* s = sdl2::render_read_pixels(renderer, nullptr);
    ASSERT_NE(s, nullptr) << sdl2::error();
    EXPECT_EQ(s->w, 96);
    EXPECT_EQ(s->h, 32);
    char tmpl[] = "/tmp/qv_bmp_XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::string path = (dir / "shot.bmp").string();
    ASSERT_TRUE(sdl2::save_bmp(s, path.c_str()));
    SDL_FreeSurface(s);
    SDL_Surface* back = SDL_LoadBMP(path.c_str());
    ASSERT_NE(back, nullptr) << sdl2::error();
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(conv, nullptr);
    auto at = [&](int x, int y) {
        return static_cast<uint32_t*>(conv->pixels)[y * (conv->pitch / 4) + x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(5, 5), 0x0A141Eu);
    EXPECT_EQ(at(0, 0), 0u);
    SDL_FreeSurface(conv);
    SDL_FreeSurface(back);
    EXPECT_FALSE(sdl2::save_render_bmp(renderer, (dir / "no" / "x.bmp").c_str()));
    std::filesystem::remove_all(dir);
}

TEST(SdlLayer, RendererByNameUnderTheDummyDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdl2::set_main_ready();
    ASSERT_TRUE(sdl2::init(SDL_INIT_VIDEO)) << sdl2::error();
    EXPECT_STREQ(sdl2::current_video_driver(), "dummy");
    ASSERT_GT(sdl2::num_render_drivers(), 0);
    EXPECT_EQ(sdl2::render_driver(-1), nullptr);
    EXPECT_EQ(sdl2::render_driver(sdl2::num_render_drivers()), nullptr);
    SDL_Window* w = sdl2::create_window("t", 64, 48, 0);
    ASSERT_NE(w, nullptr) << sdl2::error();
    EXPECT_EQ(sdl2::create_renderer(w, "no-such-driver"), nullptr);
    EXPECT_STREQ(sdl2::error(), "Couldn't find matching render driver");
    SDL_Renderer* r = sdl2::create_renderer(w, "SOFTWARE");
    ASSERT_NE(r, nullptr) << sdl2::error();
    EXPECT_STREQ(sdl2::renderer_name(r), "software");
    int ow = 0, oh = 0;
    EXPECT_TRUE(sdl2::render_output_size(r, &ow, &oh));
    EXPECT_EQ(ow, 64);
    EXPECT_EQ(oh, 48);
    EXPECT_FALSE(sdl2::window_is_fullscreen(w));
    sdl2::destroy_renderer(r);
    sdl2::destroy_window(w);
    sdl2::quit();
}

TEST(SdlLayer, ClockRunsForward) {
    uint64_t a = sdl2::ticks_ns();
    sdl2::delay_ns(2'000'000);
    uint64_t b = sdl2::ticks_ns();
    EXPECT_GE(b - a, 2'000'000u);
}

// --- sampling: a glyph never shows texels of the glyphs next to it in the atlas -----------------

namespace {

// Every printable glyph is drawn alone in its own cell of a grid, this many logical pixels apart,
// so the ink of one can never reach the cell of another.
constexpr int GRID_COLUMNS = 16;
constexpr int GRID_ROWS = 6;
constexpr int GRID_PITCH = 12;
constexpr int GRID_MARGIN = 2;
constexpr int GRID_GLYPHS = FONT8X8_LAST - FONT8X8_FIRST + 1;

bool texel_lit(int g, int tx, int ty) {
    return tx >= 0 && tx < 8 && ty >= 0 && ty < 8 && (font8x8_glyph(FONT8X8_FIRST + g)[ty] & (0x80 >> tx));
}

// Draws every printable glyph in white on black at its grid cell moved by (fx, fy) logical pixels,
// under render scale s, reads the picture back and checks it. At an integer scale with nearest
// sampling each glyph must be exactly its font bitmap, starting on the output pixel its position
// falls in. Otherwise a lit pixel is allowed only where a texel of the glyph of its own cell could
// have given it: within `reach` texels of one of that glyph's lit texels (a linear filter reaches
// half a texel; a glyph starts on a whole output pixel, up to one pixel before its position), and
// from scale 1 up each glyph must still show at least half its ink. "" when the picture is right,
// else the first fault found.
std::string check_glyph_grid(SDL_Renderer* r, float s, float fx, float fy, bool linear) {
    SDL_Texture* atlas = sdl2::debug_font_atlas(r);
    if (!atlas) return std::string("no atlas: ") + sdl2::error();
    SDL_SetTextureScaleMode(atlas, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    sdl2::set_render_scale(r, 1, 1);
    sdl2::set_render_draw_color(r, 0, 0, 0, 255);
    sdl2::render_clear(r);
    sdl2::set_render_scale(r, s, s);
    sdl2::set_render_draw_color(r, 255, 255, 255, 255);
    auto origin_x = [&](int g) { return float(GRID_MARGIN + (g % GRID_COLUMNS) * GRID_PITCH) + fx; };
    auto origin_y = [&](int g) { return float(GRID_MARGIN + (g / GRID_COLUMNS) * GRID_PITCH) + fy; };
    for (int g = 0; g < GRID_GLYPHS; g++) {
        const char text[2] = {char(FONT8X8_FIRST + g), 0};
        if (!sdl2::render_debug_text(r, origin_x(g), origin_y(g), text))
            return std::string("draw failed: ") + sdl2::error();
    }
    sdl2::set_render_scale(r, 1, 1);
    const SDL_Rect area{0, 0, int(std::ceil(s * float(GRID_COLUMNS * GRID_PITCH + GRID_MARGIN))),
                        int(std::ceil(s * float(GRID_ROWS * GRID_PITCH + GRID_MARGIN)))};
    SDL_Surface* shot = sdl2::render_read_pixels(r, &area);
    if (!shot) return std::string("read-back failed: ") + sdl2::error();
    const bool exact = !linear && s == std::floor(s);
    const int si = int(s);
    const float reach = (linear ? 0.5f : 0.f) + 1.f / s + 0.01f;
    std::vector<int> ink(size_t(GRID_GLYPHS), 0);
    char fault[200] = "";
    for (int py = 0; py < shot->h && !fault[0]; py++)
        for (int px = 0; px < shot->w && !fault[0]; px++) {
            const uint32_t v =
                static_cast<const uint32_t*>(shot->pixels)[py * (shot->pitch / 4) + px] & 0xFFFFFF;
            if (v == 0 && !exact) continue; // a dark pixel is wrong only where a glyph must be exact
            const float lx = (float(px) + 0.5f) / s, ly = (float(py) + 0.5f) / s;
            const int col = int(lx) / GRID_PITCH, g = (int(ly) / GRID_PITCH) * GRID_COLUMNS + col;
            const bool in_grid = col < GRID_COLUMNS && g < GRID_GLYPHS;
            bool want_lit = false, may_lit = false;
            if (in_grid && exact) {
                const int ox = int(std::floor(origin_x(g) * s)), oy = int(std::floor(origin_y(g) * s));
                const int dx = px - ox, dy = py - oy;
                want_lit = may_lit = dx >= 0 && dy >= 0 && texel_lit(g, dx / si, dy / si);
            } else if (in_grid) {
                const float u = lx - origin_x(g), w = ly - origin_y(g); // texel coordinates in the glyph
                for (int ty = int(std::floor(w - reach)); ty <= int(std::floor(w + reach)) && !may_lit; ty++)
                    for (int tx = int(std::floor(u - reach)); tx <= int(std::floor(u + reach)) && !may_lit;
                         tx++)
                        may_lit = texel_lit(g, tx, ty);
            }
            if (v != 0 && in_grid) ink[size_t(g)]++;
            if ((v != 0 && !may_lit) || (v == 0 && want_lit))
                std::snprintf(
                    fault, sizeof fault, "pixel (%d,%d) = %06X in the cell of '%c' at texel (%.2f,%.2f)", px,
                    py, unsigned(v), in_grid ? char(FONT8X8_FIRST + g) : '#',
                    in_grid ? double(lx - origin_x(g)) : 0.0, in_grid ? double(ly - origin_y(g)) : 0.0);
        }
    SDL_FreeSurface(shot);
    // Below scale 1 nearest sampling drops texels by nature; the check of ink starts at 1.
    for (int g = 0; g < GRID_GLYPHS && s >= 1 && !fault[0]; g++) {
        int texels = 0;
        for (int ty = 0; ty < 8; ty++)
            for (int tx = 0; tx < 8; tx++) texels += texel_lit(g, tx, ty);
        if (float(ink[size_t(g)]) < 0.5f * float(texels) * s * s)
            std::snprintf(fault, sizeof fault, "glyph '%c' shows %d pixels of its %d texels",
                          char(FONT8X8_FIRST + g), ink[size_t(g)], texels);
    }
    return fault;
}

// The menu at 1600 x 1000 draws at scale 3 from half-pixel logical positions, other window sizes
// give other fractions, and the bezel's labels use scales that are not whole numbers: each of these
// with either filter. The fault of the first case that goes wrong with each filter, one a line.
std::string check_positions_and_scales(SDL_Renderer* r) {
    const float scales[] = {0.75f, 1.f, 1.5f, 2.f, 2.5f, 3.f, 4.f};
    const float offsets[][2] = {{0, 0},    {0.5f, 0.5f}, {0.25f, 0.75f},     {0.75f, 0.25f},
                                {0.5f, 0}, {0, 0.5f},    {1.f / 3, 2.f / 3}, {0.9f, 0.1f}};
    std::string faults;
    for (bool linear : {false, true}) {
        std::string fault;
        for (size_t k = 0; k < std::size(scales) * std::size(offsets) && fault.empty(); k++) {
            const float s = scales[k / std::size(offsets)], *o = offsets[k % std::size(offsets)];
            fault = check_glyph_grid(r, s, o[0], o[1], linear);
            if (fault.empty()) continue;
            char where[80];
            std::snprintf(where, sizeof where, "%s, scale %g at +%g,+%g: ", linear ? "linear" : "nearest",
                          double(s), double(o[0]), double(o[1]));
            faults += where + fault + "\n";
        }
    }
    return faults;
}

// Text over a background of its own colour, drawn with the linear filter at scales that blend the
// glyphs' edges: every pixel must keep that colour. The first pixel that does not, or "".
std::string check_filtered_edges(SDL_Renderer* r) {
    SDL_Texture* atlas = sdl2::debug_font_atlas(r);
    if (!atlas) return std::string("no atlas: ") + sdl2::error();
    SDL_SetTextureScaleMode(atlas, SDL_ScaleModeLinear);
    std::string text;
    for (int c = FONT8X8_FIRST; c <= FONT8X8_LAST; c++) text += char(c);
    const int colour[3] = {200, 120, 40};
    for (float s : {1.5f, 2.5f, 3.f}) {
        sdl2::set_render_scale(r, 1, 1);
        sdl2::set_render_draw_color(r, uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), 255);
        sdl2::render_clear(r);
        sdl2::set_render_scale(r, s, s);
        if (!sdl2::render_debug_text(r, 1.3f, 1.6f, text.c_str()))
            return std::string("draw failed: ") + sdl2::error();
        sdl2::set_render_scale(r, 1, 1);
        SDL_Surface* shot = sdl2::render_read_pixels(r, nullptr);
        if (!shot) return std::string("read-back failed: ") + sdl2::error();
        char fault[120] = "";
        for (int y = 0; y < shot->h && !fault[0]; y++)
            for (int x = 0; x < shot->w && !fault[0]; x++) {
                const uint32_t v = static_cast<const uint32_t*>(shot->pixels)[y * (shot->pitch / 4) + x];
                for (int k = 0; k < 3 && !fault[0]; k++)
                    if (std::abs(int((v >> (16 - 8 * k)) & 0xFF) - colour[k]) > 2)
                        std::snprintf(fault, sizeof fault, "scale %g: pixel (%d,%d) is %06X, not C87828",
                                      double(s), x, y, unsigned(v & 0xFFFFFF));
            }
        SDL_FreeSurface(shot);
        if (fault[0]) return fault;
    }
    return "";
}

using RendererCheck = std::string (*)(SDL_Renderer*);

// What one renderer gave: whether it was there to check, and the check's faults (or, when it was
// not there, why).
struct RendererRun {
    bool available = false;
    std::string text;
};

// Runs `check` on the renderer called `name`, drawing into a w x h texture it reads back, on SDL's
// offscreen video driver (which offers the OpenGL renderers through EGL where the system has them).
// A renderer that SDL cannot make, or makes as another one, is not available; one that is made but
// cannot draw into a texture that it says it supports is a fault.
RendererRun on_renderer(const char* name, int w, int h, RendererCheck check) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    sdl2::set_main_ready();
    RendererRun run;
    if (!sdl2::init(SDL_INIT_VIDEO)) {
        run.text = std::string("the offscreen video driver does not start: ") + sdl2::error();
        return run;
    }
    SDL_Window* window = sdl2::create_window("font", 64, 64, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? sdl2::create_renderer(window, name) : nullptr;
    SDL_RendererInfo info{};
    if (!window)
        run.text = std::string("no window on the offscreen video driver: ") + sdl2::error();
    else if (!renderer)
        run.text = std::string("SDL has no ") + name + " renderer here: " + sdl2::error();
    else if (!sdl2::renderer_name(renderer) || SDL_strcasecmp(sdl2::renderer_name(renderer), name) != 0)
        run.text = std::string("SDL made another renderer in its place: ") +
                   (sdl2::renderer_name(renderer) ? sdl2::renderer_name(renderer) : sdl2::error());
    else if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE))
        run.text = std::string("the ") + name + " renderer here cannot draw into a texture";
    else {
        run.available = true;
        SDL_Texture* target =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!target || SDL_SetRenderTarget(renderer, target) != 0)
            run.text = std::string("no target texture: ") + sdl2::error();
        else
            run.text = check(renderer);
        if (target) SDL_DestroyTexture(target);
    }
    if (renderer) sdl2::destroy_renderer(renderer);
    if (window) sdl2::destroy_window(window);
    sdl2::quit();
    return run;
}

// The same in a child process that ends without the leak check: the video driver and the GL
// drivers keep allocations past SDL's shut-down. The child sends whether the renderer was there
// and the text through a pipe.
RendererRun on_renderer_in_child(const char* name, int w, int h, RendererCheck check, std::string* trouble) {
    int fds[2];
    if (pipe(fds) != 0) {
        *trouble = std::string("pipe: ") + std::strerror(errno);
        return {};
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        *trouble = std::string("fork: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
        const RendererRun run = on_renderer(name, w, h, check);
        const std::string message = (run.available ? "1" : "0") + run.text;
        for (size_t done = 0; done < message.size();) {
            const ssize_t n = write(fds[1], message.data() + done, message.size() - done);
            if (n <= 0) _exit(2);
            done += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string message;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;)
        if (n > 0)
            message.append(buf, size_t(n));
        else if (errno != EINTR)
            break;
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
        *trouble = std::string("the child for ") + name + " ended with status " + std::to_string(status) +
                   " after: " + message;
        return {};
    }
    return {message[0] == '1', message.substr(1)};
}

// The check on one renderer: the software renderer, which every system has, on a surface in this
// process; the OpenGL ones in a child each. A renderer the system does not have skips the test.
void check_renderer(const std::string& name, int w, int h, RendererCheck check) {
    if (name == "software") {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << sdl2::error();
        SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(software, nullptr) << sdl2::error();
        EXPECT_EQ(check(software), "");
        sdl2::destroy_renderer(software);
        SDL_FreeSurface(surface);
        return;
    }
    std::string trouble;
    const RendererRun run = on_renderer_in_child(name.c_str(), w, h, check, &trouble);
    ASSERT_EQ(trouble, "");
    if (!run.available) GTEST_SKIP() << name << " is not available: " << run.text;
    EXPECT_EQ(run.text, "");
}

class FontSampling : public ::testing::TestWithParam<const char*> {};

} // namespace

// Whatever the renderer, the position, the scale and the atlas' filter, no glyph may show a pixel
// of the one beside, above or below it in the atlas.
TEST_P(FontSampling, NoGlyphShowsItsNeighbours) {
    check_renderer(GetParam(), 4 * (GRID_COLUMNS * GRID_PITCH + GRID_MARGIN) + 4,
                   4 * (GRID_ROWS * GRID_PITCH + GRID_MARGIN) + 4, check_positions_and_scales);
}

// A linear filter blends a glyph's edge with the transparent texels around it: that may fade the
// ink, never change its colour.
TEST_P(FontSampling, FilteredEdgesKeepTheDrawColour) {
    check_renderer(GetParam(), 8 * 96 * 3 + 16, 40, check_filtered_edges);
}

INSTANTIATE_TEST_SUITE_P(Renderers, FontSampling, ::testing::Values("software", "opengl", "opengles2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
