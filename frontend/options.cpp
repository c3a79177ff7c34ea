// The one walk of the command line.
#include "frontend/options.h"

#include "files/kept_file.h"
#include "text/visible_text.h"
#include "frontend/holds.h"
#include "frontend/numbers.h"
#include "native/kz_native_table.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "%d" as scanf reads it: blanks, an optional sign, at least one digit; clamped to the int range.
// `beyond`, when not null and still empty, gets the number as typed when it does not fit an int.
bool scan_int(const char*& p, int* out, std::string* beyond = nullptr) {
    size_t used = 0;
    const qv_number_t n = qv_read_long(p, &used);
    if (!n.found) return false;
    *out = int(std::clamp<long>(n.value, INT_MIN, INT_MAX));
    if (beyond && beyond->empty() && n.value != long(*out)) {
        size_t start = 0;
        while (start < used && std::isspace(static_cast<unsigned char>(p[start]))) start++;
        beyond->assign(p + start, used - start);
    }
    p += used;
    return true;
}

bool is(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

bool qv_parse_press(const char* text, Press* out, size_t* read, std::string* beyond) {
    if (!text || !*text) return false;
    const char* p = text;
    Press r;
    std::string outside;
    r.key = *p++;
    if (*p++ != ':') return false;
    if (!scan_int(p, &r.first, &outside)) return false;
    if (*p++ != '-') return false;
    if (!scan_int(p, &r.last, &outside)) return false;
    *out = r;
    if (read) *read = size_t(p - text);
    if (beyond) *beyond = outside;
    return true;
}

namespace {

// The keys that hold an input, in the order the README lists them, for the message that names a
// key holding nothing.
const char* const HOLD_KEYS = "u d l r z x 1 2 5";

bool key_holds_input(char key) {
    uint16_t buttons = 0xFFFF, joy = 0xFFFF;
    uint8_t coins = 0xFF;
    qv_hold_key(key, &buttons, &joy, &coins);
    return buttons != 0xFFFF || joy != 0xFFFF || coins != 0xFF;
}

// The items of a comma-separated list, empty ones left out.
std::vector<std::string> list_items(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    const std::string all(text);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t comma = all.find(',', pos);
        if (comma == std::string::npos) comma = all.size();
        if (comma > pos) out.push_back(all.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return out;
}

// One hold as typed: true when it holds an input. `warning` gets the line that names it when it is
// left out, or when text follows its last number (the hold is used as read).
bool read_hold(const char* label, const std::string& text, Press* p, std::string* warning) {
    const std::string head = std::string(label) + " " + qv_visible(text);
    size_t read = 0;
    std::string beyond;
    if (!qv_parse_press(text.c_str(), p, &read, &beyond)) {
        *warning = head + " is not a hold K:FIRST-LAST; ignored";
        return false;
    }
    const std::string why = qv_press_holds_nothing(*p);
    if (!why.empty()) {
        *warning = head + " holds nothing: " + why + "; ignored";
        return false;
    }
    const std::string used = qv_visible(std::string(1, p->key)) + ":" + std::to_string(p->first) + "-" +
                             std::to_string(p->last) + " used";
    // A frame beyond the int range the holds are counted in is the greater surprise: it is named
    // before text after the last number.
    if (!beyond.empty())
        *warning = head + ": frame " + qv_visible(beyond) + qv_beyond(INT_MIN, INT_MAX) + "; " + used;
    else if (read < text.size())
        *warning = head + ": text after the last number; " + used;
    return true;
}

// The holds of a comma-separated list, each item read as one hold; `label` starts the lines. A
// hold already named (`said`: the same hold twice in the list, or in two "--press") is not named
// again; two holds that only show alike (long ones, cut to one text) are each named.
std::vector<Press> read_holds(const char* label, const char* text, std::vector<std::string>* warnings,
                              std::vector<std::string>* said) {
    std::vector<Press> out;
    for (const std::string& item : list_items(text)) {
        Press p;
        std::string w;
        if (read_hold(label, item, &p, &w)) out.push_back(p);
        if (w.empty() || !warnings || std::find(said->begin(), said->end(), item) != said->end()) continue;
        said->push_back(item);
        warnings->push_back(w);
    }
    return out;
}

// The start of a line about one entry of a routine list: the option and its whole value.
std::string list_head(const char* option, const char* text) {
    return std::string(option) + " " + qv_visible(text ? text : "") + ": ";
}

// "Only these" with none of them left is not "all of them".
std::string only_none(const std::string& text) {
    return "--native-only " + qv_visible(text) + " names no recompiled routine; none is installed";
}

} // namespace

std::string qv_press_holds_nothing(const Press& p) {
    if (!key_holds_input(p.key)) return qv_visible(std::string(1, p.key)) + " is not one of " + HOLD_KEYS;
    if (p.first > p.last)
        return "frame " + std::to_string(p.first) + " is after frame " + std::to_string(p.last);
    // Frames are counted from 0, in the headless loop and on the board alike.
    if (p.last < 0) return "frame " + std::to_string(p.last) + " is before the first frame, 0";
    return std::string();
}

std::vector<Press> qv_parse_press_list(const char* text, std::vector<std::string>* warnings) {
    std::vector<std::string> said;
    return read_holds("KZ_PRESS", text, warnings, &said);
}

bool qv_parse_hex_address(const std::string& item, uint32_t* out) {
    size_t b = 0, e = item.size();
    while (b < e && (item[b] == ' ' || item[b] == '\t')) b++;
    while (e > b && (item[e - 1] == ' ' || item[e - 1] == '\t')) e--;
    if (e - b >= 2 && item[b] == '0' && (item[b + 1] == 'x' || item[b + 1] == 'X')) b += 2;
    if (b == e) return false;
    uint64_t v = 0;
    for (size_t i = b; i < e; i++) {
        const unsigned char c = static_cast<unsigned char>(item[i]);
        if (!std::isxdigit(c)) return false;
        v = v * 16 + uint64_t(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        if (v > 0xFFFFFFFFull) return false;
    }
    *out = uint32_t(v);
    return true;
}

std::vector<uint32_t> qv_parse_routine_list(const char* option, const char* text,
                                            std::vector<std::string>* warnings) {
    std::vector<uint32_t> out;
    std::vector<std::string> named;
    for (const std::string& item : list_items(text)) {
        uint32_t addr = 0;
        if (qv_parse_hex_address(item, &addr)) {
            out.push_back(addr);
            continue;
        }
        if (std::find(named.begin(), named.end(), item) != named.end()) continue;
        named.push_back(item);
        if (warnings)
            warnings->push_back(list_head(option, text) + qv_visible(item) +
                                " is not a routine address; ignored");
    }
    return out;
}

void qv_check_routine_lists(CommandLine& cl, const native_entry_t* table, int count) {
    // Leaves out the addresses of no row, each named once; true when that left the list empty.
    auto check = [&](const char* option, const std::string& text, std::vector<uint32_t>& list) {
        std::vector<uint32_t> kept, named;
        for (uint32_t a : list) {
            bool row = false;
            for (int i = 0; i < count && !row; i++) row = table[i].addr == a;
            if (row) {
                kept.push_back(a);
                continue;
            }
            if (std::find(named.begin(), named.end(), a) != named.end()) continue;
            named.push_back(a);
            char at[16];
            std::snprintf(at, sizeof at, "0x%06X", a);
            cl.warnings.push_back(list_head(option, text.c_str()) + "no recompiled routine at " + at +
                                  "; ignored");
        }
        const bool emptied = !list.empty() && kept.empty();
        list = kept;
        return emptied;
    };
    NativeOptions& n = cl.native;
    if (check("--native-only", n.only_text, n.only) && n.only_given)
        cl.warnings.push_back(only_none(n.only_text));
    check("--native-skip", n.skip_text, n.skip);
}

std::vector<uint32_t> qv_native_only_filter(const NativeOptions& o) {
    // Rows lie in the program ROM, so an address above it is the address of none.
    constexpr uint32_t NO_ROW = 0xFFFFFFFFu;
    if (o.only_given && o.only.empty()) return {NO_ROW};
    return o.only;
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

// A word the user may have meant as the ROM set: a file that exists, or a name ending in ".zip"
// in another case.
bool meant_as_rom(const std::string& a) {
    static const char ZIP[] = ".zip";
    const size_t n = sizeof ZIP - 1;
    bool zip = a.size() >= n;
    for (size_t k = 0; zip && k < n; k++)
        zip = std::tolower(static_cast<unsigned char>(a[a.size() - n + k])) == ZIP[k];
    struct stat st;
    return zip || (!a.empty() && stat(a.c_str(), &st) == 0);
}

enum class CountRead { whole, not_count, too_big };

// A frame count: whole digits, a leading "+" allowed, within the int range the run counts in.
CountRead read_count(const char* text, int* out) {
    const qv_number_t n = qv_read_long(text);
    // No blank and no minus in front: " 5" and "-0" are not a count as typed.
    if (!n.whole || !std::isdigit(static_cast<unsigned char>(text[text[0] == '+' ? 1 : 0])))
        return CountRead::not_count;
    if (n.value > INT_MAX) return CountRead::too_big;
    *out = int(n.value);
    return CountRead::whole;
}

// One argument as the walk met it; what it means is settled once the mode is known.
struct Seen {
    enum class Kind { option, unknown, word } kind;
    const Option* o;                 // the option, for Kind::option
    std::string text;                // the argument itself
    std::vector<std::string> values; // an option's values as typed ("--headless": count, picture, scale)
};

class Walk {
  public:
    Walk(int argc, char** argv) : argc_(argc), argv_(argv) {}

    CommandLine read() {
        for (i_ = 1; i_ < argc_ && cl_.error.empty(); i_++) argument(argv_[i_]);
        if (cl_.error.empty()) settle();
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
            cl_.error =
                std::string(name) + " needs " + what + ", not a name like a ROM set's: " + qv_visible(v);
            return nullptr;
        }
        i_++;
        return v;
    }

    void argument(const char* a) {
        const Option* o = find_option(a);
        if (!o) {
            const bool word = a[0] != '-';
            seen_.push_back({word ? Seen::Kind::word : Seen::Kind::unknown, nullptr, a, {}});
            if (word && !cl_.has_rom && rom_form(a)) {
                cl_.has_rom = true;
                cl_.rom = a;
            }
            return;
        }
        Seen s{Seen::Kind::option, o, a, {}};
        const char* v = nullptr;
        if (o->takes == Takes::one) {
            if (!(v = take(o->name, o->what, o->writes))) return;
            s.values.push_back(v);
        }
        if (o->takes == Takes::headless && !headless(&s)) return;
        seen_.push_back(s);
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
            case Id::native_only:
                n.only_given = true;
                n.only_text = v;
                break;
            case Id::native_skip: n.skip_text = v; break;
            case Id::headless: break;
            case Id::press: break; // read once the mode is known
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

    // "--headless FRAMES PICTURE [SCALE]": the frame count must be whole digits within the int
    // range, and the scale is the next argument only when it is not an option and not the ROM
    // set. A later "--headless" takes its values too, but the first one is the run.
    bool headless(Seen* s) {
        const char* count = take("--headless", "a frame count and a file name", false);
        if (!count) return false;
        int frames = 0;
        switch (read_count(count, &frames)) {
            case CountRead::whole: break;
            case CountRead::not_count:
                cl_.error = "--headless needs a frame count, not " + qv_visible(count);
                return false;
            case CountRead::too_big:
                cl_.error = "--headless needs a frame count of at most " + std::to_string(INT_MAX) +
                            ", not " + qv_visible(count);
                return false;
        }
        const char* ppm = take("--headless", "a file name after the frame count", true);
        if (!ppm) return false;
        s->values = {count, ppm};
        if (i_ + 1 < argc_ && argv_[i_ + 1][0] != '-' && !rom_form(argv_[i_ + 1]))
            s->values.push_back(argv_[++i_]);
        if (!cl_.headless) {
            cl_.headless = true;
            cl_.run.frames = frames;
            cl_.run.ppm = ppm;
        }
        return true;
    }

    // Names a line once: the same word given twice, or an option repeated in a mode that does not
    // use it, is one line.
    // A line that quotes a word is said again for another word it shows alike (two long words cut
    // to the same text): `typed` is the word as given, and only the same line about the same word
    // is one line.
    void name(const std::string& line, const std::string& typed = std::string()) {
        const std::pair<std::string, std::string> said(line, typed);
        if (std::find(named_.begin(), named_.end(), said) != named_.end()) return;
        named_.push_back(said);
        cl_.warnings.push_back(line);
    }

    // The option with its values as typed, whole, for telling two of its lines apart.
    static std::string as_typed(const Seen& s) {
        std::string out = s.text;
        for (const std::string& v : s.values) out += std::string(1, '\0') + v;
        return out;
    }

    // The option with its values as typed, as a line quotes it.
    static std::string shown(const Seen& s) {
        std::string out = s.text;
        for (const std::string& v : s.values) out += " " + qv_visible(v);
        return out;
    }

    // The scale of the run: 1 to 4, read as a number; text after it is named, the number used.
    void scale(const std::string& word) {
        const char* p = word.c_str();
        int s = 0;
        if (!scan_int(p, &s) || s < 1 || s > 4) {
            // The word after the picture is the scale whatever it is: a ROM set given there
            // without ".zip" in its name is taken for one, so the user is told what would make
            // it the set.
            name("--headless scale " + qv_visible(word) + " is not 1 to 4; scale 1 used" +
                     (meant_as_rom(word) ? "; a ROM set's name must contain \".zip\"" : ""),
                 word);
            return;
        }
        cl_.run.scale = s;
        if (*p)
            name(qv_number_note("--headless scale " + qv_visible(word), true, false,
                                "scale " + std::to_string(s)),
                 word);
    }

    // What the mode that runs makes of each argument, in the order given.
    void settle() {
        const ToolMode tool = cl_.tool.mode;
        const std::string ends = std::string("; ") +
                                 (tool == ToolMode::list_renderers ? "--list-renderers" : "--bezel-preview") +
                                 " ends the program first";
        const bool headless_run = tool == ToolMode::none && cl_.headless;
        const bool windowed_run = tool == ToolMode::none && !cl_.headless;
        const NativeOptions& n = cl_.native;
        // Where each option was given first and last: of a value option the last counts, of
        // "--headless" and "--bezel-preview" the first runs.
        std::vector<size_t> last(std::size(OPTIONS), SIZE_MAX), first(std::size(OPTIONS), SIZE_MAX);
        for (size_t k = 0; k < seen_.size(); k++)
            if (seen_[k].kind == Seen::Kind::option) {
                const size_t id = size_t(seen_[k].o->id);
                last[id] = k;
                if (first[id] == SIZE_MAX) first[id] = k;
            }
        bool rom_seen = false;
        for (size_t k = 0; k < seen_.size(); k++) {
            const Seen& s = seen_[k];
            const std::string typed = qv_visible(s.text);
            if (s.kind == Seen::Kind::unknown) {
                name("unknown option " + typed + "; ignored", s.text);
                continue;
            }
            if (s.kind == Seen::Kind::word) {
                if (!rom_form(s.text.c_str())) {
                    name(typed + ": not an option or a ROM set" +
                             (meant_as_rom(s.text) ? "; a ROM set's name must contain \".zip\"" : "") +
                             "; ignored",
                         s.text);
                } else if (tool != ToolMode::none) {
                    name(typed + ": not loaded" + ends, s.text);
                } else if (rom_seen && s.text != cl_.rom) { // the same set twice is the set loaded
                    name(typed + ": only the first ROM set, " + qv_visible(cl_.rom) + ", is loaded; ignored",
                         s.text);
                }
                rom_seen = rom_seen || rom_form(s.text.c_str());
                continue;
            }
            const Id id = s.o->id;
            const bool replaced = k != last[size_t(id)];
            const std::string opt = s.o->name;
            if (tool != ToolMode::none) {
                if (id == Id::list_renderers) continue;
                if (id == Id::bezel_preview && tool == ToolMode::bezel_preview) {
                    if (k != first[size_t(id)])
                        name(shown(s) + ": only the first --bezel-preview runs; ignored", as_typed(s));
                    continue;
                }
                if (id == Id::with_menu && tool == ToolMode::bezel_preview) continue;
                const bool runs = id == Id::headless || id == Id::bezel_preview;
                name(shown(s) + (runs ? ": not run" : ": not used") + ends, as_typed(s));
                continue;
            }
            switch (id) {
                case Id::list_renderers:
                case Id::bezel_preview:
                case Id::interpreter:
                case Id::native:
                case Id::native_verify: break;
                case Id::with_menu: name(opt + " is for --bezel-preview; ignored"); break;
                case Id::native_report:
                case Id::native_profile_out:
                case Id::wav:
                case Id::press:
                    if (windowed_run)
                        name(opt + " is for a headless run; ignored");
                    else if (id == Id::native_profile_out && !(n.enabled && n.verify))
                        name(opt + " is for a --native-verify run; ignored"); // no routine is verified
                    else if (id == Id::press)
                        press(s.values[0]);
                    else if (replaced && id != Id::native_report)
                        name(shown(s) + ": replaced by the later " + opt + "; ignored", as_typed(s));
                    break;
                case Id::handheld:
                case Id::renderer:
                    if (headless_run)
                        name(opt + " is for a windowed run; ignored");
                    else if (replaced && id == Id::renderer)
                        name(shown(s) + ": replaced by the later " + opt + "; ignored", as_typed(s));
                    break;
                case Id::native_only:
                case Id::native_skip:
                case Id::native_profile:
                case Id::native_force:
                    if (!n.enabled)
                        name(opt + " is not used with --interpreter; ignored");
                    else if (n.verify && (id == Id::native_profile || id == Id::native_force))
                        name(opt + " is not used in verify mode; ignored");
                    else if (id == Id::native_force && n.has_profile)
                        name(opt + " is for the built-in profile, not a --native-profile file; ignored");
                    else if (replaced && id != Id::native_force)
                        name(shown(s) + ": replaced by the later " + opt + "; ignored", as_typed(s));
                    else if (id == Id::native_only)
                        cl_.native.only =
                            qv_parse_routine_list(s.o->name, s.values[0].c_str(), &cl_.warnings);
                    else if (id == Id::native_skip)
                        cl_.native.skip =
                            qv_parse_routine_list(s.o->name, s.values[0].c_str(), &cl_.warnings);
                    break;
                case Id::headless:
                    if (k != first[size_t(id)])
                        name(shown(s) + ": only the first --headless runs; ignored", as_typed(s));
                    else if (s.values.size() > 2)
                        scale(s.values[2]);
                    break;
            }
        }
        if (tool == ToolMode::none && n.enabled && n.only_given && n.only.empty())
            name(only_none(n.only_text));
    }

    // The holds of one "--press": a comma list is read as KZ_PRESS is, every hold used.
    void press(const std::string& value) {
        const std::vector<Press> holds = read_holds("--press", value.c_str(), &cl_.warnings, &holds_said_);
        if (list_items(value.c_str()).empty())
            name("--press " + qv_visible(value) + " is not a hold K:FIRST-LAST; ignored", value);
        cl_.run.presses.insert(cl_.run.presses.end(), holds.begin(), holds.end());
    }

    int argc_;
    char** argv_;
    int i_ = 1;
    CommandLine cl_;
    std::vector<Seen> seen_;
    std::vector<std::pair<std::string, std::string>> named_; // each line said, with its word
    std::vector<std::string> holds_said_;                    // the holds of --press named so far
};

} // namespace

CommandLine qv_read_command_line(int argc, char** argv) {
    return Walk(argc, argv).read();
}

std::string qv_find_rom(const CommandLine& cl, const std::string& setting, const std::string& program_dir) {
    if (cl.has_rom) return cl.rom;
    if (!setting.empty()) return setting;
    // The message for a set not found tells the user to put it next to the program, so the
    // program's own folder is looked in too, after the working folder.
    std::vector<std::string> folders = {""};
    if (!program_dir.empty()) folders.push_back(program_dir.back() == '/' ? program_dir : program_dir + "/");
    for (const std::string& folder : folders)
        for (const char* name : {"vindaroq.zip", "roms/vindaroq.zip"}) {
            const std::string candidate = folder + name;
            // Looked at before it is opened: opening a FIFO would wait for a writer. A name that
            // is there but no regular file is taken, so that the loader names what it is; a file
            // that cannot be opened is passed over, as before, for the next place.
            mode_t kind = 0;
            int error = 0;
            const int fd = qv_open_kept_fd(candidate.c_str(), &kind, &error);
            if (fd >= 0) close(fd);
            if (fd >= 0 || (kind != 0 && !S_ISREG(kind))) return candidate;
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
