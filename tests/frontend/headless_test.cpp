// The program end to end on a small ROM set built here: the headless run's files and statuses,
// the start-up failures, and the tool modes under SDL's dummy video driver.
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

#include <set>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

// A ROM set whose program idles in a loop with interrupts masked.
const std::string& idle_set() {
    static std::string path = [] {
        std::vector<uint8_t> program(0x1000, 0);
        const uint32_t stack = 0x420000, start = 0x400;
        for (int i = 0; i < 4; i++) {
            program[size_t(i)] = uint8_t(stack >> (24 - 8 * i));
            program[size_t(4 + i)] = uint8_t(start >> (24 - 8 * i));
        }
        program[start] = 0x60; // bra.s to itself
        program[start + 1] = 0xFE;
        return romset_fixture::write_program_set(program, "idle.zip");
    }();
    return path;
}

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs the program in `dir` with the environment prefix and the arguments (shell words).
RunResult run(const fs::path& dir, const std::string& env, const std::string& args) {
    std::string cmd =
        "cd '" + dir.string() + "' && " + env + " '" QV_PROGRAM "' " + args + " >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(dir / "out.txt");
    r.err = slurp(dir / "err.txt");
    return r;
}

class Program : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_program_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
};

const std::string NOTICE_START = "Quillorvane recompiles the game code of Frondelwick.";

} // namespace

TEST_F(Program, HeadlessPictureSizes) {
    struct Case {
        const char* args; // after the ROM path
        int w, h;
    } cases[] = {
        {"--headless 0 out.ppm", 320, 224},    {"--headless 2 out.ppm 2", 640, 448},
        {"--headless 1 out.ppm 4", 1280, 896}, {"--headless 1 out.ppm 5", 320, 224},
        {"--headless 1 out.ppm 0", 320, 224},  {"--headless 1 out.ppm --interpreter", 320, 224},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "", "'" + idle_set() + "' " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        std::string ppm = slurp(dir / "out.ppm");
        std::string header = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
        EXPECT_EQ(ppm.substr(0, header.size()), header) << c.args;
        EXPECT_EQ(ppm.size(), header.size() + size_t(c.w) * size_t(c.h) * 3) << c.args;
        EXPECT_EQ(r.err.find(NOTICE_START), 0u) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "eeprom.nv")) << "the headless run never saves the EEPROM";
        EXPECT_FALSE(fs::exists(dir / "settings.ini")) << "the headless run never writes the settings";
    }
}

TEST_F(Program, HeadlessWavSizes) {
    struct Case {
        int frames;
        uint32_t stereo_frames; // 814.3875 per frame, fractions carried
    } cases[] = {{0, 0}, {1, 814}, {2, 1628}, {3, 2443}, {10, 8143}};
    for (const Case& c : cases) {
        RunResult r = run(
            dir, "", "'" + idle_set() + "' --headless " + std::to_string(c.frames) + " out.ppm --wav a.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        std::string wav = slurp(dir / "a.wav");
        ASSERT_EQ(wav.size(), 44u + c.stereo_frames * 4) << c.frames << " frames";
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(wav, 4), c.stereo_frames * 4 + 36);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le32(wav, 24), 48000u);
        EXPECT_EQ(le32(wav, 28), 192000u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), c.stereo_frames * 4);
    }
}

TEST_F(Program, HeadlessWriteFailures) {
    struct Case {
        const char* args;
        int status;
        const char* message; // expected in standard error, "" for none
    } cases[] = {
        {"--headless 1 /dev/full", 1, "write output /dev/full: No space left on device"},
        {"--headless 1 nodir/out.ppm", 1, "open output: No such file or directory"},
        {"--headless 1 out.ppm --wav /dev/full", 1, "write wav /dev/full: No space left on device"},
        {"--headless 1 out.ppm --wav nodir/a.wav", 0, ""},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (*c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        }
    }
}

TEST_F(Program, HeadlessFigures) {
    RunResult r = run(dir, "KZ_PROF=1 KZ_BENCH=1", "'" + idle_set() + "' --headless 3 out.ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("prof per frame (ms): main CPU "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("render x"), std::string::npos) << "fewer than 301 frames time nothing\n" << r.err;
    RunResult report =
        run(dir, "", "'" + idle_set() + "' --interpreter --native-report --headless 1 out.ppm");
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.err.find("interpreter mode (reference)\n"), std::string::npos) << report.err;
    EXPECT_NE(report.out.find("native: "), std::string::npos) << report.out;
    RunResult native = run(dir, "", "'" + idle_set() + "' --native-profile missing.txt --headless 1 out.ppm");
    EXPECT_NE(native.err.find("cannot read profile missing.txt\nrecompiled game code enabled\n"),
              std::string::npos)
        << native.err;
    RunResult verify =
        run(dir, "", "'" + idle_set() + "' --native-profile missing.txt --native-verify --headless 1 o.ppm");
    EXPECT_EQ(verify.err.find("cannot read profile"), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("recompiled game code enabled (verify)\n"), std::string::npos) << verify.err;
}

TEST_F(Program, RomSetFailures) {
    RunResult none = run(dir, "", "--headless 1 out.ppm");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Quillorvane: ROM not found. Put your vindaroq.zip next to the executable"),
              std::string::npos)
        << none.err;
    RunResult missing = run(dir, "", "missing.zip --headless 1 out.ppm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Quillorvane: "), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("ROM not found"), std::string::npos) << "a given path is not searched further";
    std::ofstream(dir / "junk.zip") << "not a zip at all";
    RunResult junk = run(dir, "", "junk.zip --headless 1 out.ppm");
    EXPECT_EQ(junk.status, 1) << junk.err;
    EXPECT_FALSE(fs::exists(dir / "out.ppm"));
    // The setting names the set when the command line does not; a malformed file around it is fine.
    std::ofstream(dir / "settings.ini")
        << "garbage\nvolume=99999999999999999999\nrom=" << idle_set() << "\r\n"
        << std::string(5000, 'x') << "\n";
    RunResult from_settings = run(dir, "", "--headless 0 out.ppm");
    EXPECT_EQ(from_settings.status, 0) << from_settings.err;
    EXPECT_TRUE(fs::exists(dir / "out.ppm"));
}

TEST_F(Program, RendererList) {
    RunResult r =
        run(dir, "SDL_VIDEODRIVER=dummy", "--headless 1 out.ppm --list-renderers --bezel-preview x.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("video driver: dummy\nrender drivers:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" software"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(NOTICE_START), std::string::npos) << "tool modes print no notice";
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
}

// The pixels of a bottom-up 24- or 32-bit BMP, top row first, as 0xRRGGBB; empty when the file is
// no such picture.
std::vector<uint32_t> bmp_pixels(const std::string& bmp) {
    if (bmp.size() < 54 || bmp.substr(0, 2) != "BM") return {};
    const uint32_t at = le32(bmp, 10), w = le32(bmp, 18), h = le32(bmp, 22);
    const uint32_t bpp = uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8;
    if ((bpp != 24 && bpp != 32) || w > 8192 || h > 8192) return {};
    const size_t row = (size_t(w) * bpp / 8 + 3) / 4 * 4;
    if (bmp.size() < at + row * h) return {};
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < h; y++) {
        const size_t line = at + row * (h - 1 - y);
        for (uint32_t x = 0; x < w; x++) {
            const size_t p = line + size_t(x) * bpp / 8;
            px.push_back(uint32_t(uint8_t(bmp[p + 2])) << 16 | uint32_t(uint8_t(bmp[p + 1])) << 8 |
                         uint8_t(bmp[p]));
        }
    }
    return px;
}

TEST_F(Program, BezelPreview) {
    RunResult a = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview a.bmp");
    ASSERT_EQ(a.status, 0) << a.err;
    RunResult b = run(dir, "SDL_VIDEODRIVER=dummy", "--with-menu --bezel-preview b.bmp");
    ASSERT_EQ(b.status, 0) << b.err;
    std::string bmp = slurp(dir / "a.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 18), 1280u);
    EXPECT_EQ(le32(bmp, 22), 720u);
    RunResult again = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview c.bmp");
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(slurp(dir / "c.bmp"), bmp) << "two previews with the same arguments are identical";
    // The picture is not blank: panel art, trim and status strip give it many colours.
    const std::vector<uint32_t> plain = bmp_pixels(bmp);
    ASSERT_EQ(plain.size(), 1280u * 720u);
    EXPECT_GT(std::set<uint32_t>(plain.begin(), plain.end()).size(), 100u);
    // The menu is drawn over the middle of the same picture.
    const std::string menu_bmp = slurp(dir / "b.bmp");
    const std::vector<uint32_t> menu = bmp_pixels(menu_bmp);
    ASSERT_EQ(menu.size(), plain.size());
    size_t middle_changed = 0;
    for (size_t y = 0; y < 720; y++)
        for (size_t x = 400; x < 880; x++) middle_changed += menu[y * 1280 + x] != plain[y * 1280 + x];
    EXPECT_GT(middle_changed, 20000u) << "the menu shows in the --with-menu picture";
    EXPECT_FALSE(fs::exists(dir / "settings.ini"));
    RunResult last = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview");
    EXPECT_EQ(last.status, 1);
    EXPECT_EQ(last.err, "quillorvane: --bezel-preview needs a file name\n");
}

// A command line with a value left out is refused before anything is read, started or written:
// no file is named after the next option, and the ROM set a missing picture name left in its
// place is not overwritten.
TEST_F(Program, RefusedCommandLinesWriteNothing) {
    const std::string set = idle_set();
    fs::copy_file(set, dir / "vindaroq.zip");
    const std::string zip = slurp(dir / "vindaroq.zip");
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"--headless 6 pic.ppm --wav --press 5:1-2 '" + set + "'",
         "--wav needs a file name, not the option --press"},
        {"--native-profile --handheld '" + set + "'",
         "--native-profile needs a file name, not the option --handheld"},
        {"--bezel-preview --with-menu", "--bezel-preview needs a file name, not the option --with-menu"},
        {"--wav --headless 6 pic.ppm '" + set + "'", "--wav needs a file name, not the option --headless"},
        {"--native-profile --list-renderers",
         "--native-profile needs a file name, not the option --list-renderers"},
        {"--headless 6 vindaroq.zip",
         "--headless needs a file name after the frame count, not the ROM set vindaroq.zip"},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "SDL_VIDEODRIVER=dummy", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, std::string("quillorvane: ") + c.message + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) files.insert(e.path().filename().string());
        EXPECT_EQ(files, (std::set<std::string>{"err.txt", "out.txt", "vindaroq.zip"})) << c.args;
        EXPECT_EQ(slurp(dir / "vindaroq.zip"), zip) << c.args;
    }
}

TEST_F(Program, WindowedStartAndShutDown) {
    // A small window without the bezel, and a settings file with junk that must not survive.
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nnonsense\nvolume=-7\n";
    const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_MENU_SHOT=shot.bmp "
                            "KZ_RENDERER='nosuch,,software' KZ_AUDIO_CTRL=0 KZ_AUDIO_TARGET_MS=nan";
    RunResult r = run(dir, env, "'" + idle_set() + "' --bogus");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"quillorvane: unknown option --bogus; ignored\n", "recompiled game code enabled\n",
          "renderer 'nosuch' unavailable: Couldn't find matching render driver\n",
          "video driver dummy, renderer software, window 426x224, output 426x224\n",
          "audio: driver dummy, rate control off, target 80 ms, cap 200 ms\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
    // Shut-down wrote both files: the settings in the one format, the EEPROM as 128 bytes.
    std::string ini = slurp(dir / "settings.ini");
    EXPECT_NE(ini.find("# Quillorvane settings\nrom=\nwindow_scale=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nvolume=100\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nbezel=0\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("nonsense"), std::string::npos) << ini;
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
    EXPECT_FALSE(fs::exists(dir / "settings.ini.tmp"));
    std::string shot = slurp(dir / "shot.bmp");
    ASSERT_GT(shot.size(), 54u);
    EXPECT_EQ(le32(shot, 18), 426u);
    // The saved EEPROM comes back on the next start and is written again unchanged.
    std::string eeprom = slurp(dir / "eeprom.nv");
    RunResult again = run(dir, env, "'" + idle_set() + "'");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(dir / "eeprom.nv"), eeprom);
}
