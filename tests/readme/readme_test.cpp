// The README as a user's guide that cannot drift from the program: its controls table against the
// input mapping, its hold keys against the holds, its menu items against the menu, its
// settings.ini table against the defaults the program writes, its option and environment lists
// against the code that reads them, and every command line in it checked word by word against the
// option list and run when it needs no ROM set of the user's.
#include "frontend/holds.h"
#include "frontend/main_loop.h"
#include "frontend/menu.h"
#include "frontend/options.h"
#include "frontend/settings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string PROGRAM_WORD = "build/release/frontend/quillorvane";
const std::string TESTROM_WORD = "build/release/testrom/vindaroq.zip";

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

const std::string& readme() {
    static const std::string text = slurp(fs::path(QV_SOURCE_DIR) / "README.md");
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> words_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The text under a heading ("## Playing", "### Controls") up to the next heading of the same or
// a higher level.
std::string section(const std::string& heading) {
    const size_t level = heading.find(' ');
    std::string out;
    bool inside = false;
    for (const std::string& line : lines_of(readme())) {
        if (inside && line.size() > level && line[0] == '#') {
            const size_t l = line.find(' ');
            if (l != std::string::npos && l <= level && line.find_first_not_of('#') == l) break;
        }
        if (line == heading) inside = true;
        if (inside) out += line + "\n";
    }
    return out;
}

// The body rows of the first table in `text` whose first header cell is `first_header`.
std::vector<std::vector<std::string>> table(const std::string& text, const std::string& first_header) {
    std::vector<std::vector<std::string>> rows;
    bool inside = false;
    for (const std::string& line : lines_of(text)) {
        if (line.empty() || line[0] != '|') {
            if (inside) break;
            continue;
        }
        std::vector<std::string> cells;
        std::string body = line.substr(1);
        for (size_t bar; (bar = body.find('|')) != std::string::npos; body = body.substr(bar + 1))
            cells.push_back(trim(body.substr(0, bar)));
        if (!inside) {
            inside = !cells.empty() && cells[0] == first_header;
            continue;
        }
        if (!cells.empty() && cells[0].rfind("---", 0) == 0) continue;
        rows.push_back(cells);
    }
    return rows;
}

// The texts between backticks.
std::vector<std::string> quoted(const std::string& cell) {
    std::vector<std::string> out;
    size_t a = 0;
    while ((a = cell.find('`', a)) != std::string::npos) {
        const size_t b = cell.find('`', a + 1);
        if (b == std::string::npos) break;
        out.push_back(cell.substr(a + 1, b - a - 1));
        a = b + 1;
    }
    return out;
}

// NAME=value with NAME in capitals, digits and underscores.
bool is_assignment(const std::string& w) {
    const size_t eq = w.find('=');
    if (eq == 0 || eq == std::string::npos) return false;
    for (size_t i = 0; i < eq; i++)
        if (!(std::isupper(static_cast<unsigned char>(w[i])) || w[i] == '_' ||
              (i > 0 && std::isdigit(static_cast<unsigned char>(w[i])))))
            return false;
    return true;
}

bool is_number(const std::string& w) {
    return !w.empty() && w.find_first_not_of("0123456789") == std::string::npos;
}

// ---- The board's inputs, by the names the guide gives them

enum Word { BUTTONS, JOY, COINS };

struct InputBit {
    const char* name;
    Word word;
    int bit;        // driven by the keyboard and the first gamepad
    int second_pad; // the same input on the second gamepad, -1: none
};

// The board's input words (active low): buttons bits 0-3 and 4-7 the two players' buttons, 8 the
// test switch, 9 the service button, 12 and 13 the start buttons; joystick bits 0-3 and 4-7 up,
// down, left, right of the two players; coin bits 4 and 5.
constexpr InputBit kInputs[] = {
    {"Up", JOY, 0, 4},
    {"Down", JOY, 1, 5},
    {"Left", JOY, 2, 6},
    {"Right", JOY, 3, 7},
    {"Button 1 (fire)", BUTTONS, 0, 4},
    {"Button 2 (jump)", BUTTONS, 1, 5},
    {"Button 3", BUTTONS, 2, 6},
    {"Button 4", BUTTONS, 3, 7},
    {"Start", BUTTONS, 12, 13},
    {"Coin", COINS, 4, 5},
    {"Start of player 2", BUTTONS, 13, -1},
    {"Service button", BUTTONS, 9, -1},
    {"Test switch", BUTTONS, 8, -1},
};

const InputBit* input_named(const std::string& name) {
    for (const InputBit& i : kInputs)
        if (name == i.name) return &i;
    return nullptr;
}

// The inputs held in the three words, as "word:bit" texts.
std::set<std::string> held(uint16_t buttons, uint16_t joy, uint8_t coins) {
    static const char* const names[] = {"buttons", "joystick", "coins"};
    std::set<std::string> out;
    const uint16_t idle[] = {0xFFFF, 0xFFFF, 0xFE};
    const uint16_t now[] = {buttons, joy, coins};
    for (int w = 0; w < 3; w++)
        for (int b = 0; b < 16; b++)
            if ((idle[w] >> b & 1) && !(now[w] >> b & 1))
                out.insert(std::string(names[w]) + ":" + std::to_string(b));
    return out;
}

std::set<std::string> held(const GameInputs& in) {
    return held(in.buttons, in.joy, in.coins);
}

std::set<std::string> one(Word w, int bit) {
    GameInputs in;
    if (w == BUTTONS) in.buttons = uint16_t(~(1u << bit));
    if (w == JOY) in.joy = uint16_t(~(1u << bit));
    if (w == COINS) in.coins = uint8_t(0xFE & ~(1u << bit));
    return held(in);
}

// Gamepad controls by the names the guide uses.
struct PadControl {
    const char* name;
    void (*apply)(PadInputs&);
};

constexpr int16_t STICK_FULL = 32767;

const PadControl kPadControls[] = {
    {"D-pad up", [](PadInputs& p) { p.up = true; }},
    {"D-pad down", [](PadInputs& p) { p.down = true; }},
    {"D-pad left", [](PadInputs& p) { p.left = true; }},
    {"D-pad right", [](PadInputs& p) { p.right = true; }},
    {"Left stick up", [](PadInputs& p) { p.stick_y = -STICK_FULL; }},
    {"Left stick down", [](PadInputs& p) { p.stick_y = STICK_FULL; }},
    {"Left stick left", [](PadInputs& p) { p.stick_x = -STICK_FULL; }},
    {"Left stick right", [](PadInputs& p) { p.stick_x = STICK_FULL; }},
    {"A", [](PadInputs& p) { p.south = true; }},
    {"B", [](PadInputs& p) { p.east = true; }},
    {"X", [](PadInputs& p) { p.west = true; }},
    {"Y", [](PadInputs& p) { p.north = true; }},
    {"Start", [](PadInputs& p) { p.start = true; }},
    // Back gives its coin when it is released.
    {"Back",
     [](PadInputs& p) {
         PadChord chord;
         qv_pad_back_up(chord, 0);
         p.back = false;
         p.coin_pulse = 0 < chord.coin_deadline;
     }},
};

std::set<std::string> pad_held(const PadControl& c, int pad) {
    PadInputs pads[2];
    c.apply(pads[pad]);
    return held(qv_map_inputs(nullptr, pads, 2, false));
}

// ---- The option and environment lists

struct OptionLine {
    std::string name;
    int values = 0;   // required values
    int optional = 0; // optional values ("[SCALE]")
};

struct Lists {
    std::map<std::string, OptionLine> options;
    std::set<std::string> env;
    int rom_lines = 0;
};

const Lists& lists() {
    static const Lists l = [] {
        Lists out;
        for (const std::string& line : lines_of(section("## Command line and environment"))) {
            if (line.rfind("- `", 0) != 0) continue;
            const std::string head = quoted(line)[0];
            const std::vector<std::string> w = words_of(head);
            if (head.rfind("--", 0) == 0) {
                OptionLine o;
                o.name = w[0];
                for (size_t i = 1; i < w.size(); i++) (w[i][0] == '[' ? o.optional : o.values)++;
                out.options[o.name] = o;
            } else if (is_assignment(head)) {
                out.env.insert(head.substr(0, head.find('=')));
            } else {
                out.rom_lines++;
            }
        }
        return out;
    }();
    return l;
}

// The names written as `prefix` NAME `"` in the C++ sources under the given folders, NAME made of
// the characters `allowed` accepts.
std::set<std::string> in_sources(const std::vector<std::string>& folders,
                                 const std::vector<std::string>& prefixes, bool (*allowed)(char)) {
    std::set<std::string> out;
    for (const std::string& folder : folders)
        for (const auto& e : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = slurp(e.path());
            for (const std::string& prefix : prefixes)
                for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
                    size_t end = at + prefix.size();
                    while (end < text.size() && allowed(text[end])) end++;
                    if (end < text.size() && text[end] == '"' && end > at + prefix.size())
                        out.insert(text.substr(at + prefix.size(), end - at - prefix.size()));
                }
        }
    return out;
}

std::string joined(const std::set<std::string>& s) {
    std::string out;
    for (const std::string& x : s) out += " " + x;
    return out;
}

std::set<std::string> minus(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::set<std::string> out;
    for (const std::string& x : a)
        if (!b.count(x)) out.insert(x);
    return out;
}

// What the program says of a command line: its error, if any, and its warnings.
std::vector<std::string> option_warnings(const std::vector<std::string>& args) {
    std::vector<std::string> words = {PROGRAM_WORD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const CommandLine cl = qv_read_command_line(int(words.size()), argv.data());
    std::vector<std::string> out = cl.warnings;
    if (!cl.error.empty()) out.push_back(cl.error);
    return out;
}

// The line that refuses a command line, empty when it is taken.
std::string option_error(const std::vector<std::string>& args) {
    std::vector<std::string> words = {PROGRAM_WORD};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return qv_read_command_line(int(words.size()), argv.data()).error;
}

// ---- Command lines

struct Command {
    std::string text;
    std::vector<std::string> env; // NAME=value words before the program
    std::string program;
    std::vector<std::string> args;
};

// The commands of the fenced "sh" blocks, one list per block (a line ending in "\" goes on).
std::vector<std::vector<Command>> command_blocks() {
    std::vector<std::vector<Command>> blocks;
    bool inside = false;
    std::string pending;
    for (const std::string& line : lines_of(readme())) {
        if (line.rfind("```", 0) == 0) {
            inside = !inside && line == "```sh";
            if (inside) blocks.emplace_back();
            continue;
        }
        if (!inside || trim(line).empty()) continue;
        std::string text = pending + line;
        if (!text.empty() && text.back() == '\\') {
            pending = text.substr(0, text.size() - 1);
            continue;
        }
        pending.clear();
        Command c;
        c.text = trim(text);
        for (const std::string& w : words_of(c.text)) {
            if (c.program.empty() && is_assignment(w))
                c.env.push_back(w);
            else if (c.program.empty())
                c.program = w;
            else
                c.args.push_back(w);
        }
        blocks.back().push_back(c);
    }
    return blocks;
}

// What a program command asks for, read with the guide's option list. Problems go to `errors`.
struct Reading {
    std::string rom;
    bool headless = false, tool = false;
};

Reading read_command(const Command& c, std::vector<std::string>* errors) {
    Reading r;
    const auto& options = lists().options;
    for (size_t i = 0; i < c.args.size(); i++) {
        const std::string& a = c.args[i];
        if (a[0] != '-') {
            if (!r.rom.empty() || a.find(".zip") == std::string::npos)
                errors->push_back("stray word '" + a + "'");
            else
                r.rom = a;
            continue;
        }
        auto o = options.find(a);
        if (o == options.end()) {
            errors->push_back("option " + a + " is not in the option list");
            continue;
        }
        r.headless = r.headless || a == "--headless";
        r.tool = r.tool || a == "--list-renderers" || a == "--bezel-preview";
        i += size_t(o->second.values);
        // The one optional value, the headless scale, is a number.
        for (int k = 0; k < o->second.optional && i + 1 < c.args.size() && is_number(c.args[i + 1]); k++) i++;
        if (i >= c.args.size()) errors->push_back("option " + a + " lacks its value");
    }
    for (const std::string& e : c.env) {
        const std::string name = e.substr(0, e.find('='));
        if (!lists().env.count(name))
            errors->push_back("variable " + name + " is not in the environment list");
    }
    for (const std::string& w : option_warnings(c.args)) errors->push_back("the program says: " + w);
    return r;
}

struct RunResult {
    int status = -1;
    std::string err;
};

RunResult run_in(const fs::path& dir, const Command& c, bool windowed) {
    std::string cmd = "cd '" + dir.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    // A windowed run of the test set ends by itself after a picture of the menu.
    if (windowed) cmd += " KZ_MENU_SHOT=readme-menu.bmp";
    for (const std::string& e : c.env) cmd += " " + e;
    cmd += " '" QV_PROGRAM "'";
    for (const std::string& a : c.args)
        cmd += " '" + (a == TESTROM_WORD ? std::string(QV_TESTROM_ZIP) : a) + "'";
    cmd += " >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = slurp(dir / "err.txt");
    return r;
}

} // namespace

TEST(ReadmeControls, KeyboardAndGamepadTableIsTheInputMapping) {
    const auto rows = table(section("### Controls"), "Game input");
    ASSERT_FALSE(rows.empty()) << "no controls table under \"### Controls\"";
    std::set<std::string> keys_listed, pad_listed;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 3u) << row[0];
        const InputBit* in = input_named(row[0]);
        ASSERT_NE(in, nullptr) << "the guide names an input the board does not have: " << row[0];
        for (const std::string& key : quoted(row[1])) {
            const SDL_Scancode sc = SDL_GetScancodeFromName(key.c_str());
            ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << "not a key name: " << key;
            std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
            keys[sc] = 1;
            EXPECT_EQ(held(qv_map_inputs(keys.data(), nullptr, 0, false)), one(in->word, in->bit))
                << "key " << key << " for " << row[0];
            keys_listed.insert(SDL_GetScancodeName(sc));
        }
        for (const std::string& name : quoted(row[2])) {
            const PadControl* c = nullptr;
            for (const PadControl& p : kPadControls)
                if (name == p.name) c = &p;
            ASSERT_NE(c, nullptr) << "not a gamepad control this test knows: " << name;
            EXPECT_EQ(pad_held(*c, 0), one(in->word, in->bit)) << "first pad " << name << " for " << row[0];
            EXPECT_EQ(pad_held(*c, 1),
                      in->second_pad < 0 ? std::set<std::string>() : one(in->word, in->second_pad))
                << "second pad " << name << " for " << row[0];
            pad_listed.insert(name);
        }
    }
    // Every key and gamepad control that reaches the board is in the table.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        std::vector<uint8_t> keys(SDL_NUM_SCANCODES, 0);
        keys[size_t(sc)] = 1;
        if (held(qv_map_inputs(keys.data(), nullptr, 0, false)).empty()) continue;
        EXPECT_TRUE(keys_listed.count(SDL_GetScancodeName(SDL_Scancode(sc))))
            << "key " << SDL_GetScancodeName(SDL_Scancode(sc)) << " plays but is not in the table";
    }
    for (const PadControl& p : kPadControls) {
        if (!pad_held(p, 0).empty()) {
            EXPECT_TRUE(pad_listed.count(p.name)) << p.name << " plays but is not in the table";
        }
    }
}

TEST(ReadmeControls, HoldKeysAreTheHoldTable) {
    const auto rows = table(section("### Headless and tools"), "K");
    ASSERT_FALSE(rows.empty()) << "no table of hold keys";
    std::set<char> listed;
    for (const auto& row : rows) {
        const std::vector<std::string> k = quoted(row[0]);
        ASSERT_EQ(k.size(), 1u) << row[0];
        ASSERT_EQ(k[0].size(), 1u) << row[0];
        const InputBit* in = input_named(row[1]);
        ASSERT_NE(in, nullptr) << "the guide names an input the board does not have: " << row[1];
        uint16_t b = 0xFFFF, j = 0xFFFF;
        uint8_t c = 0xFE;
        qv_hold_key(k[0][0], &b, &j, &c);
        EXPECT_EQ(held(b, j, c), one(in->word, in->bit)) << "hold key " << k[0];
        listed.insert(k[0][0]);
    }
    for (int ch = 1; ch < 128; ch++) {
        uint16_t b = 0xFFFF, j = 0xFFFF;
        uint8_t c = 0xFE;
        qv_hold_key(char(ch), &b, &j, &c);
        if (!held(b, j, c).empty()) {
            EXPECT_TRUE(listed.count(char(ch))) << "hold key " << char(ch) << " is not listed";
        }
    }
}

TEST(ReadmeMenu, TabsHoldTheMenusItems) {
    const auto rows = table(section("### The settings menu"), "Tab");
    ASSERT_EQ(rows.size(), size_t(MenuUI::TAB_COUNT));
    Settings s;
    for (int t = 0; t < MenuUI::TAB_COUNT; t++) {
        MenuUI menu;
        menu.tab = t;
        std::vector<std::string> items;
        for (int i = 0; i < MenuUI::item_count(t); i++) {
            char text[128];
            menu.row_text(i, s, text, sizeof text);
            const std::string row(text);
            items.push_back(trim(row.substr(0, row.find('<'))));
        }
        EXPECT_EQ(quoted(rows[size_t(t)][1]), items) << "tab " << rows[size_t(t)][0];
    }
}

TEST(ReadmeFiles, SettingsTableIsWhatTheProgramWrites) {
    const auto rows = table(section("### Files it keeps"), "Key");
    std::string listed = "# Quillorvane settings\n";
    for (const auto& row : rows) {
        ASSERT_EQ(quoted(row[0]).size(), 1u) << row[0];
        listed += quoted(row[0])[0] + "=" + row[1] + "\n";
    }
    EXPECT_EQ(listed, Settings().to_text());
}

TEST(ReadmeCommandLine, OptionListIsTheProgramsOptions) {
    const Lists& l = lists();
    EXPECT_EQ(l.rom_lines, 1) << "one line for the ROM set argument";
    std::set<std::string> listed;
    for (const auto& o : l.options) listed.insert(o.first);
    std::set<std::string> code;
    for (const std::string& name :
         in_sources({"frontend"}, {"\"--"}, [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }))
        code.insert("--" + name);
    EXPECT_EQ(minus(code, listed), std::set<std::string>())
        << "options the guide does not list:" << joined(minus(code, listed));
    EXPECT_EQ(minus(listed, code), std::set<std::string>())
        << "options the program does not know:" << joined(minus(listed, code));
    // Each option takes as many values as its line shows: alone it is refused for the value it
    // lacks, and with them no word is left over. Whether the option's mode runs is not looked at
    // here (alone, an option of the headless run is named as one).
    for (const auto& [name, o] : l.options) {
        std::vector<std::string> args = {name};
        EXPECT_EQ(option_error(args).empty(), o.values == 0) << name << " alone";
        for (int i = 0; i < o.values; i++)
            args.push_back(i > 0 ? "x.ppm" : name == "--press" ? "5:0-1" : "1");
        EXPECT_EQ(option_error(args), "") << name << " with its values";
        for (const std::string& w : option_warnings(args)) {
            EXPECT_EQ(w.find("not an option or a ROM set"), std::string::npos)
                << name << " with its values: " << w;
        }
    }
}

TEST(ReadmeCommandLine, EnvironmentListIsWhatTheProgramReads) {
    const std::set<std::string> code =
        in_sources({"board", "bezel", "cpu", "frontend", "native", "remaster", "sound", "upscale", "video"},
                   {"getenv(\"", "qv_env_long(\"", "qv_env_double(\""},
                   [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(minus(code, lists().env), std::set<std::string>())
        << "variables the guide does not list:" << joined(minus(code, lists().env));
    EXPECT_EQ(minus(lists().env, code), std::set<std::string>())
        << "variables the program does not read:" << joined(minus(lists().env, code));
}

TEST(ReadmeCommands, EveryCommandIsFencedAndReadsAsTheOptionsSay) {
    // A command outside a fenced block runs into the text around it.
    bool fenced = false;
    for (const std::string& line : lines_of(readme())) {
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (!fenced && line.rfind("    ", 0) == 0) {
            EXPECT_TRUE(line.find("quillorvane") == std::string::npos &&
                        line.find("scripts/") == std::string::npos)
                << "a command outside a fenced sh block: " << line;
        }
    }
    int programs = 0;
    for (const auto& block : command_blocks())
        for (const Command& c : block) {
            if (c.program.rfind("./scripts/", 0) == 0) {
                EXPECT_EQ(access((std::string(QV_SOURCE_DIR) + "/" + c.program.substr(2)).c_str(), X_OK), 0)
                    << c.text;
                continue;
            }
            ASSERT_EQ(c.program, PROGRAM_WORD) << "a command the guide cannot check: " << c.text;
            std::vector<std::string> errors;
            const Reading r = read_command(c, &errors);
            for (const std::string& e : errors) ADD_FAILURE() << c.text << "\n  " << e;
            // A command on the test set is run by the test below.
            if (c.text.find(TESTROM_WORD) != std::string::npos) {
                EXPECT_EQ(r.rom, TESTROM_WORD) << c.text;
            }
            programs++;
        }
    EXPECT_GT(programs, 0);
}

TEST(ReadmeCommands, CommandsOnTheTestSetRunAsWritten) {
    int ran = 0;
    for (const auto& block : command_blocks()) {
        // The commands of one block run in order in one folder, as a reader would type them.
        char tmpl[] = "/tmp/qv_readme_XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        for (const Command& c : block) {
            if (c.program != PROGRAM_WORD) continue;
            std::vector<std::string> errors;
            const Reading r = read_command(c, &errors);
            if (!errors.empty()) continue;                                 // reported by the test above
            if (r.rom.empty() ? !r.tool : r.rom != TESTROM_WORD) continue; // the user's own ROM set
            const bool windowed = !r.headless && !r.tool;
            const RunResult res = run_in(dir, c, windowed);
            EXPECT_EQ(res.status, 0) << c.text << "\n" << res.err;
            // Nothing ignored, nothing that could not be read or written.
            EXPECT_EQ(res.err.find("; ignored"), std::string::npos) << c.text << "\n" << res.err;
            EXPECT_EQ(res.err.find("cannot "), std::string::npos) << c.text << "\n" << res.err;
            ran++;
        }
        fs::remove_all(dir);
    }
    EXPECT_GT(ran, 0);
}

namespace {

fs::path scratch_dir() {
    char tmpl[] = "/tmp/qv_readme_XXXXXX";
    return mkdtemp(tmpl);
}

// The line of the option list that describes the option `name`.
std::string option_line(const std::string& name) {
    for (const std::string& line : lines_of(section("## Command line and environment"))) {
        if (line.rfind("- `", 0) != 0) continue;
        const std::vector<std::string> w = words_of(quoted(line)[0]);
        if (!w.empty() && w[0] == name) return line;
    }
    return std::string();
}

Command program_command(const std::vector<std::string>& args) {
    Command c;
    c.program = PROGRAM_WORD;
    c.args = args;
    for (const std::string& a : args) c.text += " " + a;
    return c;
}

// The same command with its --press holds taken out.
Command without_holds(const Command& c) {
    Command out = c;
    out.args.clear();
    for (size_t i = 0; i < c.args.size(); i++) {
        if (c.args[i] == "--press") {
            i++;
            continue;
        }
        out.args.push_back(c.args[i]);
    }
    return out;
}

// The picture file of a headless command: the word after its frame count.
std::string headless_picture(const Command& c) {
    for (size_t i = 0; i + 2 < c.args.size(); i++)
        if (c.args[i] == "--headless") return c.args[i + 2];
    return std::string();
}

// The files a build's phony target stands for, its phony inputs followed down (Ninja builds).
void phony_leaves(const fs::path& build, const std::string& target, int depth, std::set<std::string>* out) {
    const fs::path q = build / "query.txt";
    const std::string cmd =
        "'" QV_NINJA "' -C '" + build.string() + "' -t query '" + target + "' >'" + q.string() + "' 2>&1";
    if (depth > 8 || std::system(cmd.c_str()) != 0) {
        out->insert("?" + target);
        return;
    }
    bool phony = false, inputs = false;
    std::vector<std::string> found;
    for (const std::string& line : lines_of(slurp(q))) {
        const std::string t = trim(line);
        if (t.rfind("input: ", 0) == 0) {
            phony = t == "input: phony";
            inputs = true;
        } else if (t == "outputs:") {
            inputs = false;
        } else if (inputs && !t.empty() && t[0] != '|') {
            found.push_back(t);
        }
    }
    if (!phony) {
        out->insert(target);
        return;
    }
    for (const std::string& f : found) phony_leaves(build, f, depth + 1, out);
}

} // namespace

TEST(ReadmeCommands, HoldsChangeWhatTheirCommandShows) {
    // A command that holds inputs shows that they reached the program: its picture differs from
    // the one the same command makes without them.
    int checked = 0;
    for (const auto& block : command_blocks())
        for (const Command& c : block) {
            const Command plain = without_holds(c);
            if (c.program != PROGRAM_WORD || plain.args.size() == c.args.size()) continue;
            std::vector<std::string> errors;
            const Reading r = read_command(c, &errors);
            if (!errors.empty() || !r.headless || r.rom != TESTROM_WORD) continue;
            const std::string picture = headless_picture(c);
            const fs::path with = scratch_dir(), without = scratch_dir();
            const RunResult a = run_in(with, c, false), b = run_in(without, plain, false);
            EXPECT_EQ(a.status, 0) << c.text << "\n" << a.err;
            EXPECT_EQ(b.status, 0) << c.text << " without its holds\n" << b.err;
            const std::string held = slurp(with / picture), idle = slurp(without / picture);
            EXPECT_FALSE(held.empty()) << c.text << ": no picture " << picture;
            EXPECT_TRUE(held != idle) << c.text << "\n  makes the same picture without its holds";
            fs::remove_all(with);
            fs::remove_all(without);
            checked++;
        }
    EXPECT_GT(checked, 0) << "no command of the guide holds an input";
}

TEST(ReadmeNotes, HeadlessWavIsTheBoardsOwnMix) {
    const std::string line = option_line("--wav");
    EXPECT_NE(line.find("the board's own mix"), std::string::npos) << "--wav: " << line;
    // The settings that shape what a window plays leave the recording as it is.
    const char* const settings[] = {"volume=0\nboost_db=0\naudio_remaster=0\n",
                                    "volume=100\nboost_db=24\naudio_remaster=1\n"};
    const Command c = program_command({"--headless", "240", "p.ppm", "--wav", "s.wav", TESTROM_WORD});
    std::string wav[2];
    for (int k = 0; k < 2; k++) {
        const fs::path dir = scratch_dir();
        std::ofstream(dir / "settings.ini") << settings[k];
        const RunResult r = run_in(dir, c, false);
        ASSERT_EQ(r.status, 0) << settings[k] << r.err;
        wav[k] = slurp(dir / "s.wav");
        fs::remove_all(dir);
    }
    ASSERT_GT(wav[0].size(), 44u);
    EXPECT_NE(wav[0].find_first_not_of('\0', 44), std::string::npos) << "the recording is silent";
    EXPECT_TRUE(wav[0] == wav[1]) << "the volume, the boost or the remaster changed the recording";
}

TEST(ReadmeNotes, HandheldLeavesFullscreenOnForLaterRuns) {
    const std::string line = option_line("--handheld");
    EXPECT_NE(line.find("`settings.ini`"), std::string::npos) << "--handheld: " << line;
    // A run with --handheld, then one without it, in the same folder.
    const fs::path dir = scratch_dir();
    std::ofstream(dir / "settings.ini") << "fullscreen=0\n";
    for (const Command& c :
         {program_command({"--handheld", TESTROM_WORD}), program_command({TESTROM_WORD})}) {
        const RunResult r = run_in(dir, c, true);
        ASSERT_EQ(r.status, 0) << c.text << "\n" << r.err;
        EXPECT_NE(slurp(dir / "settings.ini").find("\nfullscreen=1\n"), std::string::npos)
            << "settings.ini after" << c.text << ":\n"
            << slurp(dir / "settings.ini");
    }
    fs::remove_all(dir);
}

TEST(ReadmeScripts, BenchTargetHoldsEveryBenchmark) {
    // bench.sh builds the bench target of a build configured with the script's own options; that
    // target must hold every benchmark the bench folders declare.
    std::vector<std::string> flags;
    for (const std::string& line : lines_of(slurp(fs::path(QV_SOURCE_DIR) / "scripts/bench.sh")))
        if (trim(line).rfind("cmake -S", 0) == 0)
            for (const std::string& w : words_of(line))
                if (w.rfind("-D", 0) == 0) flags.push_back(w);
    ASSERT_FALSE(flags.empty()) << "no configure line in bench.sh";

    std::set<std::string> declared;
    for (const auto& e : fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "bench")) {
        const std::string text = slurp(e.path() / "CMakeLists.txt");
        for (size_t at = text.find("qv_bench("); at != std::string::npos;
             at = text.find("qv_bench(", at + 1)) {
            const size_t a = at + 9, b = text.find_first_of(" \n)", a);
            declared.insert(text.substr(a, b - a));
        }
    }
    ASSERT_FALSE(declared.empty());

    const fs::path build = scratch_dir();
    std::string cmd = "'" QV_CMAKE "' -G Ninja '-DCMAKE_MAKE_PROGRAM=" QV_NINJA "' -S '" QV_SOURCE_DIR
                      "' -B '" +
                      build.string() + "'";
    for (const std::string& f : flags) cmd += " '" + f + "'";
    cmd += " >'" + (build / "configure.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << slurp(build / "configure.txt");
    std::set<std::string> leaves, built;
    phony_leaves(build, "bench", 0, &leaves);
    for (const std::string& l : leaves) built.insert(fs::path(l).filename().string());
    EXPECT_EQ(minus(declared, built), std::set<std::string>())
        << "benchmarks the bench target does not build:" << joined(minus(declared, built));
    fs::remove_all(build);
}
