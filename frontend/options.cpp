// The one walk of the command line.
#include "frontend/options.h"

#include "frontend/numbers.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// "%d" as scanf reads it: blanks, an optional sign, at least one digit; clamped.
bool scan_int(const char*& p, int* out) {
    while (std::isspace(static_cast<unsigned char>(*p))) p++;
    const char* q = p;
    if (*q == '+' || *q == '-') q++;
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    *out = qv_parse_int(p);
    while (std::isdigit(static_cast<unsigned char>(*q))) q++;
    p = q;
    return true;
}

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

bool qv_parse_press(const char* text, Press* out) {
    if (!text || !*text) return false;
    const char* p = text;
    Press r;
    r.key = *p++;
    if (*p++ != ':') return false;
    if (!scan_int(p, &r.first)) return false;
    if (*p++ != '-') return false;
    if (!scan_int(p, &r.last)) return false;
    *out = r;
    return true;
}

std::vector<Press> qv_parse_press_list(const char* text) {
    std::vector<Press> out;
    if (!text) return out;
    std::string all(text);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        Press p;
        if (qv_parse_press(all.substr(pos, comma - pos).c_str(), &p)) out.push_back(p);
        pos = comma + 1;
    }
    return out;
}

std::vector<uint32_t> qv_parse_hex_list(const char* text) {
    std::vector<uint32_t> out;
    if (!text) return out;
    const char* p = text;
    while (*p) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const char* q = p;
        if (end - q >= 2 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) q += 2;
        uint64_t v = 0;
        bool digits = false;
        for (; q < end && std::isxdigit(static_cast<unsigned char>(*q)); q++) {
            int d = std::isdigit(static_cast<unsigned char>(*q)) ? *q - '0' : (std::tolower(*q) - 'a' + 10);
            v = v * 16 + uint64_t(d);
            if (v > 0xFFFFFFFFull) v = 0x100000000ull; // keep it from growing; clamped below
            digits = true;
        }
        if (digits) out.push_back(v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v));
        p = *end ? end + 1 : end;
    }
    return out;
}

namespace {

enum class Takes { nothing, one, headless };

enum class Id {
    list_renderers,
    bezel_preview,
    with_menu,
    interpreter,
    native,
    native_verify,
    native_report,
    native_profile,
    native_profile_out,
    native_only,
    native_skip,
    native_force,
    headless,
    press,
    wav,
    handheld,
    renderer,
};

// The program's options. `what` says what the value is, for the line that refuses a command line
// without it; `writes`: the value names a file the run writes.
struct Option {
    const char* name;
    Id id;
    Takes takes;
    const char* what;
    bool writes;
};
constexpr Option OPTIONS[] = {
    {"--list-renderers", Id::list_renderers, Takes::nothing, nullptr, false},
    {"--bezel-preview", Id::bezel_preview, Takes::one, "a file name", true},
    {"--with-menu", Id::with_menu, Takes::nothing, nullptr, false},
    {"--interpreter", Id::interpreter, Takes::nothing, nullptr, false},
    {"--native", Id::native, Takes::nothing, nullptr, false},
    {"--native-verify", Id::native_verify, Takes::nothing, nullptr, false},
    {"--native-report", Id::native_report, Takes::nothing, nullptr, false},
    {"--native-profile", Id::native_profile, Takes::one, "a file name", false},
    {"--native-profile-out", Id::native_profile_out, Takes::one, "a file name", true},
    {"--native-only", Id::native_only, Takes::one, "a list of routine addresses", false},
    {"--native-skip", Id::native_skip, Takes::one, "a list of routine addresses", false},
    {"--native-force", Id::native_force, Takes::nothing, nullptr, false},
    {"--headless", Id::headless, Takes::headless, nullptr, false},
    {"--press", Id::press, Takes::one, "a hold K:FIRST-LAST", false},
    {"--wav", Id::wav, Takes::one, "a file name", true},
    {"--handheld", Id::handheld, Takes::nothing, nullptr, false},
    {"--renderer", Id::renderer, Takes::one, "a list of renderers", false},
};

const Option* find_option(const char* a) {
    for (const Option& o : OPTIONS)
        if (is(a, o.name)) return &o;
    return nullptr;
}

// An argument that, standing alone, would be the ROM set.
bool rom_form(const char* a) {
    return a[0] != '-' && std::strstr(a, ".zip") != nullptr;
}

class Walk {
  public:
    Walk(int argc, char** argv) : argc_(argc), argv_(argv) {}

    CommandLine read() {
        for (i_ = 1; i_ < argc_ && cl_.error.empty(); i_++) argument(argv_[i_]);
        return cl_;
    }

  private:
    // The argument after option `name` as its value, or null with the command line refused: a
    // missing value, an option of the program (a value left out), or a file to write named like
    // a ROM set (the set would be overwritten).
    const char* take(const char* name, const char* what, bool writes) {
        if (i_ + 1 >= argc_) {
            cl_.error = std::string(name) + " needs " + what;
            return nullptr;
        }
        const char* v = argv_[i_ + 1];
        if (find_option(v)) {
            cl_.error = std::string(name) + " needs " + what + ", not the option " + v;
            return nullptr;
        }
        if (writes && rom_form(v)) {
            cl_.error = std::string(name) + " needs " + what + ", not the ROM set " + v;
            return nullptr;
        }
        i_++;
        return v;
    }

    void argument(const char* a) {
        const Option* o = find_option(a);
        if (!o) {
            if (a[0] == '-')
                cl_.warnings.push_back(std::string("unknown option ") + a + "; ignored");
            else if (!cl_.has_rom && rom_form(a)) {
                cl_.has_rom = true;
                cl_.rom = a;
            }
            return; // any other word is ignored
        }
        const char* v = nullptr;
        if (o->takes == Takes::one && !(v = take(o->name, o->what, o->writes))) return;
        NativeOptions& n = cl_.native;
        switch (o->id) {
            case Id::list_renderers: // wins over a preview before or after it
                cl_.tool.mode = ToolMode::list_renderers;
                break;
            case Id::bezel_preview:
                if (cl_.tool.mode == ToolMode::none) {
                    cl_.tool.mode = ToolMode::bezel_preview;
                    cl_.tool.bmp_path = v;
                }
                break;
            case Id::with_menu: cl_.tool.with_menu = true; break;
            case Id::interpreter: n.enabled = false; break;
            case Id::native: n.enabled = true; break;
            case Id::native_verify:
                n.enabled = true;
                n.verify = true;
                break;
            case Id::native_report: n.report = true; break;
            case Id::native_force: n.force = true; break;
            case Id::native_profile:
                n.has_profile = true;
                n.profile = v;
                break;
            case Id::native_profile_out:
                n.has_profile_out = true;
                n.profile_out = v;
                break;
            case Id::native_only: n.only = qv_parse_hex_list(v); break;
            case Id::native_skip: n.skip = qv_parse_hex_list(v); break;
            case Id::headless: headless(); break;
            case Id::press: {
                Press p;
                if (qv_parse_press(v, &p))
                    cl_.run.presses.push_back(p);
                else
                    cl_.warnings.push_back(std::string("--press ") + v +
                                           " is not a hold K:FIRST-LAST; ignored");
                break;
            }
            case Id::wav:
                cl_.run.has_wav = true;
                cl_.run.wav = v;
                break;
            case Id::handheld: cl_.handheld = true; break;
            case Id::renderer:
                cl_.has_renderer = true;
                cl_.renderer = v;
                break;
        }
    }

    // "--headless FRAMES PICTURE [SCALE]": the frame count must read as a number, and the scale is
    // the next argument only when it is not an option and not the ROM set. A later "--headless"
    // takes its values too, but the first one is the run.
    void headless() {
        const char* count = take("--headless", "a frame count and a file name", false);
        if (!count) return;
        const char* p = count;
        int frames = 0;
        if (!scan_int(p, &frames)) {
            cl_.error = std::string("--headless needs a frame count, not ") + count;
            return;
        }
        const char* ppm = take("--headless", "a file name after the frame count", true);
        if (!ppm) return;
        int scale = 1;
        if (i_ + 1 < argc_ && argv_[i_ + 1][0] != '-' && !rom_form(argv_[i_ + 1])) {
            const int s = qv_parse_int(argv_[++i_]);
            scale = s >= 1 && s <= 4 ? s : 1;
        }
        if (cl_.headless) return;
        cl_.headless = true;
        cl_.run.frames = frames;
        cl_.run.ppm = ppm;
        cl_.run.scale = scale;
    }

    int argc_;
    char** argv_;
    int i_ = 1;
    CommandLine cl_;
};

} // namespace

CommandLine qv_read_command_line(int argc, char** argv) {
    return Walk(argc, argv).read();
}

std::string qv_find_rom(const CommandLine& cl, const std::string& setting) {
    if (cl.has_rom) return cl.rom;
    if (!setting.empty()) return setting;
    for (const char* candidate : {"vindaroq.zip", "roms/vindaroq.zip"}) {
        if (FILE* f = std::fopen(candidate, "rb")) {
            std::fclose(f);
            return candidate;
        }
    }
    return std::string();
}

RendererChoice qv_renderer_choice(const std::string& setting, const char* env, const CommandLine& cl) {
    RendererChoice r;
    r.spec = cl.has_renderer ? cl.renderer : env ? std::string(env) : setting;
    r.handheld = cl.handheld;
    if (r.handheld && r.spec == "auto") r.spec = "opengles2,vulkan,software";
    return r;
}
