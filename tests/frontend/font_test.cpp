// The 8x8 font and the SDL layer's drawing and read-back, in a software renderer.
#include "frontend/font8x8.h"
#include "frontend/sdl_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

class SoftwareTarget : public ::testing::Test {
  protected:
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    void SetUp() override {
        sdl3::set_main_ready();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 96, 32, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << sdl3::error();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << sdl3::error();
        sdl3::set_render_draw_color(renderer, 0, 0, 0, 255);
        sdl3::render_clear(renderer);
    }
    void TearDown() override {
        sdl3::destroy_renderer(renderer);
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
    sdl3::set_render_draw_color(renderer, 255, 128, 0, 255);
    ASSERT_TRUE(sdl3::render_debug_text(renderer, 2, 3, "A g~"));
    EXPECT_EQ(compare_glyph('A', 2, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph(' ', 10, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph('g', 18, 3, 1, 0xFF8000), "");
    EXPECT_EQ(compare_glyph('~', 26, 3, 1, 0xFF8000), "");
}

TEST_F(SoftwareTarget, TextFollowsTheRenderScale) {
    sdl3::set_render_draw_color(renderer, 255, 255, 255, 255);
    ASSERT_TRUE(sdl3::set_render_scale(renderer, 2, 2));
    ASSERT_TRUE(sdl3::render_debug_text(renderer, 1, 1, "Q7"));
    sdl3::set_render_scale(renderer, 1, 1);
    EXPECT_EQ(compare_glyph('Q', 2, 2, 2, 0xFFFFFF), "");
    EXPECT_EQ(compare_glyph('7', 18, 2, 2, 0xFFFFFF), "");
}

TEST_F(SoftwareTarget, CharactersWithoutGlyphDrawAsQuestionMarks) {
    sdl3::set_render_draw_color(renderer, 0, 255, 0, 255);
    // One two-byte UTF-8 character, then a control byte, then a plain letter.
    ASSERT_TRUE(sdl3::render_debug_text(renderer, 0, 0, "\xC3\xA9\x01k"));
    EXPECT_EQ(compare_glyph('?', 0, 0, 1, 0x00FF00), "");
    EXPECT_EQ(compare_glyph('?', 8, 0, 1, 0x00FF00), "");
    EXPECT_EQ(compare_glyph('k', 16, 0, 1, 0x00FF00), "");
    EXPECT_FALSE(sdl3::render_debug_text(renderer, 0, 0, nullptr));
}

TEST_F(SoftwareTarget, FormattedTextAndAtlasAfterRelease) {
    sdl3::set_render_draw_color(renderer, 0, 0, 255, 255);
    ASSERT_TRUE(sdl3::render_debug_text_format(renderer, 0, 8, "%d%s", 4, "x"));
    EXPECT_EQ(compare_glyph('4', 0, 8, 1, 0x0000FF), "");
    sdl3::release_debug_font(renderer); // a new atlas is made on the next draw
    ASSERT_TRUE(sdl3::render_debug_text(renderer, 24, 8, "y"));
    EXPECT_EQ(compare_glyph('y', 24, 8, 1, 0x0000FF), "");
}

TEST_F(SoftwareTarget, ReadBackSavesTheDrawnPicture) {
    sdl3::set_render_draw_color(renderer, 10, 20, 30, 255);
    SDL_FRect r{4, 4, 10, 6};
    ASSERT_TRUE(sdl3::render_fill_rect(renderer, &r));
    SDL_Surface* s = sdl3::render_read_pixels(renderer, nullptr);
    ASSERT_NE(s, nullptr) << sdl3::error();
    EXPECT_EQ(s->w, 96);
    EXPECT_EQ(s->h, 32);
    char tmpl[] = "/tmp/qv_bmp_XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::string path = (dir / "shot.bmp").string();
    ASSERT_TRUE(sdl3::save_bmp(s, path.c_str()));
    SDL_FreeSurface(s);
    SDL_Surface* back = SDL_LoadBMP(path.c_str());
    ASSERT_NE(back, nullptr) << sdl3::error();
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(conv, nullptr);
    auto at = [&](int x, int y) {
        return static_cast<uint32_t*>(conv->pixels)[y * (conv->pitch / 4) + x] & 0xFFFFFF;
    };
    EXPECT_EQ(at(5, 5), 0x0A141Eu);
    EXPECT_EQ(at(0, 0), 0u);
    SDL_FreeSurface(conv);
    SDL_FreeSurface(back);
    EXPECT_FALSE(sdl3::save_render_bmp(renderer, (dir / "no" / "x.bmp").c_str()));
    std::filesystem::remove_all(dir);
}

TEST(SdlLayer, RendererByNameUnderTheDummyDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sdl3::set_main_ready();
    ASSERT_TRUE(sdl3::init(SDL_INIT_VIDEO)) << sdl3::error();
    EXPECT_STREQ(sdl3::current_video_driver(), "dummy");
    ASSERT_GT(sdl3::num_render_drivers(), 0);
    EXPECT_EQ(sdl3::render_driver(-1), nullptr);
    EXPECT_EQ(sdl3::render_driver(sdl3::num_render_drivers()), nullptr);
    SDL_Window* w = sdl3::create_window("t", 64, 48, 0);
    ASSERT_NE(w, nullptr) << sdl3::error();
    EXPECT_EQ(sdl3::create_renderer(w, "no-such-driver"), nullptr);
    EXPECT_STREQ(sdl3::error(), "Couldn't find matching render driver");
    SDL_Renderer* r = sdl3::create_renderer(w, "SOFTWARE");
    ASSERT_NE(r, nullptr) << sdl3::error();
    EXPECT_STREQ(sdl3::renderer_name(r), "software");
    int ow = 0, oh = 0;
    EXPECT_TRUE(sdl3::render_output_size(r, &ow, &oh));
    EXPECT_EQ(ow, 64);
    EXPECT_EQ(oh, 48);
    EXPECT_FALSE(sdl3::window_is_fullscreen(w));
    sdl3::destroy_renderer(r);
    sdl3::destroy_window(w);
    sdl3::quit();
}

TEST(SdlLayer, ClockRunsForward) {
    uint64_t a = sdl3::ticks_ns();
    sdl3::delay_ns(2'000'000);
    uint64_t b = sdl3::ticks_ns();
    EXPECT_GE(b - a, 2'000'000u);
}
