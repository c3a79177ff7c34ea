// The settings menu: cursor moves and setting changes as a table of keys, the row texts, and the
// panel's place on the output.
#include "frontend/menu.h"
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

struct KeyCase {
    const char* what;
    int tab, item; // cursor before
    std::function<void(Settings&)> before;
    SDL_Keycode key;
    int want_tab, want_item; // cursor after
    std::function<bool(const Settings&)> check;
    bool close, quit, fullscreen;
};

bool same(const Settings& s) {
    return s.to_text() == Settings().to_text();
}

} // namespace

TEST(MenuUI, KeysMoveTheCursorAndChangeTheSettings) {
    auto none = [](Settings&) {};
    const KeyCase cases[] = {
        {"up from item 0 reaches the tab bar", 0, 0, none, SDLK_UP, 0, -1, same, false, false, false},
        {"up from the tab bar selects the last item", 0, -1, none, SDLK_UP, 0, 5, same, false, false, false},
        {"down from the last item reaches the tab bar", 1, 2, none, SDLK_DOWN, 1, -1, same, false, false,
         false},
        {"down moves on", 2, 1, none, SDLK_DOWN, 2, 2, same, false, false, false},
        {"right on SYSTEM's tab bar goes to VIDEO", 3, -1, none, SDLK_RIGHT, 0, -1, same, false, false,
         false},
        {"left on VIDEO's tab bar goes to SYSTEM", 0, -1, none, SDLK_LEFT, 3, -1, same, false, false, false},
        {"enter on the tab bar selects item 0", 2, -1, none, SDLK_RETURN, 2, 0, same, false, false, false},
        {"E from item 5 of VIDEO selects AUDIO's last item", 0, 5, none, SDLK_e, 1, 2, same, false, false,
         false},
        {"page down does the same", 0, 5, none, SDLK_PAGEDOWN, 1, 2, same, false, false, false},
        {"Q from VIDEO goes to SYSTEM", 0, 1, none, SDLK_q, 3, 1, same, false, false, false},
        {"Q keeps the tab bar", 1, -1, none, SDLK_PAGEUP, 0, -1, same, false, false, false},
        {"HD toggles on left", 0, 0, none, SDLK_LEFT, 0, 0, [](const Settings& s) { return s.hd_textures; },
         false, false, false},
        {"scale 4 and right gives 1", 0, 1, [](Settings& s) { s.render_scale = 4; }, SDLK_RIGHT, 0, 1,
         [](const Settings& s) { return s.render_scale == 1; }, false, false, false},
        {"scale 1 and left gives 4", 0, 1, none, SDLK_LEFT, 0, 1,
         [](const Settings& s) { return s.render_scale == 4; }, false, false, false},
        {"aspect 0 and left gives stretch", 0, 2, none, SDLK_LEFT, 0, 2,
         [](const Settings& s) { return s.aspect == 2; }, false, false, false},
        {"filter toggles on enter", 0, 3, none, SDLK_RETURN, 0, 3, [](const Settings& s) { return s.linear; },
         false, false, false},
        {"fullscreen toggles and says so", 0, 4, none, SDLK_RIGHT, 0, 4,
         [](const Settings& s) { return s.fullscreen; }, false, false, true},
        {"fps overlay toggles", 0, 5, none, SDLK_RIGHT, 0, 5, [](const Settings& s) { return s.show_fps; },
         false, false, false},
        {"remaster toggles", 1, 0, none, SDLK_RIGHT, 1, 0,
         [](const Settings& s) { return !s.audio_remaster; }, false, false, false},
        {"volume 95 and right gives 100", 1, 1, [](Settings& s) { s.volume = 95; }, SDLK_RIGHT, 1, 1,
         [](const Settings& s) { return s.volume == 100; }, false, false, false},
        {"volume left takes 10", 1, 1, none, SDLK_LEFT, 1, 1,
         [](const Settings& s) { return s.volume == 90; }, false, false, false},
        {"enter leaves the volume", 1, 1, [](Settings& s) { s.volume = 95; }, SDLK_RETURN, 1, 1,
         [](const Settings& s) { return s.volume == 95; }, false, false, false},
        {"boost 2 and left gives 0", 1, 2, [](Settings& s) { s.boost_db = 2; }, SDLK_LEFT, 1, 2,
         [](const Settings& s) { return s.boost_db == 0; }, false, false, false},
        {"boost 24 and right stays 24", 1, 2, [](Settings& s) { s.boost_db = 24; }, SDLK_RIGHT, 1, 2,
         [](const Settings& s) { return s.boost_db == 24; }, false, false, false},
        {"enter leaves the boost", 1, 2, none, SDLK_RETURN, 1, 2, same, false, false, false},
        {"bezel toggles", 2, 0, none, SDLK_LEFT, 2, 0, [](const Settings& s) { return !s.bezel; }, false,
         false, false},
        {"controls toggle", 2, 1, none, SDLK_RIGHT, 2, 1, [](const Settings& s) { return !s.bezel_controls; },
         false, false, false},
        {"status toggles", 2, 2, none, SDLK_RIGHT, 2, 2, [](const Settings& s) { return !s.bezel_status; },
         false, false, false},
        {"scanlines 0 and left gives strong", 2, 3, none, SDLK_LEFT, 2, 3,
         [](const Settings& s) { return s.scanlines == 2; }, false, false, false},
        {"save and resume closes", 3, 0, none, SDLK_RETURN, 3, 0, same, true, false, false},
        {"save item ignores right", 3, 0, none, SDLK_RIGHT, 3, 0, same, false, false, false},
        {"reset restores defaults but the rom", 3, 1,
         [](Settings& s) {
             s.rom = "mine.zip";
             s.bezel = s.bezel_controls = s.audio_remaster = false;
             s.volume = 30;
         },
         SDLK_RETURN, 3, 1,
         [](const Settings& s) {
             return s.rom == "mine.zip" && s.bezel && s.bezel_controls && s.audio_remaster && s.volume == 100;
         },
         false, false, false},
        {"quit saves and quits", 3, 2, none, SDLK_RETURN, 3, 2, same, false, true, false},
        {"other keys do nothing", 0, 0, none, SDLK_z, 0, 0, same, false, false, false},
    };
    char dir[] = "/tmp/qv_menu_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/settings.ini";
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        MenuUI m;
        m.tab = c.tab;
        m.item = c.item;
        Settings s;
        c.before(s);
        MenuAction a = m.handle_key(c.key, s, ini.c_str());
        EXPECT_EQ(m.tab, c.want_tab);
        EXPECT_EQ(m.item, c.want_item);
        EXPECT_TRUE(c.check(s)) << s.to_text();
        EXPECT_EQ(a.close, c.close);
        EXPECT_EQ(a.quit, c.quit);
        EXPECT_EQ(a.fullscreen_changed, c.fullscreen);
    }
    // The save items wrote the settings.
    EXPECT_EQ(access(ini.c_str(), F_OK), 0);
    std::remove(ini.c_str());
    rmdir(dir);
}

TEST(MenuUI, SavingIntoAMissingFolderStillClosesAndQuits) {
    MenuUI m;
    m.tab = MenuUI::TAB_SYSTEM;
    Settings s;
    m.item = 0;
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, "/nonexistent/folder/settings.ini").close);
    m.item = 2;
    EXPECT_TRUE(m.handle_key(SDLK_RETURN, s, "/nonexistent/folder/settings.ini").quit);
}

TEST(MenuUI, RowTextsAndHelpLines) {
    struct Case {
        int tab, row;
        std::function<void(Settings&)> set;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, [](Settings&) {}, "HD Textures       < Off (Original) >"},
        {0, 1, [](Settings& s) { s.hd_textures = true; }, "Resolution Scale  < 2x (640x448) >"},
        {0, 1, [](Settings& s) { s.render_scale = 3; }, "Resolution Scale  < 3x (960x672) >"},
        {0, 2, [](Settings& s) { s.aspect = 1; }, "Aspect Ratio      < Integer >"},
        {1, 1, [](Settings& s) { s.volume = 70; }, "Master Volume     < 70% >"},
        {1, 2, [](Settings&) {}, "Audio Boost       < +18 dB >"},
        {2, 2, [](Settings&) {}, "Status Strip     < On >"},
        {2, 3, [](Settings& s) { s.scanlines = 1; }, "CRT Scanlines     < Subtle >"},
        {3, 2, [](Settings&) {}, "Quit Quillorvane"},
    };
    for (const Case& c : cases) {
        MenuUI m;
        m.tab = c.tab;
        Settings s;
        c.set(s);
        char out[72];
        m.row_text(c.row, s, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
    MenuUI m;
    m.tab = MenuUI::TAB_SYSTEM;
    m.item = -1;
    EXPECT_STREQ(m.help_line(), "Left/Right or Q/E (L1/R1) to switch tabs");
    m.item = 1;
    EXPECT_STREQ(m.help_line(), "Restore default Video/Audio/Bezel config");
    EXPECT_EQ(MenuUI::item_count(0), 6);
    EXPECT_EQ(MenuUI::item_count(7), 1);
}

TEST(MenuUI, PanelPlacementOnTheOutput) {
    // The top bar's two halves mark the panel's corner: at (210, 194) on 800 x 600 (scale 1,
    // panel 380 x 212), and at 3 x (29.5, 19.5) on 1280 x 720 (scale 3, panel 366.9 x 201.6).
    struct Case {
        int w, h;
        int left_x, right_x, y;
    };
    const Case cases[] = {{800, 600, 212, 210 + 190 + 2, 195},
                          {1280, 720, 3 * 30 + 1, 3 * (30 + 184), 3 * 20}};
    for (const Case& c : cases) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
        ASSERT_NE(r, nullptr);
        sdl3::set_render_draw_color(r, 0, 0, 0, 255);
        sdl3::render_clear(r);
        MenuUI m;
        m.render(r, c.w, c.h, Settings(), "0.0.3");
        SDL_RenderPresent(r);
        auto px = [&](int x, int y) {
            return static_cast<uint32_t*>(surf->pixels)[y * (surf->pitch / 4) + x];
        };
        EXPECT_EQ(px(c.left_x, c.y) & 0xFFFFFF, 0x00DCFFu) << c.w << "x" << c.h;
        EXPECT_EQ(px(c.right_x, c.y) & 0xFFFFFF, 0xFF3444u) << c.w << "x" << c.h;
        float sx = 0, sy = 0;
        sdl3::get_render_scale(r, &sx, &sy);
        EXPECT_EQ(sx, 1.f); // the scale is put back
        sdl3::destroy_renderer(r);
        SDL_FreeSurface(surf);
    }
}
