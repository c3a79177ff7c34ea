// The settings menu: cursor moves and setting changes as a table of keys, the row texts, and the
// panel's place on the output.
#include "frontend/menu.h"
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One key press on a fresh menu: the cursor and settings before it, then the cursor, settings and
// returned action expected after it. An item of -1 means the cursor is on the tab bar.
struct KeyCase {
    const char* what;
    int tab, item; // cursor before
    std::function<void(Settings&)> before;
    SDL_Keycode key;
    int want_tab, want_item; // cursor after
    std::function<bool(const Settings&)> check;
    bool close, quit, fullscreen;
};

// Compares the saved text with that of default settings, so one check covers every field to_text
// writes. It fits only rows whose expected result is the defaults.
bool same(const Settings& s) {
    return s.to_text() == Settings().to_text();
}

} // namespace

TEST(MenuUI, KeysMoveTheCursorAndChangeTheSettings) {
    auto none = [](Settings&) {};
    // Tabs 0 to 3 have 6, 3, 4 and 3 items. Up and down pass through the tab bar at both ends, and
    // tabs wrap around. Switching tabs keeps the item number but limits it to the new tab's last
    // one: item 5 of VIDEO becomes item 2 of AUDIO, while the tab bar's -1 stays -1. Choices wrap
    // as well, but volume and boost stop at their limits: 95 + 10 gives 100 and 2 minus a step
    // gives 0.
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
             // Each value here differs from its default, so the check below can tell a reset field
             // from one left alone. The rom must survive, because it is the one setting a reset
             // does not touch.
             s.rom = "mine.zip";
             s.bezel = s.bezel_controls = s.audio_remaster = false;
             s.volume = 30;
         },
         SDLK_RETURN, 3, 1,
         [](const Settings& s) {
             return s.rom == "mine.zip" && s.bezel && s.bezel_controls && s.audio_remaster && s.volume == 100;
         },
         false, false, false},
        {"reset in fullscreen leaves it and says so, so the window follows", 3, 1,
         [](Settings& s) { s.fullscreen = true; }, SDLK_RETURN, 3, 1,
         [](const Settings& s) { return !s.fullscreen && s.to_text() == Settings().to_text(); }, false, false,
         true},
        {"quit saves and quits", 3, 2, none, SDLK_RETURN, 3, 2, same, false, true, false},
        {"other keys do nothing", 0, 0, none, SDLK_z, 0, 0, same, false, false, false},
    };
    // mkdtemp writes the final name over the X's, so this must be a writable array, and the path
    // below can be built only after the call.
    char dir[] = "/tmp/qv_menu_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/settings.ini";
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Menu and settings are new for each row, so the rows do not depend on their order. Only
        // the settings file is shared between them.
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
    // The file has to go first, since rmdir removes only an empty folder.
    std::remove(ini.c_str());
    rmdir(dir);
}

// "Save Settings & Resume" that cannot write the file is not taken for done: the menu stays open
// with the reason on its help line until the next key. "Quit Quillorvane" still quits (the save
// at exit then reports the failure).
TEST(MenuUI, ASaveThatFailsKeepsTheMenuOpenWithTheReason) {
    // The folder does not exist, so opening the file fails with ENOENT for every user, root
    // included. A write-protected file would not stop root.
    const char* path = "/nonexistent/folder/settings.ini";
    const std::string reason = std::string("cannot save ") + path + ": No such file or directory";
    // The same menu is used for the whole test, because the point is how status carries over from
    // one key to the next.
    MenuUI m;
    m.tab = MenuUI::TAB_SYSTEM;
    Settings s;
    m.item = 0;
    MenuAction a = m.handle_key(SDLK_RETURN, s, path);
    EXPECT_FALSE(a.close);
    EXPECT_FALSE(a.quit);
    EXPECT_EQ(m.status, reason);
    EXPECT_EQ(m.help_line(), reason);
    // The next key, whatever it is, puts the help line back.
    m.handle_key(SDLK_z, s, path);
    // Z has no action of its own in the menu, so the cleared status comes from the key press
    // itself, and help_line falls back to the text of the selected item.
    EXPECT_EQ(m.status, "");
    EXPECT_STREQ(m.help_line(), "Save settings.ini and resume game");
    // Fails once more to set the status again. The down key then does both jobs in one press: it
    // clears the reason and moves to item 1, whose help text is expected next.
    m.handle_key(SDLK_RETURN, s, path);
    m.handle_key(SDLK_DOWN, s, path);
    EXPECT_STREQ(m.help_line(), "Restore default Video/Audio/Bezel config");
    m.item = 2;
    a = m.handle_key(SDLK_RETURN, s, path);
    // The path still cannot be written here: quitting does not wait for a successful save, and no
    // reason is left on the help line.
    EXPECT_TRUE(a.quit);
    EXPECT_EQ(m.status, "");
    // A save that works closes the menu and leaves nothing to say.
    char dir[] = "/tmp/qv_menu_save_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string ini = std::string(dir) + "/settings.ini";
    m.item = 0;
    // The menu object that failed before now closes, so an earlier failure does not block a later
    // save.
    a = m.handle_key(SDLK_RETURN, s, ini.c_str());
    EXPECT_TRUE(a.close);
    EXPECT_EQ(m.status, "");
    std::remove(ini.c_str());
    rmdir(dir);
}

// The reason replaces the help line; wider than the panel, it is broken at blanks into lines that
// fit, the last one where the help line is.
TEST(MenuUI, TheReasonIsDrawnOnTheHelpLine) {
    // On 800 x 600 the panel is 380 x 212 at (210, 194): the help line's text starts at y 378.
    const int w = 800, h = 600, help_y = 194 + 212 - 28;
    const uint32_t help_colour = 0x6EC8E1; // (110, 200, 225)
    // Draws the SYSTEM tab with this status into a memory surface and copies the picture out as
    // 0xRRGGBB values, row after row. The result goes through a pointer because ASSERT_NE can be
    // used only in a function that returns void.
    auto draw = [&](const std::string& status, std::vector<uint32_t>* out) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
        ASSERT_NE(r, nullptr);
        sdl2::set_render_draw_color(r, 0, 0, 0, 255);
        sdl2::render_clear(r);
        MenuUI m;
        m.tab = MenuUI::TAB_SYSTEM;
        m.status = status;
        m.render(r, w, h, Settings(), "0.0.3");
        // SDL may queue drawing commands, so the surface is read only after presenting has carried
        // them out.
        SDL_RenderPresent(r);
        const uint32_t* px = static_cast<uint32_t*>(surf->pixels);
        out->clear();
        // The pitch is in bytes and may be larger than the visible row, hence the division by 4
        // and the copy by rows. The mask drops alpha, which the colour comparison must not depend
        // on.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) out->push_back(px[y * (surf->pitch / 4) + x] & 0xFFFFFF);
        // The software renderer draws into the surface, so it is destroyed before the surface is
        // freed.
        sdl2::destroy_renderer(r);
        SDL_FreeSurface(surf);
    };
    // Columns with the help colour in the 8 rows of a text line starting at y.
    auto text_columns = [&](const std::vector<uint32_t>& px, int y) {
        std::vector<int> cols;
        for (int x = 0; x < w; x++)
            for (int dy = 0; dy < 8; dy++)
                if (px[size_t((y + dy) * w + x)] == help_colour) {
                    // Each column is added once, at its first matching pixel, and in rising order.
                    // That makes front and back the left and right edges of the text.
                    cols.push_back(x);
                    break;
                }
        return cols;
    };
    std::vector<uint32_t> help, short_reason, long_reason;
    draw("", &help);
    draw("cannot save x: Read-only", &short_reason);
    draw("cannot save settings.ini: No space left on device", &long_reason);
    // The SYSTEM tab's help line is 33 characters wide, the short reason 24: one line each.
    ASSERT_FALSE(text_columns(help, help_y).empty());
    EXPECT_TRUE(text_columns(help, help_y - 10).empty());
    const std::vector<int> one = text_columns(short_reason, help_y);
    ASSERT_FALSE(one.empty());
    // 24 characters of 8 pixels take 192. Glyphs do not fill their cells to the edge, so the
    // measured span is only held between 22 and 24 cells, 176 to 192 pixels.
    EXPECT_LT(one.back() - one.front(), 24 * 8);
    EXPECT_GT(one.back() - one.front(), 22 * 8);
    EXPECT_TRUE(text_columns(short_reason, help_y - 10).empty());
    // 49 characters do not fit the panel's 380: "cannot save settings.ini:" above "No space left on
    // device", both inside the panel.
    const std::vector<int> first = text_columns(long_reason, help_y - 10);
    const std::vector<int> last = text_columns(long_reason, help_y);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    // The upper line has 25 characters and the lower one 23, so their spans must lie within 184 to
    // 200 and 168 to 184 pixels. The ranges do not overlap, so a break at another blank would show
    // up.
    EXPECT_GT(first.back() - first.front(), 23 * 8);
    EXPECT_LT(first.back() - first.front(), 25 * 8);
    EXPECT_GT(last.back() - last.front(), 21 * 8);
    EXPECT_LT(last.back() - last.front(), 23 * 8);
    // Unbroken, the reason would take 49 x 8 = 392 pixels, more than the 380 of the panel that
    // starts at x 210.
    EXPECT_GE(first.front(), 210);
    EXPECT_LT(first.back(), 210 + 380);
}

TEST(MenuUI, RowTextsAndHelpLines) {
    struct Case {
        int tab, row;
        std::function<void(Settings&)> set;
        const char* text;
    };
    // The second row sets only hd_textures and leaves render_scale at its default of 1, yet the
    // text says 2x: with HD textures on, the row shows the raised scale rather than the stored
    // one. With no setter, a row shows the default, such as a boost of 18 dB.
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
        // The row is passed in, so the text does not depend on where the cursor is; help_line
        // below goes by the menu's own tab and item.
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
    // There is no tab 7; a number out of range counts as a tab with a single item.
    EXPECT_EQ(MenuUI::item_count(7), 1);
}

TEST(MenuUI, PanelPlacementOnTheOutput) {
    // The top bar's two halves mark the panel's corner: at (210, 194) on 800 x 600 (scale 1,
    // panel 380 x 212), and at 3 x (29.5, 19.5) on 1280 x 720 (scale 3, panel 366.9 x 201.6).
    struct Case {
        int w, h;
        int left_x, right_x, y;
    };
    // Each probe lies just inside its half of the bar. On 800 x 600 the halves meet at 210 + 190 =
    // 400 and the right probe is at 402, so a panel more than 2 pixels too far right would show
    // the left colour there. On 1280 x 720 the logical positions are multiplied by the scale of 3,
    // which puts the probes at x 91 and 642 and y 60.
    const Case cases[] = {{800, 600, 212, 210 + 190 + 2, 195},
                          {1280, 720, 3 * 30 + 1, 3 * (30 + 184), 3 * 20}};
    for (const Case& c : cases) {
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(surf);
        ASSERT_NE(r, nullptr);
        sdl2::set_render_draw_color(r, 0, 0, 0, 255);
        // Clearing to black first means that the bar's colours can only come from the menu.
        sdl2::render_clear(r);
        MenuUI m;
        m.render(r, c.w, c.h, Settings(), "0.0.3");
        SDL_RenderPresent(r);
        // Reads the surface itself, so x and y are output pixels whatever scale the menu draws
        // with.
        auto px = [&](int x, int y) {
            return static_cast<uint32_t*>(surf->pixels)[y * (surf->pitch / 4) + x];
        };
        EXPECT_EQ(px(c.left_x, c.y) & 0xFFFFFF, 0x00DCFFu) << c.w << "x" << c.h;
        EXPECT_EQ(px(c.right_x, c.y) & 0xFFFFFF, 0xFF3444u) << c.w << "x" << c.h;
        // Starting from 0 means that the check for 1 cannot pass unless the renderer has really
        // reported its scale. The 1280 x 720 case is the telling one, as the menu draws there at
        // scale 3.
        float sx = 0, sy = 0;
        sdl2::get_render_scale(r, &sx, &sy);
        EXPECT_EQ(sx, 1.f); // the scale is put back
        sdl2::destroy_renderer(r);
        SDL_FreeSurface(surf);
    }
}
