// Settings and their file.
#include "frontend/settings.h"

#include "frontend/file_save.h"
#include "frontend/numbers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A settings file is a few hundred bytes; anything past this is junk and is not read, so a huge
// file cannot exhaust memory.
constexpr size_t SETTINGS_MAX_BYTES = 1 << 20;

// Range checks compare as unsigned, so a negative value is out of range too.
int in_range(int v, unsigned hi, int lo, int replacement) {
    return unsigned(v) - unsigned(lo) <= hi - unsigned(lo) ? v : replacement;
}

// Text values end at a NUL, as a C string would.
std::string text_value(const std::string& v) {
    return v.substr(0, std::strlen(v.c_str()));
}

} // namespace

bool Settings::load(const char* path) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) return false;
    // One byte past the limit is read to tell whether the limit cuts a line.
    std::string text;
    char buf[4096];
    size_t n;
    while (text.size() <= SETTINGS_MAX_BYTES &&
           (n = std::fread(buf, 1, std::min(sizeof buf, SETTINGS_MAX_BYTES + 1 - text.size()), f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    if (text.size() > SETTINGS_MAX_BYTES) {
        // Only whole lines count: a line the limit cuts would give a value cut short
        // ("volume=100" read as "volume=1").
        const size_t last_feed = text.rfind('\n');
        text.resize(last_feed == std::string::npos ? 0 : last_feed + 1);
    }
    load_text(text);
    return true;
}

void Settings::load_text(const std::string& text) {
    size_t pos = 0;
    // A byte-order mark some editors put first is not part of the first key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        apply_line(text.substr(pos, end - pos));
        pos = end + 1;
    }
    check_ranges();
}

void Settings::apply_line(const std::string& line) {
    if (line.empty() || line[0] == '#') return;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    size_t cut = value.find_first_of("\r\n");
    if (cut != std::string::npos) value.resize(cut);

    struct IntKey {
        const char* name;
        int Settings::*field;
    };
    struct BoolKey {
        const char* name;
        bool Settings::*field;
    };
    static const IntKey ints[] = {{"window_scale", &Settings::window_scale},
                                  {"render_scale", &Settings::render_scale},
                                  {"aspect", &Settings::aspect},
                                  {"volume", &Settings::volume},
                                  {"boost_db", &Settings::boost_db},
                                  {"scanlines", &Settings::scanlines}};
    static const BoolKey bools[] = {{"linear", &Settings::linear},
                                    {"show_fps", &Settings::show_fps},
                                    {"fullscreen", &Settings::fullscreen},
                                    {"audio_remaster", &Settings::audio_remaster},
                                    {"hd_textures", &Settings::hd_textures},
                                    {"bezel", &Settings::bezel},
                                    {"bezel_controls", &Settings::bezel_controls},
                                    {"bezel_status", &Settings::bezel_status}};
    if (key == "rom") {
        rom = text_value(value);
        return;
    }
    if (key == "renderer") {
        renderer = text_value(value);
        return;
    }
    for (const IntKey& k : ints)
        if (key == k.name) {
            this->*k.field = qv_parse_int(value.c_str());
            return;
        }
    for (const BoolKey& k : bools)
        if (key == k.name) {
            this->*k.field = qv_parse_long(value.c_str()) != 0;
            return;
        }
}

void Settings::check_ranges() {
    render_scale = in_range(render_scale, 4, 1, 1);
    window_scale = in_range(window_scale, 8, 1, 3);
    volume = in_range(volume, 100, 0, 100);
    boost_db = in_range(boost_db, 24, 0, 18);
    aspect = in_range(aspect, 2, 0, 0);
    scanlines = in_range(scanlines, 2, 0, 0);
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

int Settings::save(const char* path, char* err, size_t err_size) const {
    std::string text = to_text();
    return qv_save_file(path, text.data(), text.size(), err, err_size);
}

int Settings::save_reporting(const char* path) const {
    char err[256];
    if (save(path, err, sizeof err) == 0) return 0;
    std::fprintf(stderr, "cannot save %s: %s\n", path, err);
    return -1;
}
