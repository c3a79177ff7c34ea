// The settings menu's text in a real window of 1600 x 1000 drawn by the OpenGL renderers: every
// glyph of the rows shows its own pixels and none of the glyphs next to it in the font atlas.
#include "frontend/sdl/font8x8.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using qv_test_files::le32;
using qv_test_files::slurp;

// A 32-bit BMP as written by the program's menu picture.
struct Bmp {
    std::string data;
    int w = 0, h = 0;
    uint32_t offset = 0;
    explicit Bmp(std::string d) : data(std::move(d)) {
        if (data.size() < 54) return;
        offset = le32(data, 10);
        w = int(le32(data, 18));
        h = std::abs(int(le32(data, 22)));
        if (data.size() < offset + size_t(w) * size_t(h) * 4) w = h = 0;
    }
    // 0xRRGGBB of pixel (x, y), y counted from the top.
    uint32_t at(int x, int y) const {
        const int row = int(le32(data, 22)) > 0 ? h - 1 - y : y;
        return le32(data, offset + (size_t(row) * size_t(w) + size_t(x)) * 4) & 0xFFFFFF;
    }
    // Text pixels are far brighter than the panel, the selected row's bar and the game under them.
    bool lit(int x, int y) const {
        const uint32_t v = at(x, y);
        return (v >> 16) + ((v >> 8) & 0xFF) + (v & 0xFF) > 300;
    }
};

// The six VIDEO rows with these settings, and where the menu puts them in a 1600 x 1000 output:
// scale 3 (the smaller of 1600 / 420 and 1000 / 240), logical size 533 x 333, a panel of 380 x 212
// at (76.5, 60.5), row j's text at (panel x + 24, panel y + 54 + 18 j). The window opens at
// 1280 x 672 and goes fullscreen on a screen of 1600 x 1000; a virtual X server has no window
// manager to grow the window, so an OpenGL picture holds only the bottom-left 1280 x 672 of the
// output, which is where these rows are.
const char* const kSettings =
    "window_scale=3\nfullscreen=1\nbezel=0\nhd_textures=0\nrender_scale=1\naspect=0\n"
    "linear=0\nshow_fps=0\n";
const char* const kRows[] = {
    "HD Textures       < Off (Original) >",
    "Resolution Scale  < 1x (320x224) >",
    "Aspect Ratio      < 4:3 original >",
    "Texture Filter    < Nearest >",
    "Fullscreen        < On >",
    "FPS Overlay       < Off >",
};
constexpr int MENU_SCALE = 3;
constexpr double ROW_X = 76.5 + 24, ROW_Y = 60.5 + 54, ROW_STEP = 18;

// Checks one row of text in the picture: "" when every lit texel of each glyph shows (the middle
// pixel of its 3 x 3 block) and every lit pixel of the row's band lies within a pixel of a lit
// texel of the glyph whose cell it is in; else the first fault.
std::string check_row(const Bmp& bmp, const char* text, int j) {
    const double x0 = ROW_X * MENU_SCALE, y0 = (ROW_Y + ROW_STEP * j) * MENU_SCALE;
    const double cell = 8.0 * MENU_SCALE;
    const int len = int(std::strlen(text));
    char buf[200];
    for (int k = 0; k < len; k++) {
        const uint8_t* rows = font8x8_glyph(text[k]);
        for (int ty = 0; ty < 8; ty++)
            for (int tx = 0; tx < 8; tx++) {
                const int x = int(x0 + cell * k + MENU_SCALE * tx) + 1, y = int(y0 + MENU_SCALE * ty) + 1;
                if ((rows[ty] & (0x80 >> tx)) && !bmp.lit(x, y)) {
                    std::snprintf(buf, sizeof buf, "row %d '%c' (char %d): texel (%d,%d) missing at (%d,%d)",
                                  j, text[k], k, tx, ty, x, y);
                    return buf;
                }
            }
    }
    for (int y = int(y0) - MENU_SCALE; y < int(y0 + cell) + MENU_SCALE; y++)
        for (int x = int(x0) - MENU_SCALE; x < int(x0 + cell * len) + MENU_SCALE; x++) {
            if (!bmp.lit(x, y)) continue;
            const double cx = x + 0.5 - x0, cy = y + 0.5 - y0;
            const int k = int(std::floor(cx / cell));
            bool allowed = false;
            if (k >= 0 && k < len) {
                const uint8_t* rows = font8x8_glyph(text[k]);
                for (int ty = 0; ty < 8 && !allowed; ty++)
                    for (int tx = 0; tx < 8 && !allowed; tx++) {
                        const double l = cell * k + MENU_SCALE * tx, t = MENU_SCALE * ty;
                        allowed = (rows[ty] & (0x80 >> tx)) && cx > l - 1 && cx < l + MENU_SCALE + 1 &&
                                  cy > t - 1 && cy < t + MENU_SCALE + 1;
                    }
            }
            if (!allowed) {
                std::snprintf(buf, sizeof buf,
                              "row %d: stray pixel %06X at (%d,%d), in the cell of '%c' (char %d)", j,
                              unsigned(bmp.at(x, y)), x, y, k >= 0 && k < len ? text[k] : ' ', k);
                return buf;
            }
        }
    return "";
}

// The lines of the program's standard error that say which renderers it tried and which it used.
std::string renderer_lines(const std::string& err) {
    std::istringstream in(err);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("renderer") != std::string::npos) out += (out.empty() ? "" : "; ") + line;
    return out.empty() ? "it names no renderer" : out;
}

class MenuTextWindow : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(MenuTextWindow, NoGlyphShowsItsNeighboursAt1600x1000) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    const char* const renderer = GetParam();
    char tmpl[] = "/tmp/qv_menu_text_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "settings.ini") << kSettings;
    // The X11 video driver and the GL libraries keep a few allocations to the end of the process.
    const std::string cmd = "cd '" + dir.string() +
                            "' && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "
                            "KZ_RENDERER=" +
                            renderer +
                            " KZ_MENU_SHOT=menu.bmp xvfb-run -a -s '-screen 0 1600x1000x24' '" QV_PROGRAM
                            "' '" QV_TESTROM_ZIP "' >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    const std::string err = slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << renderer << ": " << err;
    // A system without this renderer runs on another one, which this test is not about.
    if (err.find(std::string("renderer ") + renderer + ",") == std::string::npos) {
        fs::remove_all(dir);
        GTEST_SKIP() << renderer << " is not available: the program ran on another renderer ("
                     << renderer_lines(err) << ")";
    }
    const Bmp bmp(slurp(dir / "menu.bmp"));
    ASSERT_EQ(bmp.w, 1600);
    ASSERT_EQ(bmp.h, 1000);
    bool all_right = true;
    for (int j = 0; j < 6; j++) {
        const std::string fault = check_row(bmp, kRows[j], j);
        EXPECT_EQ(fault, "");
        all_right = all_right && fault.empty();
    }
    if (all_right)
        fs::remove_all(dir);
    else
        std::printf("%s: the picture is kept in %s\n", renderer, (dir / "menu.bmp").c_str());
}

INSTANTIATE_TEST_SUITE_P(Renderers, MenuTextWindow, ::testing::Values("opengl", "opengles2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
