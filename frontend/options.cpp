// The command line walks.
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

ToolRequest qv_find_tool_mode(int argc, char** argv) {
    ToolRequest r;
    for (int i = 1; i < argc; i++)
        if (is(argv[i], "--list-renderers")) {
            r.mode = ToolMode::list_renderers;
            return r;
        }
    for (int i = 1; i < argc - 1; i++)
        if (is(argv[i], "--bezel-preview")) {
            r.mode = ToolMode::bezel_preview;
            r.bmp_path = argv[i + 1];
            for (int j = 1; j < argc; j++)
                if (is(argv[j], "--with-menu")) r.with_menu = true;
            return r;
        }
    return r;
}

const char* qv_rom_argument(int argc, char** argv) {
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '-' && std::strstr(argv[i], ".zip")) return argv[i];
    return nullptr;
}

std::string qv_find_rom(int argc, char** argv, const std::string& setting) {
    if (const char* arg = qv_rom_argument(argc, argv)) return arg;
    if (!setting.empty()) return setting;
    for (const char* candidate : {"vindaroq.zip", "roms/vindaroq.zip"}) {
        if (FILE* f = std::fopen(candidate, "rb")) {
            std::fclose(f);
            return candidate;
        }
    }
    return std::string();
}

namespace {

// How many arguments each option of the command line takes after it (the headless run's scale
// is counted when it is there and does not begin with "-").
int values_taken(int argc, char** argv, int i) {
    static const struct {
        const char* name;
        int values;
    } table[] = {{"--bezel-preview", 1}, {"--native-profile", 1}, {"--native-profile-out", 1},
                 {"--native-only", 1},   {"--native-skip", 1},    {"--press", 1},
                 {"--wav", 1},           {"--renderer", 1},       {"--headless", 2}};
    for (const auto& t : table)
        if (is(argv[i], t.name)) {
            int n = t.values;
            if (i + n >= argc) return 0; // missing value: the option does nothing
            if (n == 2 && i + 3 < argc && argv[i + 3][0] != '-') n = 3;
            return n;
        }
    return 0;
}

} // namespace

std::vector<std::string> qv_option_warnings(int argc, char** argv) {
    static const char* const plain[] = {"--list-renderers", "--with-menu",     "--interpreter",
                                        "--native",         "--native-verify", "--native-report",
                                        "--native-force",   "--handheld"};
    static const char* const valued[] = {"--bezel-preview", "--native-profile", "--native-profile-out",
                                         "--native-only",   "--native-skip",    "--press",
                                         "--wav",           "--renderer"};
    std::vector<std::string> out;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-') continue; // a ROM path, or a value
        bool known = false;
        for (const char* p : plain) known = known || is(a, p);
        if (known) continue;
        for (const char* v : valued)
            if (is(a, v)) {
                known = true;
                if (i + 1 >= argc)
                    out.push_back(std::string("option ") + a + " needs a value; ignored");
                else
                    i++;
            }
        if (is(a, "--headless")) {
            known = true;
            if (i + 2 >= argc)
                out.push_back("option --headless needs a frame count and an output file; ignored");
            else
                i += values_taken(argc, argv, i);
        }
        if (!known) out.push_back(std::string("unknown option ") + a + "; ignored");
    }
    return out;
}

NativeOptions qv_parse_native_options(int argc, char** argv) {
    NativeOptions o;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        bool has_value = i + 1 < argc;
        if (is(a, "--interpreter")) {
            o.enabled = false;
        } else if (is(a, "--native")) {
            o.enabled = true;
        } else if (is(a, "--native-verify")) {
            o.enabled = true;
            o.verify = true;
        } else if (is(a, "--native-report")) {
            o.report = true;
        } else if (is(a, "--native-force")) {
            o.force = true;
        } else if (is(a, "--native-profile") && has_value) {
            o.has_profile = true;
            o.profile = argv[++i];
        } else if (is(a, "--native-profile-out") && has_value) {
            o.has_profile_out = true;
            o.profile_out = argv[++i];
        } else if (is(a, "--native-only") && has_value) {
            o.only = qv_parse_hex_list(argv[++i]);
        } else if (is(a, "--native-skip") && has_value) {
            o.skip = qv_parse_hex_list(argv[++i]);
        } else {
            i += values_taken(argc, argv, i);
        }
    }
    return o;
}

bool qv_parse_headless(int argc, char** argv, HeadlessOptions* out) {
    HeadlessOptions h;
    int at = -1;
    for (int i = 1; i <= argc - 3; i++)
        if (is(argv[i], "--headless")) {
            at = i;
            break;
        }
    if (at < 0) return false;
    h.frames = qv_parse_int(argv[at + 1]);
    h.ppm = argv[at + 2];
    if (at + 3 < argc && argv[at + 3][0] != '-') {
        int s = qv_parse_int(argv[at + 3]);
        h.scale = s >= 1 && s <= 4 ? s : 1;
    }
    for (int i = 1; i <= argc - 2; i++) {
        if (is(argv[i], "--press")) {
            Press p;
            if (qv_parse_press(argv[i + 1], &p)) h.presses.push_back(p);
        } else if (is(argv[i], "--wav")) {
            h.has_wav = true;
            h.wav = argv[i + 1];
        }
    }
    *out = h;
    return true;
}

RendererChoice qv_renderer_choice(const std::string& setting, const char* env, int argc, char** argv) {
    RendererChoice r;
    r.spec = env ? std::string(env) : setting;
    for (int i = 1; i < argc; i++) {
        if (is(argv[i], "--handheld")) {
            r.handheld = true;
        } else if (is(argv[i], "--renderer")) {
            if (i + 1 >= argc) break;
            r.spec = argv[++i];
        }
    }
    if (r.handheld && r.spec == "auto") r.spec = "opengles2,vulkan,software";
    return r;
}
