// The one reading of the command line: tool modes, ROM path, native options, headless run, holds,
// lists, and the command lines it refuses.
#include "frontend/options.h"

#include "text/visible_text.h"
#include "frontend/numbers.h"
#include "native/kz_native_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An argument vector with the program name first.
struct Args {
    std::vector<std::string> text;
    std::vector<char*> ptrs;
    Args(std::initializer_list<const char*> a) {
        text.push_back("quillorvane");
        for (const char* s : a) text.push_back(s);
        for (auto& s : text) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
    }
    int argc() const { return int(text.size()); }
    char** argv() { return ptrs.data(); }
    std::string str() const {
        std::string s;
        for (size_t i = 1; i < text.size(); i++) s += text[i] + " ";
        return s;
    }
};

CommandLine read(Args& a) {
    return qv_read_command_line(a.argc(), a.argv());
}

std::string hex(const std::vector<uint32_t>& v) {
    std::ostringstream s;
    for (uint32_t x : v) s << std::hex << x << ",";
    return s.str();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& w : lines) out += (out.empty() ? "" : "|") + w;
    return out;
}

// A table of recompiled routines for the native lists: some addresses of the program's own.
const std::vector<native_entry_t>& routine_rows() {
    static const std::vector<native_entry_t> rows = [] {
        std::vector<native_entry_t> r;
        for (uint32_t a : {0x000464u, 0x00606Au, 0x00E824u, 0x017AF8u, 0x01BA24u}) {
            native_entry_t e{};
            e.addr = a;
            r.push_back(e);
        }
        return r;
    }();
    return rows;
}

bool is_row(uint32_t addr) {
    for (const native_entry_t& e : routine_rows())
        if (e.addr == addr) return true;
    return false;
}

} // namespace

TEST(Options, ToolModes) {
    struct Case {
        Args args;
        ToolMode mode;
        const char* path;
        bool with_menu;
    } cases[] = {
        {{}, ToolMode::none, nullptr, false},
        {{"--bezel-preview", "a.bmp", "--list-renderers"}, ToolMode::list_renderers, nullptr, false},
        {{"--list-renderers", "--bezel-preview", "a.bmp"}, ToolMode::list_renderers, nullptr, false},
        {{"--bezel-preview", "a.bmp"}, ToolMode::bezel_preview, "a.bmp", false},
        {{"--with-menu", "--bezel-preview", "b.bmp"}, ToolMode::bezel_preview, "b.bmp", true},
        {{"--bezel-preview", "a.bmp", "--bezel-preview", "b.bmp"}, ToolMode::bezel_preview, "a.bmp", false},
        {{"--LIST-renderers"}, ToolMode::none, nullptr, false},
        // The option after a value is an option again.
        {{"--renderer", "x", "--list-renderers"}, ToolMode::list_renderers, nullptr, false},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        EXPECT_EQ(int(cl.tool.mode), int(c.mode)) << c.args.str();
        EXPECT_EQ(cl.tool.with_menu, c.with_menu) << c.args.str();
        if (c.path) {
            EXPECT_EQ(cl.tool.bmp_path, c.path) << c.args.str();
        }
    }
}

TEST(Options, RomArgument) {
    struct Case {
        Args args;
        const char* rom;
    } cases[] = {
        {{}, nullptr},
        {{"--headless", "10", "out.ppm"}, nullptr},
        {{"my.zip"}, "my.zip"},
        {{"first.zip.bak", "second.zip"}, "first.zip.bak"},         // ".zip" anywhere
        {{"-x.zip", "b.zip"}, "b.zip"},                             // options are never the path
        {{"--native-profile", "prof.zip", "game.zip"}, "game.zip"}, // a value is not the ROM set
        {{"--native-profile", "prof.zip"}, nullptr},
        {{"--renderer", "a.zip", "b.zip"}, "b.zip"},
        {{"--headless", "1", "o.ppm", "set.zip"}, "set.zip"}, // not the scale
        {{"--headless", "1", "o.ppm", "2", "set.zip"}, "set.zip"},
        {{"game.ZIP"}, nullptr},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        EXPECT_EQ(cl.has_rom, c.rom != nullptr) << c.args.str();
        if (c.rom) {
            EXPECT_EQ(cl.rom, c.rom) << c.args.str();
        }
    }
}

TEST(Options, RomSearchOrder) {
    char tmpl[] = "/tmp/qv_rom_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    Args none_args{};
    Args given_args{"missing.zip"};
    const CommandLine none = read(none_args), given = read(given_args);
    EXPECT_EQ(qv_find_rom(none, "", ""), "");
    EXPECT_EQ(qv_find_rom(none, "set.zip", ""), "set.zip"); // used without a test
    EXPECT_EQ(qv_find_rom(given, "set.zip", ""), "missing.zip");
    fs::create_directory("roms");
    std::ofstream("roms/vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", ""), "roms/vindaroq.zip");
    std::ofstream("vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", ""), "vindaroq.zip");
    fs::current_path(old);
    fs::remove_all(dir);
}

// After the working folder's two places come the same two in the program's own folder, where the
// message for a set not found tells the user to put it.
TEST(Options, RomSearchReachesTheProgramsFolder) {
    char tmpl[] = "/tmp/qv_rom_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path work = dir / "work", program = dir / "program";
    fs::create_directories(work / "roms");
    fs::create_directories(program / "roms");
    const fs::path old = fs::current_path();
    fs::current_path(work);
    Args none_args{};
    const CommandLine none = read(none_args);
    const std::string base = program.string() + "/";
    EXPECT_EQ(qv_find_rom(none, "", base), "") << "nothing in any of the four places";
    std::ofstream(program / "roms" / "vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", base), base + "roms/vindaroq.zip");
    EXPECT_EQ(qv_find_rom(none, "", program.string()), base + "roms/vindaroq.zip")
        << "folder without a slash";
    EXPECT_EQ(qv_find_rom(none, "", ""), "") << "an unknown program folder is not the root";
    std::ofstream(program / "vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", base), base + "vindaroq.zip");
    std::ofstream(work / "roms" / "vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", base), "roms/vindaroq.zip") << "the working folder comes first";
    std::ofstream(work / "vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, "", base), "vindaroq.zip");
    EXPECT_EQ(qv_find_rom(none, "mine.zip", base), "mine.zip") << "the setting comes before any search";
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST(Options, NativeOptionWalk) {
    struct Case {
        Args args;
        bool enabled, verify, report, force;
        const char* profile; // null: none
        const char* profile_out;
        const char* only;
        const char* skip;
    } cases[] = {
        {{}, true, false, false, false, nullptr, nullptr, "", ""},
        {{"--interpreter"}, false, false, false, false, nullptr, nullptr, "", ""},
        {{"--native-verify", "--interpreter"}, false, true, false, false, nullptr, nullptr, "", ""},
        {{"--interpreter", "--native-verify"}, true, true, false, false, nullptr, nullptr, "", ""},
        {{"--native-verify", "--native"}, true, true, false, false, nullptr, nullptr, "", ""},
        {{"--interpreter", "--native"}, true, false, false, false, nullptr, nullptr, "", ""},
        {{"--native-report", "--native-force"}, true, false, true, true, nullptr, nullptr, "", ""},
        {{"--native-profile", "p.txt", "--native-profile-out", "o.txt"},
         true,
         false,
         false,
         false,
         "p.txt",
         "o.txt",
         "",
         ""},
        {{"--native-profile", "-p", "--native-profile", "q.txt"},
         true,
         false,
         false,
         false,
         "q.txt",
         nullptr,
         "",
         ""},
        {{"--native-only", "464,0x17AF8,,1ba24", "--native-skip", "E824"},
         true,
         false,
         false,
         false,
         nullptr,
         nullptr,
         "464,17af8,1ba24,",
         "e824,"},
        // Values of other options are values: a WAV file called "-i" is a file.
        {{"--wav", "-i", "--interpreter"}, false, false, false, false, nullptr, nullptr, "", ""},
        {{"--headless", "5", "out.ppm", "--interpreter"},
         false,
         false,
         false,
         false,
         nullptr,
         nullptr,
         "",
         ""},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        const NativeOptions& o = cl.native;
        EXPECT_EQ(o.enabled, c.enabled) << c.args.str();
        EXPECT_EQ(o.verify, c.verify) << c.args.str();
        EXPECT_EQ(o.report, c.report) << c.args.str();
        EXPECT_EQ(o.force, c.force) << c.args.str();
        EXPECT_EQ(o.has_profile, c.profile != nullptr) << c.args.str();
        if (c.profile) {
            EXPECT_EQ(o.profile, c.profile) << c.args.str();
        }
        EXPECT_EQ(o.has_profile_out, c.profile_out != nullptr) << c.args.str();
        if (c.profile_out) {
            EXPECT_EQ(o.profile_out, c.profile_out) << c.args.str();
        }
        EXPECT_EQ(hex(o.only), c.only) << c.args.str();
        EXPECT_EQ(hex(o.skip), c.skip) << c.args.str();
    }
}

TEST(Options, HeadlessArguments) {
    struct Case {
        Args args;
        bool requested;
        int frames;
        const char* ppm;
        int scale;
        size_t presses;
        const char* wav; // null: none
    } cases[] = {
        {{}, false, 0, "", 1, 0, nullptr},
        {{"--headless", "10", "out.ppm"}, true, 10, "out.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "2", "--headless", "20", "p.ppm"}, true, 10, "o.ppm", 2, 0, nullptr},
        {{"x.zip", "--headless", "0", "o.ppm", "3"}, true, 0, "o.ppm", 3, 0, nullptr},
        {{"--headless", "10", "o.ppm", "0"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "5"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "-4"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "--wav", "a.wav"}, true, 10, "o.ppm", 1, 0, "a.wav"},
        // A frame count is whole digits, a "+" allowed, up to the largest int.
        {{"--headless", "+7", "o.ppm"}, true, 7, "o.ppm", 1, 0, nullptr},
        {{"--headless", "007", "o.ppm"}, true, 7, "o.ppm", 1, 0, nullptr},
        {{"--headless", "2147483647", "o.ppm"}, true, 2147483647, "o.ppm", 1, 0, nullptr},
        // A scale with text after its number uses the number.
        {{"--headless", "10", "o.ppm", "2x"}, true, 10, "o.ppm", 2, 0, nullptr},
        {{"--headless", "10", "o.ppm", "2.5"}, true, 10, "o.ppm", 2, 0, nullptr},
        {{"--wav", "a.wav", "--wav", "b.wav", "--headless", "1", "o.ppm"}, true, 1, "o.ppm", 1, 0, "b.wav"},
        {{"--press", "5:0-10", "--press", "bad", "--press", "z:3-4", "--headless", "1", "o.ppm"},
         true,
         1,
         "o.ppm",
         1,
         2,
         nullptr},
        // Holds that hold nothing are left out.
        {{"--press", "U:100-300", "--press", "r:20-10", "--press", "r:10-10", "--headless", "1", "o.ppm"},
         true,
         1,
         "o.ppm",
         1,
         1,
         nullptr},
        // A comma list is read as KZ_PRESS is: every hold of it is used.
        {{"--headless", "1", "o.ppm", "--press", "5:60-65,1:120-125"}, true, 1, "o.ppm", 1, 2, nullptr},
        {{"--headless", "1", "o.ppm", "--press", "5:60-65,,bad,1:120-125", "--press", "z:1-2"},
         true,
         1,
         "o.ppm",
         1,
         3,
         nullptr},
        {{"--headless", "1", "o.ppm", "--press", "5:60-65junk"}, true, 1, "o.ppm", 1, 1, nullptr},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        EXPECT_EQ(cl.headless, c.requested) << c.args.str();
        if (!cl.headless) continue;
        const HeadlessOptions& h = cl.run;
        EXPECT_EQ(h.frames, c.frames) << c.args.str();
        EXPECT_EQ(h.ppm, c.ppm) << c.args.str();
        EXPECT_EQ(h.scale, c.scale) << c.args.str();
        EXPECT_EQ(h.presses.size(), c.presses) << c.args.str();
        EXPECT_EQ(h.has_wav, c.wav != nullptr) << c.args.str();
        if (c.wav) {
            EXPECT_EQ(h.wav, c.wav) << c.args.str();
        }
    }
}

TEST(Options, Holds) {
    struct Case {
        const char* text;
        bool ok;
        char key;
        int first, last;
    } cases[] = {
        {"5:0-10", true, '5', 0, 10},
        {"1:100-110", true, '1', 100, 110},
        {"z: 3- 4tail", true, 'z', 3, 4},
        {"u:-5--1", true, 'u', -5, -1},
        {"x:7", false, 0, 0, 0},
        {"x7-8", false, 0, 0, 0},
        {"x:a-8", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"r:1-99999999999", true, 'r', 1, 2147483647},
    };
    for (const Case& c : cases) {
        Press p{};
        bool ok = qv_parse_press(c.text, &p);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (!ok || !c.ok) continue;
        EXPECT_EQ(p.key, c.key) << c.text;
        EXPECT_EQ(p.first, c.first) << c.text;
        EXPECT_EQ(p.last, c.last) << c.text;
    }
    Args comma{"--headless", "1", "o.ppm", "--press", "5:60-65,1:120-125"};
    const CommandLine both = read(comma);
    ASSERT_EQ(both.run.presses.size(), 2u);
    EXPECT_EQ(both.run.presses[0].key, '5');
    EXPECT_EQ(both.run.presses[0].last, 65);
    EXPECT_EQ(both.run.presses[1].key, '1');
    EXPECT_EQ(both.run.presses[1].first, 120);
    EXPECT_EQ(both.run.presses[1].last, 125);
    auto list = qv_parse_press_list("1:100-110,,bad,5:50-60");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, '1');
    EXPECT_EQ(list[1].first, 50);
    EXPECT_TRUE(qv_parse_press_list("").empty());
    // KZ_PRESS names the same item once, and holds a good one as often as it is given.
    std::vector<std::string> twice;
    EXPECT_EQ(qv_parse_press_list("bad,5:1-2,bad", &twice).size(), 1u);
    EXPECT_EQ(joined(twice), "KZ_PRESS bad is not a hold K:FIRST-LAST; ignored");
    EXPECT_EQ(qv_parse_press_list("5:1-2,5:1-2").size(), 2u);
}

TEST(Options, RendererChoice) {
    struct Case {
        const char* setting;
        const char* env; // null: not set
        Args args;
        const char* spec;
        bool handheld;
    } cases[] = {
        {"auto", nullptr, {}, "auto", false},
        {"opengl", nullptr, {}, "opengl", false},
        {"opengl", "software", {}, "software", false},
        {"opengl", "", {}, "", false}, // set but empty: an empty list
        {"opengl", "software", {"--renderer", "vulkan"}, "vulkan", false},
        {"auto", nullptr, {"--handheld"}, "opengles2,vulkan,software", true},
        {"opengl", nullptr, {"--handheld"}, "opengl", true},
        {"auto", nullptr, {"--renderer", "a", "--renderer", "b"}, "b", false},
        {"auto", nullptr, {"--renderer", "-y", "--handheld"}, "-y", true},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        RendererChoice r = qv_renderer_choice(c.setting, c.env, cl);
        EXPECT_EQ(r.spec, c.spec) << c.args.str();
        EXPECT_EQ(r.handheld, c.handheld) << c.args.str();
    }
}

TEST(Options, WarningsForArgumentsThatDoNothing) {
    struct Case {
        Args args;
        const char* warnings; // joined with "|"
    } cases[] = {
        {{}, ""},
        {{"game.zip", "--headless", "1", "o.ppm", "2", "--wav", "a.wav", "--press", "5:0-1"}, ""},
        {{"--fast"}, "unknown option --fast; ignored"},
        {{"-x", "--renderer", "-y"}, "unknown option -x; ignored"}, // "-y" is the renderer list
        {{"stray", "words"},
         "stray: not an option or a ROM set; ignored|words: not an option or a ROM set; ignored"},
        {{"--bezel-preview", "b.bmp", "extra", "words", "here"},
         "extra: not an option or a ROM set; ignored|words: not an option or a ROM set; ignored|"
         "here: not an option or a ROM set; ignored"},
        {{"stray", "stray"}, "stray: not an option or a ROM set; ignored"},
        {{""}, "'': not an option or a ROM set; ignored"},
        {{"--headless", "1", "o.ppm", "--press", "5-60", "--press", "1:2-3"},
         "--press 5-60 is not a hold K:FIRST-LAST; ignored"},
        // A hold that reads but holds nothing.
        {{"--headless", "1", "o.ppm", "--press", "U:100-300"},
         "--press U:100-300 holds nothing: U is not one of u d l r z x 1 2 5; ignored"},
        {{"--headless", "1", "o.ppm", "--press", "r:20-10"},
         "--press r:20-10 holds nothing: frame 20 is after frame 10; ignored"},
        {{"--headless", "1", "o.ppm", "--press", "u:-5--1"},
         "--press u:-5--1 holds nothing: frame -1 is before the first frame, 0; ignored"},
        {{"--headless", "1", "o.ppm", "--press", "5:10-10", "--press", "u:-5-0", "--press", "d:7-8"}, ""},
        {{"--headless", "1", "o.ppm", "--press", "\x01:1-2"},
         "--press \\x01:1-2 holds nothing: \\x01 is not one of u d l r z x 1 2 5; ignored"},
        // Text after a hold's last number is named; the hold is used as read.
        {{"--headless", "1", "o.ppm", "--press", "5:60-65junk"},
         "--press 5:60-65junk: text after the last number; 5:60-65 used"},
        {{"--headless", "1", "o.ppm", "--press", "z: 3- 4 "},
         "--press 'z: 3- 4 ': text after the last number; z:3-4 used"},
        // Each item of a comma list is a hold of its own, named as KZ_PRESS names it.
        {{"--headless", "1", "o.ppm", "--press", "5:60-65,1:120-125"}, ""},
        {{"--headless", "1", "o.ppm", "--press", "5:1-2,bad,,U:1-2,1:3-4x"},
         "--press bad is not a hold K:FIRST-LAST; ignored|"
         "--press U:1-2 holds nothing: U is not one of u d l r z x 1 2 5; ignored|"
         "--press 1:3-4x: text after the last number; 1:3-4 used"},
        {{"--headless", "1", "o.ppm", "--press", ",,"}, "--press ,, is not a hold K:FIRST-LAST; ignored"},
        // The same hold twice, in one list or in two, is named once as every repeated word is.
        {{"--headless", "5", "p.ppm", "set.zip", "--press", "x,x"},
         "--press x is not a hold K:FIRST-LAST; ignored"},
        {{"--headless", "5", "p.ppm", "set.zip", "--press", "x", "--press", "x"},
         "--press x is not a hold K:FIRST-LAST; ignored"},
        {{"--headless", "1", "o.ppm", "--press", "U:1-2,U:1-2", "--press", "5:1-2z", "--press", "5:1-2z,x"},
         "--press U:1-2 holds nothing: U is not one of u d l r z x 1 2 5; ignored|"
         "--press 5:1-2z: text after the last number; 5:1-2 used|"
         "--press x is not a hold K:FIRST-LAST; ignored"},
        {{"--headless", "1", "o.ppm", "--press", ",", "--press", ","},
         "--press , is not a hold K:FIRST-LAST; ignored"},
        // The scale's number is used; what follows it is named.
        {{"--headless", "600", "a.ppm", "2x"}, "--headless scale 2x: text after the number; scale 2 used"},
        {{"--headless", "600", "a.ppm", "2.5"}, "--headless scale 2.5: text after the number; scale 2 used"},
        {{"--headless", "600", "a.ppm", "7x"}, "--headless scale 7x is not 1 to 4; scale 1 used"},
        // The first ROM set is loaded; another is named.
        {{"a.zip", "b.zip"}, "b.zip: only the first ROM set, a.zip, is loaded; ignored"},
        {{"a.zip", "a.zip"}, ""},
        {{"first.zip.bak", "--headless", "1", "o.ppm", "second.zip"},
         "second.zip: only the first ROM set, first.zip.bak, is loaded; ignored"},
        // A ROM set's name must contain ".zip" as it stands.
        {{"SET.ZIP"}, "SET.ZIP: not an option or a ROM set; a ROM set's name must contain \".zip\"; ignored"},
        {{"game.Zip"},
         "game.Zip: not an option or a ROM set; a ROM set's name must contain \".zip\"; ignored"},
        {{"noext"}, "noext: not an option or a ROM set; ignored"},
        // A later value replaces an earlier one, which is named.
        {{"--headless", "1", "o.ppm", "--wav", "one.wav", "--wav", "two.wav"},
         "--wav one.wav: replaced by the later --wav; ignored"},
        {{"--native-verify", "--headless", "1", "o.ppm", "--native-profile-out", "a.tsv",
          "--native-profile-out", "b.tsv"},
         "--native-profile-out a.tsv: replaced by the later --native-profile-out; ignored"},
        {{"--native-profile", "a.txt", "--native-profile", "b.txt"},
         "--native-profile a.txt: replaced by the later --native-profile; ignored"},
        {{"--native-skip", "464", "--native-skip", "3876"},
         "--native-skip 464: replaced by the later --native-skip; ignored"},
        {{"--renderer", "opengl", "--renderer", "software"},
         "--renderer opengl: replaced by the later --renderer; ignored"},
        {{"--bezel-preview", "a.bmp", "--bezel-preview", "b.bmp"},
         "--bezel-preview b.bmp: only the first --bezel-preview runs; ignored"},
        // The scale of the headless run is 1 to 4; any other word there is named.
        {{"--headless", "600", "a.ppm", "7", "set.zip"}, "--headless scale 7 is not 1 to 4; scale 1 used"},
        {{"--headless", "600", "a.ppm", "0"}, "--headless scale 0 is not 1 to 4; scale 1 used"},
        {{"--headless", "600", "a.ppm", "foo"}, "--headless scale foo is not 1 to 4; scale 1 used"},
        // The word after the picture is its scale, even a ROM set named without ".zip".
        {{"--headless", "600", "a.ppm", "SET.ZIP"},
         "--headless scale SET.ZIP is not 1 to 4; scale 1 used; a ROM set's name must contain \".zip\""},
        {{"--headless", "600", "a.ppm", ""}, "--headless scale '' is not 1 to 4; scale 1 used"},
        {{"--headless", "600", "a.ppm", "4"}, ""},
        {{"--headless", "1", "a.ppm", "--headless", "2", "b.ppm", "3"},
         "--headless 2 b.ppm 3: only the first --headless runs; ignored"},
        // Values shown visibly: one line each, an empty value seen.
        {{"-a\nb"}, "unknown option -a\\nb; ignored"},
        {{"--headless", "1", "o.ppm", "--press", ""}, "--press '' is not a hold K:FIRST-LAST; ignored"},
        {{"--fast", "--fast"}, "unknown option --fast; ignored"},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        EXPECT_EQ(joined(cl.warnings), c.warnings) << c.args.str();
    }
}

// A value left out makes the next option a file name: such a command line is refused whole, with
// one line saying why, and nothing of it is taken.
TEST(Options, RefusedCommandLines) {
    struct Case {
        Args args;
        const char* error;
    } cases[] = {
        {{"--headless", "600", "pic.ppm", "--wav", "--press", "5:60-65", "set.zip"},
         "--wav needs a file name, not the option --press"},
        {{"--native-profile", "--handheld", "set.zip"},
         "--native-profile needs a file name, not the option --handheld"},
        {{"--bezel-preview", "--with-menu"}, "--bezel-preview needs a file name, not the option --with-menu"},
        {{"--wav", "--headless", "600", "pic.ppm", "set.zip"},
         "--wav needs a file name, not the option --headless"},
        {{"--native-profile", "--list-renderers"},
         "--native-profile needs a file name, not the option --list-renderers"},
        {{"--renderer", "--handheld"}, "--renderer needs a list of renderers, not the option --handheld"},
        {{"--native-only", "--native-skip", "464"},
         "--native-only needs a list of routine addresses, not the option --native-skip"},
        {{"--press", "--headless", "1", "o.ppm"},
         "--press needs a hold K:FIRST-LAST, not the option --headless"},
        // Missing at the end of the line.
        {{"--wav"}, "--wav needs a file name"},
        {{"game.zip", "--bezel-preview"}, "--bezel-preview needs a file name"},
        {{"--native-profile-out"}, "--native-profile-out needs a file name"},
        {{"--native-skip"}, "--native-skip needs a list of routine addresses"},
        {{"--headless"}, "--headless needs a frame count and a file name"},
        {{"--headless", "10"}, "--headless needs a file name after the frame count"},
        {{"--headless", "10", "--wav", "a.wav"},
         "--headless needs a file name after the frame count, not the option --wav"},
        {{"--headless", "--interpreter", "o.ppm"},
         "--headless needs a frame count and a file name, not the option --interpreter"},
        {{"--headless", "pic.ppm", "set.zip"}, "--headless needs a frame count, not pic.ppm"},
        // A frame count is read whole: anything but digits (a "+" allowed) is refused as a word is.
        {{"--headless", "1e3", "a.ppm"}, "--headless needs a frame count, not 1e3"},
        {{"--headless", "10x", "a.ppm"}, "--headless needs a frame count, not 10x"},
        {{"--headless", "3.5", "a.ppm"}, "--headless needs a frame count, not 3.5"},
        {{"--headless", " +7x", "a.ppm"}, "--headless needs a frame count, not ' +7x'"},
        {{"--headless", " 7", "a.ppm"}, "--headless needs a frame count, not ' 7'"},
        {{"--headless", "7 ", "a.ppm"}, "--headless needs a frame count, not '7 '"},
        {{"--headless", "+", "a.ppm"}, "--headless needs a frame count, not +"},
        {{"--headless", "-0", "a.ppm"}, "--headless needs a frame count, not -0"},
        // Beyond what the run counts, quoted as typed.
        {{"--headless", "99999999999", "a.ppm", "--wav", "s.wav"},
         "--headless needs a frame count of at most 2147483647, not 99999999999"},
        {{"--headless", "2147483648", "a.ppm"},
         "--headless needs a frame count of at most 2147483647, not 2147483648"},
        {{"--headless", "1", "a.ppm", "--headless", "99999999999999999999999", "b.ppm"},
         "--headless needs a frame count of at most 2147483647, not 99999999999999999999999"},
        // A negative frame count is refused as a word is; an empty or many-line one is shown so.
        {{"--headless", "-5", "a.ppm", "set.zip"}, "--headless needs a frame count, not -5"},
        {{"--headless", " -1", "a.ppm"}, "--headless needs a frame count, not ' -1'"},
        {{"--headless", "", "a.ppm"}, "--headless needs a frame count, not ''"},
        {{"--headless", "x\ny", "a.ppm"}, "--headless needs a frame count, not x\\ny"},
        // A file the run writes is never the ROM set: it would be overwritten.
        {{"--headless", "600", "vindaroq.zip"},
         "--headless needs a file name after the frame count, not a name like a ROM set's: vindaroq.zip"},
        {{"--headless", "600", "vindaroq.zip.ppm"},
         "--headless needs a file name after the frame count, not a name like a ROM set's: vindaroq.zip.ppm"},
        {{"--headless", "1", "o.ppm", "--wav", "set.zip"},
         "--wav needs a file name, not a name like a ROM set's: set.zip"},
        {{"--native-profile-out", "set.zip"},
         "--native-profile-out needs a file name, not a name like a ROM set's: set.zip"},
        {{"--bezel-preview", "set.zip"},
         "--bezel-preview needs a file name, not a name like a ROM set's: set.zip"},
        {{"--wav", "a\tb.zip"}, "--wav needs a file name, not a name like a ROM set's: a\\tb.zip"},
        // A refusal anywhere wins over the tool modes, which would write or start something.
        {{"--list-renderers", "--wav"}, "--wav needs a file name"},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        EXPECT_EQ(cl.error, c.error) << c.args.str();
    }
}

// "--native-only" and "--native-skip" take routine addresses: an entry that is not a hexadecimal
// address, or not the address of a recompiled routine, is named once and left out, and "only
// these" with none left installs none, not all.
TEST(Options, RoutineLists) {
    struct Case {
        Args args;
        const char* only;
        const char* skip;
        const char* warnings; // joined with "|"
        bool installs_all;    // the only list the runtime gets is empty: every routine
    } cases[] = {
        {{}, "", "", "", true},
        {{"--native-only", "464,0x17AF8,,1ba24", "--native-skip", "E824"},
         "464,17af8,1ba24,",
         "e824,",
         "",
         false},
        // 0x606A and 0x00606A are the same address; blanks around an entry are not part of it.
        {{"--native-only", "0x606A,00606A, 464 "}, "606a,606a,464,", "", "", false},
        {{"--native-only", "zzz"},
         "",
         "",
         "--native-only zzz: zzz is not a routine address; ignored|"
         "--native-only zzz names no recompiled routine; none is installed",
         false},
        {{"--native-skip", "123"},
         "",
         "",
         "--native-skip 123: no recompiled routine at 0x000123; ignored",
         true},
        {{"--native-only", "464,12zz,zz,12zz,0x,fffffffff,100000000,123"},
         "464,",
         "",
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: 12zz is not a routine address; ignored|"
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: zz is not a routine address; ignored|"
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: 0x is not a routine address; ignored|"
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: fffffffff is not a routine address; "
         "ignored|"
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: 100000000 is not a routine address; "
         "ignored|"
         "--native-only 464,12zz,zz,12zz,0x,fffffffff,100000000,123: no recompiled routine at 0x000123; "
         "ignored",
         false},
        // Entries of the right form are looked up once the whole line is read, each named once.
        {{"--native-only", "123,0x123,464", "--native-skip", "99,606a"},
         "464,",
         "606a,",
         "--native-only 123,0x123,464: no recompiled routine at 0x000123; ignored|"
         "--native-skip 99,606a: no recompiled routine at 0x000099; ignored",
         false},
        {{"--native-only", "0x123"},
         "",
         "",
         "--native-only 0x123: no recompiled routine at 0x000123; ignored|"
         "--native-only 0x123 names no recompiled routine; none is installed",
         false},
        {{"--native-only", ""},
         "",
         "",
         "--native-only '' names no recompiled routine; none is installed",
         false},
        {{"--native-only", ",,"},
         "",
         "",
         "--native-only ,, names no recompiled routine; none is installed",
         false},
        // The last list counts; an earlier one is named as replaced, once, its entries not read.
        {{"--native-only", "zzz", "--native-only", "464"},
         "464,",
         "",
         "--native-only zzz: replaced by the later --native-only; ignored",
         false},
        {{"--native-only", "464", "--native-only", "1"},
         "",
         "",
         "--native-only 464: replaced by the later --native-only; ignored|"
         "--native-only 1: no recompiled routine at 0x000001; ignored|"
         "--native-only 1 names no recompiled routine; none is installed",
         false},
        // The interpreter installs no routine: its lists are named once and not read.
        {{"--native-only", "zzz", "--native-skip", "123", "--interpreter"},
         "",
         "",
         "--native-only is not used with --interpreter; ignored|"
         "--native-skip is not used with --interpreter; ignored",
         false},
        // A skip list with nothing left skips nothing.
        {{"--native-skip", "zzz,"},
         "",
         "",
         "--native-skip zzz,: zzz is not a routine address; ignored",
         true},
        {{"--native-skip", "a\nb"},
         "",
         "",
         "--native-skip a\\nb: a\\nb is not a routine address; ignored",
         true},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        qv_check_routine_lists(cl, routine_rows().data(), int(routine_rows().size()));
        EXPECT_EQ(hex(cl.native.only), c.only) << c.args.str();
        EXPECT_EQ(hex(cl.native.skip), c.skip) << c.args.str();
        EXPECT_EQ(joined(cl.warnings), c.warnings) << c.args.str();
        const std::vector<uint32_t> filter = qv_native_only_filter(cl.native);
        EXPECT_EQ(filter.empty(), c.installs_all) << c.args.str();
        if (!c.installs_all && cl.native.only.empty()) {
            for (uint32_t a : filter) EXPECT_FALSE(is_row(a)) << c.args.str() << ": " << std::hex << a;
        }
    }
}

// A hold is a key of the hold table and a span of frames from 0 on; any other hold holds nothing
// and is named with its reason, on the command line and in KZ_PRESS alike.
TEST(Options, HoldsThatHoldNothing) {
    struct Case {
        Press p;
        const char* why; // "" holds an input
    } cases[] = {
        {{'u', 0, 0}, ""},
        {{'5', 60, 65}, ""},
        {{'1', -5, 0}, ""},
        {{'U', 100, 300}, "U is not one of u d l r z x 1 2 5"},
        {{'c', 0, 1}, "c is not one of u d l r z x 1 2 5"},
        {{'3', 0, 1}, "3 is not one of u d l r z x 1 2 5"},
        {{' ', 0, 1}, "' ' is not one of u d l r z x 1 2 5"},
        {{'\n', 0, 1}, "\\n is not one of u d l r z x 1 2 5"},
        {{'r', 20, 10}, "frame 20 is after frame 10"},
        {{'r', -5, -1}, "frame -1 is before the first frame, 0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv_press_holds_nothing(c.p), c.why) << c.p.key << ":" << c.p.first << "-" << c.p.last;
    }
    for (char k : std::string("udlrzx125")) {
        EXPECT_EQ(qv_press_holds_nothing(Press{k, 0, 1}), "") << k;
    }
    std::vector<std::string> warnings;
    const auto list = qv_parse_press_list("1:100-110,,bad,U:1-2,5:50-60,r:9-8,", &warnings);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, '1');
    EXPECT_EQ(list[1].key, '5');
    EXPECT_EQ(joined(warnings), "KZ_PRESS bad is not a hold K:FIRST-LAST; ignored|"
                                "KZ_PRESS U:1-2 holds nothing: U is not one of u d l r z x 1 2 5; ignored|"
                                "KZ_PRESS r:9-8 holds nothing: frame 9 is after frame 8; ignored");
}

// Each shown text reads one way: what a terminal would act on, what it could not show and the
// backslash that starts an escape are escaped; every other character, of any length, stays.
TEST(Options, MessagesShowValuesVisibly) {
    struct Case {
        const char* what;
        std::string typed, shown;
    } cases[] = {
        {"empty", "", "''"},
        {"a blank inside", "a b.ppm", "a b.ppm"},
        {"a quote inside", "it's", "it's"},
        // A text that starts or ends with a quote is quoted, so that it reads as itself and not
        // as the quoted form of another text.
        {"a single quote", "'", "'''"},
        {"two quotes", "''", "''''"},
        {"a quoted blank and x", "' x'", "'' x''"},
        {"a quote first", "'a", "''a'"},
        {"a quote last", "a'", "'a''"},
        // C0 controls and DEL.
        {"a line feed", "a\nb", "a\\nb"},
        {"a carriage return and a tab", "\r\t", "\\r\\t"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b"},
        {"an escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"other C0 controls and DEL", std::string("x\x01y\x1f\x7f", 5), "x\\x01y\\x1f\\x7f"},
        // C1 controls, U+0080 to U+009F, arrive as C2 80 to C2 9F.
        {"CSI, U+009B",
         "a\xc2\x9b"
         "2Jb",
         "a\\u009b2Jb"},
        {"the first C1 control", "\xc2\x80", "\\u0080"},
        {"the last C1 control", "\xc2\x9f", "\\u009f"},
        {"no-break space, just past the C1 controls", "\xc2\xa0", "\xc2\xa0"},
        // A typed backslash.
        {"a backslash", "back\\slash", "back\\\\slash"},
        {"a typed backslash and n", "a\\nb", "a\\\\nb"},
        {"a typed escape of a byte", "\\x1b", "\\\\x1b"},
        // Bytes that are not valid UTF-8, each on its own.
        {"a stray continuation byte",
         "a\x80"
         "b",
         "a\\x80b"},
        {"continuation bytes in a row", "\x80\xbf", "\\x80\\xbf"},
        {"an overlong slash of two bytes", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong of two bytes from C1", "\xc1\xbf", "\\xc1\\xbf"},
        {"an overlong of three bytes", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"an overlong of four bytes", "\xf0\x80\x80\xaf", "\\xf0\\x80\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"the last surrogate", "\xed\xbf\xbf", "\\xed\\xbf\\xbf"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut short by ASCII",
         "\xe2\x82"
         "A",
         "\\xe2\\x82A"},
        {"a sequence cut short at the end", "ab\xc3", "ab\\xc3"},
        {"four bytes cut short at the end", "\xf0\x9f\x98", "\\xf0\\x9f\\x98"},
        {"a lead byte before a lead byte", "\xc3\xc3\xa9", "\\xc3\xc3\xa9"},
        {"F5 to FF", "\xf5\xf8\xfe\xff", "\\xf5\\xf8\\xfe\\xff"},
        // Valid UTF-8 stays as it is, from the smallest to the largest of each length.
        {"two bytes", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"the smallest of three bytes", "\xe0\xa0\x80", "\xe0\xa0\x80"},
        {"three bytes", "5 \xe2\x82\xac", "5 \xe2\x82\xac"},
        {"just below the surrogates", "\xed\x9f\xbf", "\xed\x9f\xbf"},
        {"just above the surrogates", "\xee\x80\x80", "\xee\x80\x80"},
        {"the smallest of four bytes", "\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
        {"four bytes", "\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qv_visible(c.typed), c.shown) << c.what;
        EXPECT_EQ(qv_visible(c.typed).find('\n'), std::string::npos) << c.what;
    }
    // A line feed and a typed backslash followed by n are two texts, shown as two; so are a text
    // and the same text between typed quotes.
    EXPECT_NE(qv_visible("not a\nb"), qv_visible("not a\\nb"));
    EXPECT_NE(qv_visible(""), qv_visible("''"));
    EXPECT_NE(qv_visible(" x"), qv_visible("' x'"));
    // A C1 control and its bytes typed as an escape read differently.
    EXPECT_NE(qv_visible("\xc2\x9b"), qv_visible("\\u009b"));
    EXPECT_EQ(qv_escaped(""), "");
    EXPECT_EQ(qv_quoted("a\\b\xc2\x9b"), "'a\\\\b\\u009b'");
}

// A value of more than 80 bytes shows its first 80, its escapes kept whole, fewer only by the
// bytes of one whole character that the cut would split, and ends in "...".
TEST(Options, LongValuesAreCut) {
    const std::string a77(77, 'a'), a78(78, 'a'), a79(79, 'a'), a80(80, 'a');
    struct Case {
        const char* what;
        std::string typed, shown;
    } cases[] = {
        {"80 characters", a80, a80},
        {"81 characters", a80 + "b", a80 + "..."},
        {"100,000 digits", std::string(100000, '7'), std::string(80, '7') + "..."},
        {"a line feed as the 80th", a79 + "\nxyz", a79 + "\\n..."},
        {"a line feed as the 81st", a80 + "\n", a80 + "..."},
        {"a backslash as the 80th", a79 + "\\n", a79 + "\\\\..."},
        {"control characters", std::string(90, '\x01'),
         [] {
             std::string s;
             for (int i = 0; i < 80; i++) s += "\\x01";
             return s + "...";
         }()},
        // A byte that is no character is never split, so nothing before it is left out.
        {"a continuation byte after 80 ASCII bytes", a80 + "\x80", a80 + "..."},
        {"a continuation byte and more after 80 ASCII bytes", a80 + "\xbf\xbf" + "tail", a80 + "..."},
        {"FF after 80 ASCII bytes", a80 + "\xff", a80 + "..."},
        {"a sequence cut short across the cut", a79 + "\xe2\x82" + "z", a79 + "\\xe2..."},
        {"a lone lead byte as the 80th", a79 + "\xc3" + "z", a79 + "\\xc3..."},
        {"stray continuation bytes across the cut", a77 + "\x80\x80\x80\x80", a77 + "\\x80\\x80\\x80..."},
        {"a surrogate across the cut", a79 + "\xed\xa0\x80", a79 + "\\xed..."},
        // A character straddling the cut is left out whole; one that ends at the cut is kept.
        {"a two-byte character across the cut", a79 + "\xc3\xa9" + "z", a79 + "..."},
        {"a two-byte character before the cut", a78 + "\xc3\xa9" + "z", a78 + "\xc3\xa9..."},
        {"a three-byte character across the cut", a78 + "\xe2\x82\xac" + "z", a78 + "..."},
        {"a three-byte character ending at the cut", a77 + "\xe2\x82\xac" + "z", a77 + "\xe2\x82\xac..."},
        {"a four-byte character across the cut", a78 + "\xf0\x9f\x98\x80" + "z", a78 + "..."},
        {"a C1 control across the cut", a79 + "\xc2\x9b" + "z", a79 + "..."},
        {"a C1 control before the cut", a78 + "\xc2\x9b" + "z", a78 + "\\u009b..."},
        // A blank at either end would vanish between the message's words.
        {"a leading blank", " 5", "' 5'"},
        {"a trailing blank", "a.ppm ", "'a.ppm '"},
        {"a blank inside", "my set.zip", "my set.zip"},
        {"a leading blank on a long value", " " + a80, "' " + a79 + "...'"},
    };
    for (const Case& c : cases) EXPECT_EQ(qv_visible(c.typed), c.shown) << c.what;
    // A message quoting such a value stays short: the unknown option of 100,000 characters.
    Args longer{("-" + std::string(100000, 'v')).c_str()};
    EXPECT_EQ(joined(read(longer).warnings), "unknown option -" + std::string(79, 'v') + "...; ignored");
}

// Each option given in a mode that does not use it is named once, and the mode the Part chooses
// still runs.
TEST(Options, WhatAModeDoesNotUseIsNamed) {
    struct Case {
        Args args;
        const char* warnings; // joined with "|"
    } cases[] = {
        // A tool mode ends the program before the run it replaces.
        {{"--bezel-preview", "b.bmp", "--headless", "10", "p.ppm"},
         "--headless 10 p.ppm: not run; --bezel-preview ends the program first"},
        {{"--list-renderers", "--headless", "10", "p.ppm", "2"},
         "--headless 10 p.ppm 2: not run; --list-renderers ends the program first"},
        {{"--headless", "1", "out.ppm", "--list-renderers", "--bezel-preview", "x.bmp", "--with-menu"},
         "--headless 1 out.ppm: not run; --list-renderers ends the program first|"
         "--bezel-preview x.bmp: not run; --list-renderers ends the program first|"
         "--with-menu: not used; --list-renderers ends the program first"},
        {{"set.zip", "--bezel-preview", "b.bmp", "--with-menu", "--interpreter", "--wav", "a.wav"},
         "set.zip: not loaded; --bezel-preview ends the program first|"
         "--interpreter: not used; --bezel-preview ends the program first|"
         "--wav a.wav: not used; --bezel-preview ends the program first"},
        {{"--list-renderers", "--handheld", "--handheld"},
         "--handheld: not used; --list-renderers ends the program first"},
        // A windowed run writes no file of a headless run.
        {{"set.zip", "--wav", "a.wav", "--press", "5:1-2", "--press", "bad", "--native-report",
          "--native-profile-out", "p.tsv"},
         "--wav is for a headless run; ignored|--press is for a headless run; ignored|"
         "--native-report is for a headless run; ignored|--native-profile-out is for a headless run; "
         "ignored"},
        {{"--wav", "one.wav", "--wav", "two.wav"}, "--wav is for a headless run; ignored"},
        {{"--with-menu"}, "--with-menu is for --bezel-preview; ignored"},
        {{"--headless", "1", "o.ppm", "--with-menu"}, "--with-menu is for --bezel-preview; ignored"},
        // A headless run opens no window.
        {{"--headless", "1", "o.ppm", "--handheld", "--renderer", "a", "--renderer", "b"},
         "--handheld is for a windowed run; ignored|--renderer is for a windowed run; ignored"},
        {{"--handheld", "--renderer", "software"}, ""},
        // The native set-up uses what its mode reads: none of the lists and profile options
        // with the interpreter, no profile in verify mode, the force switch with the built-in
        // profile only.
        {{"--native-only", "464", "--native-skip", "464", "--native-force", "--native-profile", "p.txt",
          "--interpreter"},
         "--native-only is not used with --interpreter; ignored|--native-skip is not used with "
         "--interpreter; "
         "ignored|--native-force is not used with --interpreter; ignored|"
         "--native-profile is not used with --interpreter; ignored"},
        {{"--interpreter", "--native-only", "464", "--native"}, ""},
        {{"--native-verify", "--native-profile", "p.txt", "--native-force", "--native-only", "464"},
         "--native-profile is not used in verify mode; ignored|--native-force is not used in verify mode; "
         "ignored"},
        {{"--native-profile", "p.txt", "--native-force"},
         "--native-force is for the built-in profile, not a --native-profile file; ignored"},
        {{"--native-force"}, ""},
        // A profile is written by a verify run alone: in any other run no routine is verified, and
        // the file would hold none. The report is printed in every headless run.
        {{"--interpreter", "--headless", "1", "o.ppm", "--native-report", "--native-profile-out", "p.tsv"},
         "--native-profile-out is for a --native-verify run; ignored"},
        {{"--headless", "1", "o.ppm", "--native-profile-out", "a.tsv", "--native-profile-out", "b.tsv"},
         "--native-profile-out is for a --native-verify run; ignored"},
        {{"--native-verify", "--interpreter", "--headless", "1", "o.ppm", "--native-profile-out", "p.tsv"},
         "--native-profile-out is for a --native-verify run; ignored"},
        {{"--native-verify", "--native", "--headless", "1", "o.ppm", "--native-profile-out", "p.tsv"}, ""},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        EXPECT_EQ(joined(cl.warnings), c.warnings) << c.args.str();
    }
}

// A word that names a file, or a name of a ".zip" in another case, is a ROM set the user meant:
// the line says what a ROM set's name needs.
TEST(Options, WordsMeantAsTheRomSet) {
    char tmpl[] = "/tmp/qv_words_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::ofstream("brokenset") << "x";
    const std::string hint = "; a ROM set's name must contain \".zip\"; ignored";
    struct Case {
        Args args;
        std::string warnings;
    } cases[] = {
        {{"brokenset"}, "brokenset: not an option or a ROM set" + hint},
        {{"brokenset", "--headless", "1", "o.ppm"}, "brokenset: not an option or a ROM set" + hint},
        {{"otherset"}, "otherset: not an option or a ROM set; ignored"},
        {{(dir / "brokenset").c_str()}, (dir / "brokenset").string() + ": not an option or a ROM set" + hint},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        EXPECT_FALSE(cl.has_rom) << c.args.str();
        EXPECT_EQ(joined(cl.warnings), c.warnings) << c.args.str();
    }
    fs::current_path(old);
    fs::remove_all(dir);
}

// Two words that only show alike (long ones, cut to one text) are two words: each is named, while
// the same word given twice is named once.
TEST(Options, WordsThatOnlyShowAlikeAreEachNamed) {
    const std::string a(90, 'a'), shown(80, 'a');
    const std::string stray = shown + "...: not an option or a ROM set; ignored";
    const std::string hold = "--press " + shown + "... is not a hold K:FIRST-LAST; ignored";
    const std::string option = "unknown option --" + shown.substr(0, 78) + "...; ignored";
    const std::string set = shown + "...: only the first ROM set, a.zip, is loaded; ignored";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    } cases[] = {
        {{a + "b", a + "c", a + "b"}, {stray, stray}},
        {{"--headless", "1", "o.ppm", "--press", a + "b", "--press", a + "c,x," + a + "b"},
         {hold, hold, "--press x is not a hold K:FIRST-LAST; ignored"}},
        {{"--" + a + "b", "--" + a + "c"}, {option, option}},
        {{"a.zip", a + "1.zip", a + "2.zip", a + "1.zip"}, {set, set}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"quillorvane"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const CommandLine cl = qv_read_command_line(int(words.size()), argv.data());
        EXPECT_EQ(cl.warnings, c.warnings) << c.args[0];
    }
}
