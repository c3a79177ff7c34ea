// The one reading of the command line: tool modes, ROM path, native options, headless run, holds,
// lists, and the command lines it refuses.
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

CommandLine read(Args& a) {
    return qv_read_command_line(a.argc(), a.argv());
}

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
    EXPECT_EQ(qv_find_rom(none, ""), "");
    EXPECT_EQ(qv_find_rom(none, "set.zip"), "set.zip"); // used without a test
    EXPECT_EQ(qv_find_rom(given, "set.zip"), "missing.zip");
    fs::create_directory("roms");
    std::ofstream("roms/vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, ""), "roms/vindaroq.zip");
    std::ofstream("vindaroq.zip") << "x";
    EXPECT_EQ(qv_find_rom(none, ""), "vindaroq.zip");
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
        {{"--native-only", "12zz,zz,0x,fffffffff"},
         true,
         false,
         false,
         false,
         nullptr,
         nullptr,
         "12,ffffffff,",
         ""},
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
        {{"--headless", " +7x", "o.ppm"}, true, 7, "o.ppm", 1, 0, nullptr},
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
        {{"--headless", "-3", "o.ppm"}, ""},
        {{"--fast"}, "unknown option --fast; ignored"},
        {{"-x", "--renderer", "-y"}, "unknown option -x; ignored"}, // "-y" is the renderer list
        {{"stray", "words"}, ""},
        {{"--press", "5-60", "--press", "1:2-3"}, "--press 5-60 is not a hold K:FIRST-LAST; ignored"},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        ASSERT_EQ(cl.error, "") << c.args.str();
        std::string joined;
        for (const std::string& w : cl.warnings) joined += (joined.empty() ? "" : "|") + w;
        EXPECT_EQ(joined, c.warnings) << c.args.str();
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
        // A file the run writes is never the ROM set: it would be overwritten.
        {{"--headless", "600", "vindaroq.zip"},
         "--headless needs a file name after the frame count, not the ROM set vindaroq.zip"},
        {{"--headless", "1", "o.ppm", "--wav", "set.zip"},
         "--wav needs a file name, not the ROM set set.zip"},
        {{"--native-profile-out", "set.zip"},
         "--native-profile-out needs a file name, not the ROM set set.zip"},
        {{"--bezel-preview", "set.zip"}, "--bezel-preview needs a file name, not the ROM set set.zip"},
        // A refusal anywhere wins over the tool modes, which would write or start something.
        {{"--list-renderers", "--wav"}, "--wav needs a file name"},
    };
    for (auto& c : cases) {
        CommandLine cl = read(c.args);
        EXPECT_EQ(cl.error, c.error) << c.args.str();
    }
}
