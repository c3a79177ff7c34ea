// The settings menu: an overlay panel over the game with four tabs of items that change the
// settings live, and a SYSTEM tab that saves, restores the defaults or quits.
#pragma once

#include "frontend/sdl/sdl_layer.h"

#include <cstddef>
#include <string>

class Settings;
struct qv_old_file_t;

// What the main loop must do after a key.
struct MenuAction {
    bool close = false;              // close the menu
    bool quit = false;               // end the program
    bool fullscreen_changed = false; // Settings.fullscreen was toggled
};

// The menu's cursor, and the failure of its last save; the main loop decides when it is open.
class MenuUI {
  public:
    static constexpr int TAB_VIDEO = 0;
    static constexpr int TAB_AUDIO = 1;
    static constexpr int TAB_BEZEL = 2;
    static constexpr int TAB_SYSTEM = 3;
    static constexpr int TAB_COUNT = 4;

    int tab = 0;  // VIDEO, AUDIO, BEZEL, SYSTEM
    int item = 0; // selected item of the tab, -1 for the tab bar
    // Why "Save Settings & Resume" could not write the file; shown in place of the help line
    // until the next key, with the menu left open. Empty: nothing to say.
    std::string status;
    // The settings file as the run found it: one it could not read is put aside before the first
    // save item replaces it. Null: the file is simply replaced.
    qv_old_file_t* settings_old = nullptr;

    static int item_count(int tab);
    void next_tab();
    void prev_tab();
    // One key (an SDL keycode) applied to the cursor or to the settings. The save items write
    // `settings_path` ("settings.ini"), after putting `settings_old` aside. "Reset Defaults" that turns
    // fullscreen off says so in `fullscreen_changed`, so the window follows.
    MenuAction handle_key(SDL_Keycode key, Settings& settings, const char* settings_path = nullptr);
    // Draws the panel over an output of w x h pixels.
    void render(SDL_Renderer* renderer, int w, int h, const Settings& settings, const char* version) const;
    // The text of row `row` of the current tab as the panel shows it.
    void row_text(int row, const Settings& settings, char* out, size_t out_size) const;
    // The help line of the current selection, or the failure of the last save.
    const char* help_line() const;
};

// The menu over the bezel preview: tab AUDIO, item 0.
void qv_draw_preview_menu(SDL_Renderer* renderer, int w, int h, const Settings& settings,
                          const char* version);
