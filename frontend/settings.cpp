// Settings and their file.
#include "frontend/settings.h"

#include "files/kept_file.h"
#include "text/visible_text.h"
#include "frontend/numbers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// A settings file is a few hundred bytes; anything past this is junk and is not read, so a huge
// file cannot exhaust memory.
constexpr size_t SETTINGS_MAX_BYTES = 1 << 20;
// A file that is not a settings file at all names only its first few lines, then counts the rest
// in one line; a line is shown up to this many characters.
constexpr size_t SETTINGS_LINES_NAMED = 10;
constexpr size_t SETTINGS_LINE_SHOWN = 80;

// Text values end at a NUL, as a C string would.
std::string text_value(const std::string& v) {
    return v.substr(0, std::strlen(v.c_str()));
}

// The keys whose value is a number: the six numbers with their valid ranges, in the order the
// range checks run, then the eight switches. A value out of range, or one that holds no number,
// takes the field's default; text after a number is named, the number used.
struct NumberKey {
    const char* name;
    int Settings::*number; // null for a switch
    bool Settings::*on;    // null for a number
    int lo, hi;
};
const NumberKey NUMBER_KEYS[] = {
    {"render_scale", &Settings::render_scale, nullptr, 1, 4},
    {"window_scale", &Settings::window_scale, nullptr, 1, 8},
    {"volume", &Settings::volume, nullptr, 0, 100},
    {"boost_db", &Settings::boost_db, nullptr, 0, 24},
    {"aspect", &Settings::aspect, nullptr, 0, 2},
    {"scanlines", &Settings::scanlines, nullptr, 0, 2},
    {"linear", nullptr, &Settings::linear, 0, 1},
    {"show_fps", nullptr, &Settings::show_fps, 0, 1},
    {"fullscreen", nullptr, &Settings::fullscreen, 0, 1},
    {"audio_remaster", nullptr, &Settings::audio_remaster, 0, 1},
    {"hd_textures", nullptr, &Settings::hd_textures, 0, 1},
    {"bezel", nullptr, &Settings::bezel, 0, 1},
    {"bezel_controls", nullptr, &Settings::bezel_controls, 0, 1},
    {"bezel_status", nullptr, &Settings::bezel_status, 0, 1},
};
constexpr size_t NUMBER_KEY_COUNT = sizeof NUMBER_KEYS / sizeof NUMBER_KEYS[0];

// Range checks compare as unsigned, so a negative value is out of range too.
bool in_range(int v, int lo, int hi) {
    return unsigned(v) - unsigned(lo) <= unsigned(hi) - unsigned(lo);
}

bool blank(const std::string& line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

// What one load has seen: where its warnings go, and the last value each number key was given.
struct Settings::LoadState {
    std::vector<std::string>* warnings;
    std::string name;
    bool given[NUMBER_KEY_COUNT] = {};
    qv_number_t read[NUMBER_KEY_COUNT];
    std::string value[NUMBER_KEY_COUNT];
    size_t not_settings = 0; // lines that are not settings
};

bool Settings::load(const char* path, std::vector<std::string>* warnings, int* read_error, mode_t* kind) {
    int error_found = 0;
    int& error = read_error ? *read_error : error_found;
    mode_t kind_found = 0;
    FILE* f = qv_open_kept_file(path, kind ? kind : &kind_found, &error);
    if (!f) return false;
    struct stat st;
    const long long file_bytes = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    // One byte past the limit is read to tell whether the limit cuts a line.
    std::string text;
    char buf[4096];
    size_t n;
    errno = 0;
    while (text.size() <= SETTINGS_MAX_BYTES &&
           (n = std::fread(buf, 1, std::min(sizeof buf, SETTINGS_MAX_BYTES + 1 - text.size()), f)) > 0)
        text.append(buf, n);
    // A file that could not be read to its end (a failing disk) gives none of its lines: what was
    // read may stop anywhere.
    if (std::ferror(f)) error = errno ? errno : EIO;
    std::fclose(f);
    if (error) return false;
    if (text.size() > SETTINGS_MAX_BYTES) {
        // Only whole lines count: a line the limit cuts would give a value cut short
        // ("volume=100" read as "volume=1").
        const size_t last_end = text.find_last_of("\r\n");
        text.resize(last_end == std::string::npos ? 0 : last_end + 1);
        if (warnings)
            warnings->push_back(std::string(path) + " is " +
                                (file_bytes > static_cast<long long>(SETTINGS_MAX_BYTES)
                                     ? std::to_string(file_bytes) + " bytes"
                                     : "more than 1 MiB") +
                                "; only its first 1 MiB is read");
    }
    load_text(text, warnings, path);
    return true;
}

void Settings::load_text(const std::string& text, std::vector<std::string>* warnings, const char* name) {
    LoadState st;
    st.warnings = warnings;
    st.name = name ? name : "settings.ini";
    size_t pos = 0;
    // A byte-order mark some editors put first is not part of the first key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    for (size_t number = 1; pos < text.size(); number++) {
        // A line ends at a line feed, at a carriage return (an old Mac editor's line end), or at
        // the two together (a Windows editor's).
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        apply_line(text.substr(pos, end - pos), number, st);
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (warnings && st.not_settings > SETTINGS_LINES_NAMED)
        warnings->push_back(st.name + ": " + std::to_string(st.not_settings - SETTINGS_LINES_NAMED) +
                            " more lines are not settings; ignored");
    check_ranges(st);
}

void Settings::apply_line(const std::string& line, size_t number, LoadState& st) {
    if (blank(line) || line[0] == '#') return;
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? std::string() : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);

    if (eq != std::string::npos && key == "rom") {
        rom = text_value(value);
        return;
    }
    if (eq != std::string::npos && key == "renderer") {
        renderer = text_value(value);
        return;
    }
    for (size_t k = 0; eq != std::string::npos && k < NUMBER_KEY_COUNT; k++) {
        const NumberKey& nk = NUMBER_KEYS[k];
        if (key != nk.name) continue;
        const Settings defaults;
        // The whole value, a NUL byte in it too: "50", NUL, "x" is 50 with text after it.
        const qv_number_t n = qv_read_long(value);
        st.given[k] = true;
        st.read[k] = n;
        st.value[k] = value;
        // The C library's atoi would read a value without a number as 0: a silent game, or a
        // switch turned off, by a word the user meant otherwise. Such a value takes the default.
        if (nk.number)
            this->*nk.number =
                n.found ? int(std::clamp<long>(n.value, INT_MIN, INT_MAX)) : defaults.*nk.number;
        else
            this->*nk.on = n.found ? n.value != 0 : defaults.*nk.on;
        return;
    }
    // Not one of the keys followed by "=": a key with a blank before the "=", a misspelt key, or
    // no "=" at all.
    if (st.warnings && ++st.not_settings <= SETTINGS_LINES_NAMED) {
        std::string shown = line;
        const bool cut_short = shown.size() > SETTINGS_LINE_SHOWN;
        if (cut_short) shown.resize(qv_cut_length(shown, SETTINGS_LINE_SHOWN));
        st.warnings->push_back(st.name + " line " + std::to_string(number) + ": '" + qv_escaped(shown) +
                               (cut_short ? "'..." : "'") + " is not a setting; ignored");
    }
}

void Settings::check_ranges(LoadState& st) {
    const Settings defaults;
    for (size_t k = 0; k < NUMBER_KEY_COUNT; k++) {
        const NumberKey& nk = NUMBER_KEYS[k];
        const int fallback = nk.number ? defaults.*nk.number : int(defaults.*nk.on);
        const std::string head = st.name + ": " + nk.name + "=" + qv_visible(st.value[k]);
        const std::string used = "; " + std::to_string(fallback) + " used";
        if (nk.number && !in_range(this->*nk.number, nk.lo, nk.hi)) {
            this->*nk.number = fallback;
            if (st.given[k] && st.warnings)
                st.warnings->push_back(head + " is out of range " + std::to_string(nk.lo) + "-" +
                                       std::to_string(nk.hi) + used);
            continue;
        }
        if (!st.given[k] || !st.warnings) continue;
        // The value is used as atoi reads it ("5O" is 5, "0x10" is 0, "3.7" is 3), and a save
        // writes that value back; the line tells the user what was made of the text.
        const int value = nk.number ? this->*nk.number : int(this->*nk.on);
        // A switch's number beyond what a long holds is named too, as every such number is (the
        // switch is on all the same).
        const std::string note = qv_number_note(head, st.read[k], std::to_string(value));
        if (!note.empty()) st.warnings->push_back(note);
    }
}

void Settings::reset_defaults() {
    std::string keep = rom;
    *this = Settings();
    rom = keep;
}

std::string Settings::to_text() const {
    const char* format =
        "# Quillorvane settings\nrom=%s\nwindow_scale=%d\nrender_scale=%d\naspect=%d\nlinear=%d\n"
        "show_fps=%d\nfullscreen=%d\nvolume=%d\nboost_db=%d\naudio_remaster=%d\nhd_textures=%d\n"
        "bezel=%d\nbezel_controls=%d\nbezel_status=%d\nscanlines=%d\nrenderer=%s\n";
    auto print = [&](char* out, size_t size) {
        return std::snprintf(out, size, format, rom.c_str(), window_scale, render_scale, aspect, int(linear),
                             int(show_fps), int(fullscreen), volume, boost_db, int(audio_remaster),
                             int(hd_textures), int(bezel), int(bezel_controls), int(bezel_status), scanlines,
                             renderer.c_str());
    };
    int n = print(nullptr, 0);
    if (n <= 0) return std::string();
    std::string out(size_t(n) + 1, '\0');
    print(out.data(), out.size());
    out.resize(size_t(n));
    return out;
}

int Settings::save(const char* path, char* err, size_t err_size, const qv_file_attrs_t* as_new) const {
    std::string text = to_text();
    return qv_save_kept_file(path, text.data(), text.size(), as_new, err, err_size);
}
