// The settings menu: cursor moves, setting changes and the panel drawing.
#include "frontend/menu.h"

#include "text/visible_text.h"
#include "files/old_file.h"
#include "frontend/settings.h"
#include "frontend/version.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// How many items each tab has.
constexpr int kItemCounts[MenuUI::TAB_COUNT] = {6, 3, 4, 3};

// The scale the game picture is shown at: HD never shows below 2.
int effective_scale(const Settings& s) {
    // Only the shown value is raised. The setting stays 1, so the row reads 2x (640x448) with HD
    // on and 1x again once HD is off.
    return (s.hd_textures && s.render_scale == 1) ? 2 : s.render_scale;
}

const char* on_off(bool on) {
    return on ? "On" : "Off";
}

// Steps a value in 1..count and goes round at both ends: with count 4, right from 4 gives 8 % 4 +
// 1 = 1 and left from 1 gives 3 % 4 + 1 = 4. The second "+ count" keeps the result in range even
// when a stored value is so low that the first remainder is negative.
int cycle(int value, int step, int count) {
    return ((value + count - 1 + step) % count + count) % count + 1;
}

// The same for values that start at 0: with count 3, right from 2 gives 6 % 3 = 0 and left from 0
// gives 2.
int wrap(int value, int step, int count) {
    return ((value + count + step) % count + count) % count;
}

// Breaks text at blanks into lines of at most `fit` characters (a longer word keeps a line of its
// own). A break after a colon comes first, so that "cannot save FILE:" and the reason stay whole.
std::vector<std::string> wrap_words(const std::string& text, size_t fit) {
    std::vector<std::string> pieces; // the text cut after each ": "
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(": ", at);
        // The colon stays with its piece and the blank after it is skipped below: "cannot save
        // a.ini: disk full" gives "cannot save a.ini:" and "disk full". The blank comes back when
        // both fit on one line.
        end = end == std::string::npos ? text.size() : end + 1;
        pieces.push_back(text.substr(at, end - at));
        at = end + (end < text.size() ? 1 : 0);
    }
    std::vector<std::string> lines;
    std::string line;
    // Appends the part to the current line when it fits together with a blank, else puts that line
    // out and starts a new one. A part longer than `fit` is not cut; it goes on an empty line.
    auto add = [&](const std::string& part) {
        if (!line.empty() && line.size() + 1 + part.size() > fit) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + part;
    };
    for (const std::string& piece : pieces) {
        // A piece that fits a line is added whole, so it moves to the next line rather than being
        // split.
        if (piece.size() <= fit) {
            add(piece);
            continue;
        }
        for (size_t at = 0; at < piece.size();) { // too long for a line: word by word
            size_t end = piece.find(' ', at);
            if (end == std::string::npos) end = piece.size();
            add(piece.substr(at, end - at));
            at = end + 1;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

// A tab out of range counts as one item, so that count - 1 is still a usable row.
int MenuUI::item_count(int t) {
    return (t >= 0 && t < TAB_COUNT) ? kItemCounts[t] : 1;
}

void MenuUI::next_tab() {
    tab = (tab + 1) % TAB_COUNT;
    // Tabs differ in length, so the cursor is pulled up to the last row: from row 5 of VIDEO it
    // lands on row 2 of AUDIO. A cursor on the tab bar (-1) stays there.
    if (item >= item_count(tab)) item = item_count(tab) - 1;
}

void MenuUI::prev_tab() {
    tab = (tab + TAB_COUNT - 1) % TAB_COUNT;
    if (item >= item_count(tab)) item = item_count(tab) - 1;
}

// Clears the last message, then tries the key as a tab key, a cursor move, and last as Left, Right
// or Enter on the tab bar or the selected row. Changes go straight into `s` and reach the file
// only through the two saving rows; the returned action tells the caller what is left to do:
// follow a fullscreen change, close the menu or quit.
MenuAction MenuUI::handle_key(SDL_Keycode key, Settings& s, const char* settings_path) {
    MenuAction a;
    status.clear();
    const char* path = settings_path ? settings_path : QV_SETTINGS_FILE;
    char err[1024];
    // A file saved in place of the old one put aside takes its owner, group and mode.
    auto old_attrs = [&] { return settings_old ? qv_old_file_attrs(*settings_old) : nullptr; };
    if (key == SDLK_q || key == SDLK_PAGEUP) {
        prev_tab();
        return a;
    }
    if (key == SDLK_e || key == SDLK_PAGEDOWN) {
        next_tab();
        return a;
    }
    const int count = item_count(tab);
    if (key == SDLK_UP) {
        // The cursor has count + 1 places, with -1 for the tab bar: up from row 0 reaches the bar,
        // and up from the bar the last row.
        item = item == -1 ? count - 1 : item - 1;
        return a;
    }
    if (key == SDLK_DOWN) {
        item = item < count - 1 ? item + 1 : -1;
        return a;
    }
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (key != SDLK_LEFT && key != SDLK_RIGHT && !enter) return a;
    if (item == -1) {
        // No row needs pulling in here as in prev_tab, since the cursor stays on the bar at -1.
        if (key == SDLK_LEFT) tab = (tab + TAB_COUNT - 1) % TAB_COUNT;
        if (key == SDLK_RIGHT) tab = (tab + 1) % TAB_COUNT;
        if (enter) item = 0;
        return a;
    }
    // Enter counts as a step to the right, so it also flips the switches and cycles the lists. The
    // volume and boost rows leave it out.
    const int step = key == SDLK_LEFT ? -1 : 1;
    // Tab and row make one case number, unique as long as a tab has at most eight rows. row_text
    // uses the same numbers, so a new or moved row must be changed in both switches, in
    // kItemCounts and in the help texts.
    switch (tab * 8 + item) {
        case TAB_VIDEO * 8 + 0: s.hd_textures = !s.hd_textures; break;
        case TAB_VIDEO * 8 + 1: s.render_scale = cycle(s.render_scale, step, 4); break;
        case TAB_VIDEO * 8 + 2: s.aspect = wrap(s.aspect, step, 3); break;
        case TAB_VIDEO * 8 + 3: s.linear = !s.linear; break;
        case TAB_VIDEO * 8 + 4:
            s.fullscreen = !s.fullscreen;
            a.fullscreen_changed = true;
            break;
        case TAB_VIDEO * 8 + 5: s.show_fps = !s.show_fps; break;
        case TAB_AUDIO * 8 + 0: s.audio_remaster = !s.audio_remaster; break;
        case TAB_AUDIO * 8 + 1:
            // Stops at the ends instead of going round: 95 and a step right gives 100, and so does
            // the next step.
            if (!enter) s.volume = std::clamp(s.volume + 10 * step, 0, 100);
            break;
        case TAB_AUDIO * 8 + 2:
            if (!enter) s.boost_db = std::clamp(s.boost_db + 3 * step, 0, 24);
            break;
        case TAB_BEZEL * 8 + 0: s.bezel = !s.bezel; break;
        case TAB_BEZEL * 8 + 1: s.bezel_controls = !s.bezel_controls; break;
        case TAB_BEZEL * 8 + 2: s.bezel_status = !s.bezel_status; break;
        case TAB_BEZEL * 8 + 3: s.scanlines = wrap(s.scanlines, step, 3); break;
        case TAB_SYSTEM * 8 + 0:
            // Left and Right reach this row too, and must not save or close the menu.
            if (!enter) break;
            // A save that failed leaves the menu open with the reason, so it is not taken for done.
            if (settings_old && qv_put_old_file_aside(*settings_old, err, sizeof err) != 0) {
                // The save is not tried after this, since it would write over the old file.
                status = std::string(err) + "; " + qv_visible(path) + " is not saved";
                std::fprintf(stderr, "%s\n", status.c_str());
            } else if (s.save(path, err, sizeof err, old_attrs()) == 0) {
                // A file put aside for this row ends in one of two ways: marked as saved here,
                // after save has returned 0, or put back in the branch below.
                if (settings_old) qv_old_file_saved(*settings_old);
                a.close = true;
            } else {
                status = "cannot save " + qv_visible(path) + ": " + err;
                std::fprintf(stderr, "%s\n", status.c_str());
                if (settings_old) qv_put_old_file_back(*settings_old);
            }
            break;
        case TAB_SYSTEM * 8 + 1:
            if (enter) {
                // The window must leave fullscreen with the setting, or the menu, the window and
                // the file written at exit (the window's state) would disagree.
                const bool was_fullscreen = s.fullscreen;
                s.reset_defaults();
                // When the setting already had its default value the flag stays false and the
                // window is left alone.
                a.fullscreen_changed = s.fullscreen != was_fullscreen;
            }
            break;
        case TAB_SYSTEM * 8 + 2:
            // Quitting quits whatever the save gives: the save at exit writes the file again and
            // reports a failure there, once. An old file that cannot be put aside is not saved
            // over here either.
            if (enter) {
                // After a failed save here the old file stays aside: the save at exit tries once
                // more and puts it back should that fail too.
                if (!settings_old || qv_put_old_file_aside(*settings_old, err, sizeof err) == 0) {
                    if (s.save(path, err, sizeof err, old_attrs()) == 0 && settings_old)
                        qv_old_file_saved(*settings_old);
                }
                a.quit = true;
            }
            break;
        default: break;
    }
    return a;
}

// Writes the label and value of one row of the current tab, cut to n bytes with the closing zero.
// n must be at least 1, as out[0] is written in any case.
void MenuUI::row_text(int row, const Settings& s, char* out, size_t n) const {
    static const char* const kAspects[] = {"4:3 original", "Integer", "Stretch"};
    static const char* const kScanlines[] = {"Off", "Subtle", "Strong"};
    const int q = effective_scale(s);
    // render reuses one buffer for its rows, so a row without a case must come out empty rather
    // than repeat the text before it.
    out[0] = 0;
    switch (tab * 8 + row) {
        case TAB_VIDEO * 8 + 0:
            std::snprintf(out, n, "HD Textures       < %s >",
                          s.hd_textures ? "ON (HD xBR)" : "Off (Original)");
            break;
        case TAB_VIDEO * 8 + 1:
            std::snprintf(out, n, "Resolution Scale  < %dx (%dx%d) >", q, 320 * q, 224 * q);
            break;
        case TAB_VIDEO * 8 + 2:
            // The clamp keeps a setting outside 0..2 from reading past the three names.
            std::snprintf(out, n, "Aspect Ratio      < %s >", kAspects[std::clamp(s.aspect, 0, 2)]);
            break;
        case TAB_VIDEO * 8 + 3:
            std::snprintf(out, n, "Texture Filter    < %s >", s.linear ? "Bilinear" : "Nearest");
            break;
        case TAB_VIDEO * 8 + 4:
            std::snprintf(out, n, "Fullscreen        < %s >", on_off(s.fullscreen));
            break;
        case TAB_VIDEO * 8 + 5: std::snprintf(out, n, "FPS Overlay       < %s >", on_off(s.show_fps)); break;
        case TAB_AUDIO * 8 + 0:
            std::snprintf(out, n, "Audio Engine      < %s >",
                          s.audio_remaster ? "REMASTER (HD DSP)" : "Original (Korvu OQ)");
            break;
        case TAB_AUDIO * 8 + 1: std::snprintf(out, n, "Master Volume     < %d%% >", s.volume); break;
        case TAB_AUDIO * 8 + 2: std::snprintf(out, n, "Audio Boost       < +%d dB >", s.boost_db); break;
        case TAB_BEZEL * 8 + 0: std::snprintf(out, n, "16:9 Bezel Frame  < %s >", on_off(s.bezel)); break;
        case TAB_BEZEL * 8 + 1:
            std::snprintf(out, n, "Animated Controls < %s >", on_off(s.bezel_controls));
            break;
        case TAB_BEZEL * 8 + 2:
            std::snprintf(out, n, "Status Strip     < %s >", on_off(s.bezel_status));
            break;
        case TAB_BEZEL * 8 + 3:
            std::snprintf(out, n, "CRT Scanlines     < %s >", kScanlines[std::clamp(s.scanlines, 0, 2)]);
            break;
        case TAB_SYSTEM * 8 + 0: std::snprintf(out, n, "Save Settings & Resume"); break;
        case TAB_SYSTEM * 8 + 1: std::snprintf(out, n, "Reset Defaults"); break;
        case TAB_SYSTEM * 8 + 2: std::snprintf(out, n, "Quit Quillorvane"); break;
        default: break;
    }
}

// A message from the last key comes before any help text. The pointer then points into `status`,
// so it must not be kept across the next handle_key, which clears that string.
const char* MenuUI::help_line() const {
    if (!status.empty()) return status.c_str();
    // Tabs with fewer than six rows leave null pointers at the end; the item_count test below
    // keeps them from being returned.
    static const char* const kHelp[MenuUI::TAB_COUNT][6] = {
        {"Real-time HD xBR upscaling (live toggle)", "Internal / HD scale multiplier (1x-4x)",
         "Screen aspect when 16:9 bezel is off", "Output texture sampling filter",
         "Toggle fullscreen display mode (F11)", "Show live emulation FPS & renderer"},
        {"Original Korvu OQ mix or the Studio Remaster DSP", "Master output volume (0% - 100%)",
         "Pre-limiter gain boost (0 to +24 dB)"},
        {"Cabinet side art bezel (auto-hides on 4:3)", "Live joystick & buttons over the left art panel",
         "FPS, render scale and native-call counter", "Optional CRT scanlines on game viewport"},
        {"Save settings.ini and resume game", "Restore default Video/Audio/Bezel config",
         "Save settings and exit Quillorvane"},
    };
    if (item < 0 || tab < 0 || tab >= TAB_COUNT || item >= item_count(tab))
        return "Left/Right or Q/E (L1/R1) to switch tabs";
    return kHelp[tab][item];
}

// Draws from back to front: the dimmed screen, the panel, the title, the tabs, the rows, then the
// help or failure text and the key line. On return the render scale is 1, but blending stays on
// and the draw colour is the last one used.
void MenuUI::render(SDL_Renderer* r, int w, int h, const Settings& s, const char* version) const {
    static const char* const kTabs[MenuUI::TAB_COUNT] = {"VIDEO", "AUDIO", "BEZEL", "SYSTEM"};
    // The panel is laid out in units of `sc` pixels: 1920x1080 gives min(4, 4) = 4, thus 480x270
    // units and a panel at its full 380x212. An output below 420x240 keeps scale 1 and the panel
    // shrinks with it.
    const int sc = std::max(1, std::min(w / 420, h / 240));
    const int lw = w / sc, lh = h / sc;
    const float pw = std::min(380.f, 0.86f * float(lw));
    const float ph = std::min(212.f, 0.84f * float(lh));
    const float px = (float(lw) - pw) / 2, py = (float(lh) - ph) / 2;
    auto fill = [&](float x, float y, float fw, float fh, uint8_t cr, uint8_t cg, uint8_t cb, uint8_t ca) {
        sdl2::set_render_draw_color(r, cr, cg, cb, ca);
        SDL_FRect rect{x, y, fw, fh};
        sdl2::render_fill_rect(r, &rect);
    };
    auto text = [&](float x, float y, const char* t, uint8_t cr, uint8_t cg, uint8_t cb) {
        sdl2::set_render_draw_color(r, cr, cg, cb, 255);
        sdl2::render_debug_text(r, x, y, t);
    };
    // Every byte is taken as 8 units wide, which is what centres the texts.
    auto width_of = [](const char* t) { return float(8 * std::strlen(t)); };

    sdl2::set_render_blend(r, true);
    // This fill takes w and h in pixels, so it must come before the scale is set; everything after
    // it is in scaled units.
    fill(0, 0, float(w), float(h), 5, 8, 16, 232);
    sdl2::set_render_scale(r, float(sc), float(sc));
    fill(px, py, pw, ph, 10, 16, 28, 248);
    fill(px, py, pw / 2, 2, 0, 220, 255, 255);
    fill(px + pw / 2, py, pw / 2, 2, 255, 52, 68, 255);
    fill(px, py + ph - 2, pw, 2, 40, 110, 145, 220);

    // Shared by the title and the rows; snprintf cuts a longer text at 71 characters.
    char line[72];
    std::snprintf(line, sizeof line, "QUILLORVANE %s", version ? version : "");
    text((float(lw) - width_of(line)) / 2, py + 9, line, 225, 245, 255);

    // Four equal tabs between margins of 12 units: a 380 wide panel gives (380 - 24) / 4 = 89
    // each.
    const float tw = (pw - 24) / 4, ty = py + 24;
    for (int i = 0; i < TAB_COUNT; i++) {
        const float xi = px + 12 + float(i) * tw;
        const float lx = xi + (tw - width_of(kTabs[i])) / 2;
        if (i == tab) {
            // The brighter fill shows that the cursor is on the tab bar; the darker one only marks
            // the open tab.
            if (item == -1)
                fill(xi + 2, ty, tw - 4, 16, 0, 145, 195, 255);
            else
                fill(xi + 2, ty, tw - 4, 16, 20, 62, 88, 255);
            if (i == TAB_BEZEL)
                fill(xi + 2, ty + 14, tw - 4, 2, 255, 70, 85, 255);
            else
                fill(xi + 2, ty + 14, tw - 4, 2, 0, 230, 255, 255);
            text(lx, ty + 4, kTabs[i], 255, 255, 255);
        } else {
            fill(xi + 2, ty, tw - 4, 16, 14, 22, 36, 220);
            text(lx, ty + 4, kTabs[i], 135, 155, 175);
        }
    }

    // With the cursor on the tab bar no row equals `item`, so none is highlighted. At full height
    // the sixth row is at 54 + 90 = 144, above the help line at 212 - 28 = 184.
    for (int j = 0; j < item_count(tab); j++) {
        const float y = py + 54 + 18 * float(j);
        row_text(j, s, line, sizeof line);
        if (j == item) {
            fill(px + 14, y - 4, pw - 28, 16, 18, 66, 92, 245);
            fill(px + 14, y - 4, 3, 16, 0, 235, 255, 255);
            text(px + 24, y, line, 255, 235, 110);
        } else {
            text(px + 24, y, line, 175, 190, 205);
        }
    }
    const float help_y = py + ph - 28;
    if (status.empty()) {
        const char* help = help_line();
        text((float(lw) - width_of(help)) / 2, help_y, help, 110, 200, 225);
    } else {
        // A failure can be wider than the panel: it is broken at blanks, its last line in the
        // help line's place and the others above it.
        const size_t fit = size_t(std::max(1.f, (pw - 16) / 8));
        // A 380 wide panel takes (380 - 16) / 8 = 45 characters a line. The lower bound of 1 keeps
        // a tiny panel from giving a negative count.
        const std::vector<std::string> lines = wrap_words(status, fit);
        for (size_t i = 0; i < lines.size(); i++) {
            // Counts the lines still to come: of three, the first is 20 units above the help line
            // and the last exactly on it.
            const float y = help_y - 10 * float(lines.size() - 1 - i);
            text((float(lw) - width_of(lines[i].c_str())) / 2, y, lines[i].c_str(), 110, 200, 225);
        }
    }
    // 352 is the width of this text, 44 characters of 8 units, and must change with it.
    text((float(lw) - 352) / 2, py + ph - 14, "Q/E or L1/R1: Tabs  Arrows: Move  Esc: Close", 130, 145, 165);
    // Set back so that whatever the caller draws next is in pixels again.
    sdl2::set_render_scale(r, 1, 1);
}

// Draws a menu of its own with the cursor on the first AUDIO row, so no menu in use is touched and
// the settings are only read.
void qv_draw_preview_menu(SDL_Renderer* renderer, int w, int h, const Settings& settings,
                          const char* version) {
    MenuUI menu;
    menu.tab = MenuUI::TAB_AUDIO;
    menu.item = 0;
    menu.render(renderer, w, h, settings, version);
}
