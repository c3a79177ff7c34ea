// Settings: the user's presentation settings, kept in "settings.ini" as key=value lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

struct qv_file_attrs_t;

class Settings {
  public:
    std::string rom;               // ROM set path; empty: look for the default places
    int window_scale = 3;          // 1-8: window height is 224 x this
    int render_scale = 1;          // 1-4: integer scale of the game picture
    int aspect = 0;                // 0 "4:3 original", 1 "Integer", 2 "Stretch"
    bool linear = false;           // bilinear filtering of the game picture
    bool show_fps = false;         // frame-rate overlay
    bool fullscreen = false;       // fullscreen window
    int volume = 100;              // 0-100 percent
    int boost_db = 18;             // 0-24 dB before the limiter
    bool audio_remaster = true;    // the remaster chain
    bool hd_textures = false;      // HD upscaling
    bool bezel = true;             // 16:9 bezel layout
    bool bezel_controls = true;    // the bezel's control panel
    bool bezel_status = true;      // the bezel's status strip
    int scanlines = 0;             // 0 off, 1 subtle, 2 strong
    std::string renderer = "auto"; // render drivers to try, comma-separated, or "auto"

    // Reads the file when it can be read (true), else changes nothing (false) and, when
    // `read_error` is not null, puts the C library's reason there (ENOENT: there is no file; 0
    // after a read). A name that is no regular file (a FIFO, a device, a socket) is not opened, so
    // the load never waits on it: false with no reason, and `kind`, when not null, says what the
    // name is (its S_IFMT bits, through links; 0 when nothing is there). Lines end at a line feed,
    // a carriage return, or the two together. Unknown keys and malformed lines are skipped; a
    // number is read as atoi reads it (text after its digits is not part of it), and one out of
    // range, or a number or switch whose value holds no number, takes the field's default. Only
    // the first 1 MiB is read, up to its last whole line. When `warnings` is not null, one line is
    // added there for a file cut so, for each line that is not blank, a comment or a setting, for
    // each value replaced by a default and for each number with text after it, each starting with
    // the file's name ("settings.ini is 2097152 bytes; only its first 1 MiB is read",
    // "settings.ini line 3: 'volume = 50' is not a setting; ignored", "settings.ini: volume=loud
    // is not a number; 100 used", "settings.ini: volume=5O: text after the number; 5 used").
    bool load(const char* path, std::vector<std::string>* warnings = nullptr, int* read_error = nullptr,
              mode_t* kind = nullptr);
    // The same over text already in memory; `name` is the file's name in the warnings.
    void load_text(const std::string& text, std::vector<std::string>* warnings = nullptr,
                   const char* name = "settings.ini");
    // Every field back to its default but `rom`.
    void reset_defaults();
    // The file's text, in the one format every writer uses.
    std::string to_text() const;
    // Writes the file through a temporary file renamed over the old one, so a failed write never
    // leaves a cut file; a file not there yet takes `as_new` when it is given. A name that is no
    // regular file is not written into. 0, or -1 with the reason in err.
    int save(const char* path, char* err, size_t err_size, const qv_file_attrs_t* as_new = nullptr) const;

  private:
    struct LoadState;
    void apply_line(const std::string& line, size_t number, LoadState& st);
    void check_ranges(LoadState& st);
};
