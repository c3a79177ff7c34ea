// The windowed program under a virtual X server with SDL's disk audio driver: a KZ_PRESS hold
// reaches the board (seen in a work-RAM dump), frame captures are written, the KZ_MENU_SHOT
// picture shows the menu, and shut-down writes the settings and the EEPROM.
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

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

// A program that copies the first input port long into work RAM at 0x400100, over and over.
const std::string& input_echo_set() {
    static std::string path = [] {
        std::vector<uint8_t> program(0x1000, 0);
        const uint32_t stack = 0x420000, start = 0x400;
        for (int i = 0; i < 4; i++) {
            program[size_t(i)] = uint8_t(stack >> (24 - 8 * i));
            program[size_t(4 + i)] = uint8_t(start >> (24 - 8 * i));
        }
        const uint8_t code[] = {
            0x20, 0x39, 0x00, 0x4A, 0x00, 0x00, // move.l $4A0000,d0
            0x23, 0xC0, 0x00, 0x40, 0x01, 0x00, // move.l d0,$400100
            0x60, 0xF2,                         // bra.s start
        };
        std::copy(std::begin(code), std::end(code), program.begin() + start);
        return romset_fixture::write_program_set(program, "echo.zip");
    }();
    return path;
}

// The pixel (x, y) of a 32-bit BMP as 0xRRGGBB.
uint32_t bmp_pixel(const std::string& bmp, int x, int y) {
    const uint32_t offset = le32(bmp, 10);
    const int w = int(le32(bmp, 18));
    const int h = int(le32(bmp, 22));
    const int row = h > 0 ? h - 1 - y : y;
    return le32(bmp, offset + (size_t(row) * size_t(w) + size_t(x)) * 4) & 0xFFFFFF;
}

} // namespace

TEST(WindowedRun, UnderAVirtualXServer) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    char tmpl[] = "/tmp/qv_window_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    fs::create_directory(dir / "caps");
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    // The X11 video driver's D-Bus connection and a library it unloads keep a few allocations to
    // the end of the process; the leak check of the same program runs under the dummy driver.
    const std::string cmd = "cd '" + dir.string() +
                            "' && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 "
                            "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw "
                            "KZ_RENDERER=software KZ_MENU_SHOT=menu.bmp KZ_PRESS=1:0-100000 "
                            "KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30 KZ_CAPTURE_DIR=caps KZ_CAPTURE_SKIP=10 "
                            "KZ_CAPTURE_EVERY=20 KZ_SPRLAG=-9223372036854775808 "
                            "xvfb-run -a -s '-screen 0 800x600x24' '" QV_PROGRAM "' '" +
                            input_echo_set() + "' >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    const std::string err = slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << err;
    EXPECT_NE(err.find("video driver x11, renderer software, window 426x224"), std::string::npos) << err;
    EXPECT_NE(err.find("audio: driver disk"), std::string::npos) << err;

    // The hold of start 1 reached the board: the port's low word has bit 12 clear.
    const std::string wram = slurp(dir / "wram_30.bin");
    ASSERT_EQ(wram.size(), 0x20000u) << err;
    EXPECT_EQ(uint8_t(wram[0x102]), 0xEF);
    EXPECT_EQ(uint8_t(wram[0x103]), 0xFF);

    // Captures from drawn frame 10 every 20 frames, the size of the window.
    for (const char* name : {"f00010.bmp", "f00030.bmp", "f00050.bmp", "f00070.bmp", "f00090.bmp"}) {
        const std::string bmp = slurp(dir / "caps" / name);
        ASSERT_GT(bmp.size(), 54u) << name;
        EXPECT_EQ(le32(bmp, 18), 426u) << name;
        EXPECT_EQ(le32(bmp, 22), 224u) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "caps" / "f00011.bmp"));
    // The menu picture: the panel's top bar (cyan left half, red right half) at its top edge.
    const std::string menu = slurp(dir / "menu.bmp");
    ASSERT_GT(menu.size(), 54u);
    EXPECT_EQ(bmp_pixel(menu, 40, 18), 0x00DCFFu);
    EXPECT_EQ(bmp_pixel(menu, 300, 18), 0xFF3444u);
    // The same place without the menu is not the bar.
    EXPECT_NE(bmp_pixel(slurp(dir / "caps" / "f00050.bmp"), 40, 18), 0x00DCFFu);

    // Sound reached the audio device, and shut-down saved both files.
    EXPECT_GT(fs::file_size(dir / "audio.raw"), 0u);
    EXPECT_NE(slurp(dir / "settings.ini").find("\nbezel=0\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
    fs::remove_all(dir);
}
