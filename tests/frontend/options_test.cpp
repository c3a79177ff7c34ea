// The command-line walks: tool modes, ROM path, native options, headless run, holds, lists.
#include "frontend/options.h"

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

std::string hex(const std::vector<uint32_t>& v) {
    std::ostringstream s;
    for (uint32_t x : v) s << std::hex << x << ",";
    return s.str();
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
        {{"game.zip", "--bezel-preview"}, ToolMode::none, nullptr, false}, // last argument: ignored
        {{"--LIST-renderers"}, ToolMode::none, nullptr, false},
    };
    for (auto& c : cases) {
        ToolRequest r = qv_find_tool_mode(c.args.argc(), c.args.argv());
        EXPECT_EQ(int(r.mode), int(c.mode)) << c.args.str();
        EXPECT_EQ(r.with_menu, c.with_menu) << c.args.str();
        if (c.path) {
            EXPECT_STREQ(r.bmp_path, c.path) << c.args.str();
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
        {{"--native-profile", "prof.zip", "game.zip"}, "prof.zip"}, // an option's value counts too
        {{"game.ZIP"}, nullptr},
    };
    for (auto& c : cases) {
        const char* r = qv_rom_argument(c.args.argc(), c.args.argv());
        if (c.rom) {
            EXPECT_STREQ(r, c.rom) << c.args.str();
        } else {
            EXPECT_EQ(r, nullptr) << c.args.str();
        }
    }
}

TEST(Options, RomSearchOrder) {
    char tmpl[] = "/tmp/qv_rom_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    Args none{};
    Args given{"missing.zip"};
    EXPECT_EQ(qv_find_rom(none.argc(), none.argv(), ""), "");
    EXPECT_EQ(qv_find_rom(none.argc(), none.argv(), "set.zip"), "set.zip"); // used without a test
    EXPECT_EQ(qv_find_rom(given.argc(), given.argv(), "set.zip"), "missing.zip");
    fs::create_directory("roms");
    std::ofstream("roms/vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none.argc(), none.argv(), ""), "roms/vindaroq.zip");
    std::ofstream("vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none.argc(), none.argv(), ""), "vindaroq.zip");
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
        {{"--native-profile"}, true, false, false, false, nullptr, nullptr, "", ""}, // last: ignored
        {{"--native-profile", "--interpreter"}, true, false, false, false, "--interpreter", nullptr, "", ""},
        {{"--native-only", "464,0x17AF8,,1ba24", "--native-skip", "E824"},
         true,
         false,
         false,
         false,
         nullptr,
         nullptr,
         "464,17af8,1ba24,",
         "e824,"},
        {{"--native-only", "12zz,zz,0x,fffffffff"},
         true,
         false,
         false,
         false,
         nullptr,
         nullptr,
         "12,ffffffff,",
         ""},
        // Values of other options are skipped, so a WAV file called "--interpreter" is a file.
        {{"--wav", "--interpreter"}, true, false, false, false, nullptr, nullptr, "", ""},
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
        NativeOptions o = qv_parse_native_options(c.args.argc(), c.args.argv());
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
        {{"--headless", "10"}, false, 0, "", 1, 0, nullptr},
        {{"--headless", "10", "out.ppm"}, true, 10, "out.ppm", 1, 0, nullptr},
        {{"x.zip", "--headless", "0", "o.ppm", "3"}, true, 0, "o.ppm", 3, 0, nullptr},
        {{"--headless", "10", "o.ppm", "0"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "5"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "-4"}, true, 10, "o.ppm", 1, 0, nullptr},
        {{"--headless", "10", "o.ppm", "--wav", "a.wav"}, true, 10, "o.ppm", 1, 0, "a.wav"},
        {{"--headless", "-3", "o.ppm"}, true, -3, "o.ppm", 1, 0, nullptr},
        {{"--headless", "99999999999", "o.ppm"}, true, 2147483647, "o.ppm", 1, 0, nullptr},
        {{"--wav", "a.wav", "--wav", "b.wav", "--headless", "1", "o.ppm"}, true, 1, "o.ppm", 1, 0, "b.wav"},
        {{"--press", "5:0-10", "--press", "bad", "--press", "z:3-4", "--headless", "1", "o.ppm"},
         true,
         1,
         "o.ppm",
         1,
         2,
         nullptr},
        {{"--headless", "1", "o.ppm", "--wav"}, true, 1, "o.ppm", 1, 0, nullptr},
    };
    for (auto& c : cases) {
        HeadlessOptions h;
        bool r = qv_parse_headless(c.args.argc(), c.args.argv(), &h);
        EXPECT_EQ(r, c.requested) << c.args.str();
        if (!r) continue;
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
    auto list = qv_parse_press_list("1:100-110,,bad,5:50-60");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, '1');
    EXPECT_EQ(list[1].first, 50);
    EXPECT_TRUE(qv_parse_press_list("").empty());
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
        {"auto", nullptr, {"--renderer"}, "auto", false},
        {"auto", nullptr, {"--renderer", "--handheld"}, "--handheld", false},
    };
    for (auto& c : cases) {
        RendererChoice r = qv_renderer_choice(c.setting, c.env, c.args.argc(), c.args.argv());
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
        {{"--headless", "-3", "o.ppm"}, ""},
        {{"--fast"}, "unknown option --fast; ignored"},
        {{"--wav"}, "option --wav needs a value; ignored"},
        {{"--bezel-preview"}, "option --bezel-preview needs a value; ignored"},
        {{"--headless", "10"}, "option --headless needs a frame count and an output file; ignored"},
        {{"-x", "--renderer", "-y"}, "unknown option -x; ignored"}, // "-y" is the renderer list
        {{"--native-only"}, "option --native-only needs a value; ignored"},
    };
    for (auto& c : cases) {
        std::string joined;
        for (const std::string& w : qv_option_warnings(c.args.argc(), c.args.argv()))
            joined += (joined.empty() ? "" : "|") + w;
        EXPECT_EQ(joined, c.warnings) << c.args.str();
    }
}
