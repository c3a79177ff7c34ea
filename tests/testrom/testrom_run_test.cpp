// The program end to end on the open test ROM set: the headless run's picture (probe pixels of
// every layer and the frame counter the main program prints), its sound (level and pitch of the
// dry voice, the effect voice and its echo on top), a joystick hold that moves the player's sprite,
// coin and start holds that the program counts as credits and starts, and a windowed start and
// shut-down under a virtual X server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct RunResult {
    int status = -1;
    std::string err;
};

RunResult run(const fs::path& dir, const std::string& prefix, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && " + prefix + " '" QV_PROGRAM "' " + args +
                      " '" QV_TESTROM_ZIP "' >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = slurp(dir / "err.txt");
    return r;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct Picture {
    int w = 0, h = 0;
    std::string px;
    Rgb at(int x, int y) const {
        size_t i = 3 * (size_t(y) * size_t(w) + size_t(x));
        return {uint8_t(px[i]), uint8_t(px[i + 1]), uint8_t(px[i + 2])};
    }
    // The box of the pixels of one colour: x0, y0, x1, y1 (all -1 when there is none).
    std::vector<int> box(const Rgb& c) const {
        std::vector<int> b = {-1, -1, -1, -1};
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (!(at(x, y) == c)) continue;
                if (b[0] < 0 || x < b[0]) b[0] = x;
                if (b[1] < 0) b[1] = y;
                if (x > b[2]) b[2] = x;
                b[3] = y;
            }
        return b;
    }
};

Picture read_ppm(const fs::path& p) {
    std::string s = slurp(p);
    Picture pic;
    const std::string head = "P6\n320 224\n255\n";
    if (s.compare(0, head.size(), head) != 0) return pic;
    pic.w = 320;
    pic.h = 224;
    pic.px = s.substr(head.size());
    if (pic.px.size() != 320u * 224 * 3) pic.w = pic.h = 0;
    return pic;
}

std::vector<int16_t> read_wav_samples(const fs::path& p, uint32_t* data_bytes) {
    std::string s = slurp(p);
    std::vector<int16_t> out;
    *data_bytes = 0;
    if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(36, 4, "data") != 0) return out;
    for (int k = 0; k < 4; k++) *data_bytes |= uint32_t(uint8_t(s[40 + k])) << (8 * k);
    for (size_t i = 44; i + 1 < s.size(); i += 2)
        out.push_back(int16_t(uint16_t(uint8_t(s[i]) | uint8_t(s[i + 1]) << 8)));
    return out;
}

// Level and pitch of one channel (0 left, 1 right) from second a to second b.
struct Tone {
    double rms = 0, hz = 0;
};
Tone measure(const std::vector<int16_t>& st, int ch, double a, double b) {
    size_t i0 = size_t(a * 48000), i1 = size_t(b * 48000);
    double sum = 0;
    int rises = 0;
    int prev = st[2 * i0 + size_t(ch)];
    for (size_t i = i0; i < i1; i++) {
        int v = st[2 * i + size_t(ch)];
        sum += double(v) * v;
        if (prev < 0 && v >= 0) rises++;
        prev = v;
    }
    return {std::sqrt(sum / double(i1 - i0)), rises / (b - a)};
}

// The 5 x 7 digit glyphs of the set's character cells (one column of blank on the left).
const char* const DIGITS[10] = {
    "01110100011001110101110011000101110", "00100011000010000100001000010001110",
    "01110100010000100010001000100011111", "11111000100010000010000011000101110",
    "00010001100101010010111110001000010", "11111100001111000001000011000101110",
    "00110010001000011110100011000101110", "11111000010001000100010000100001000",
    "01110100011000101110100011000101110", "01110100011000101111000010001001100",
};

// The decimal number the main program prints at text row 2 in `count` cells from column `col`;
// -1 when a cell holds no digit.
int printed_number(const Picture& p, int col, int count) {
    const Rgb white{255, 255, 255};
    int value = 0;
    for (int k = 0; k < count; k++) {
        int found = -1;
        for (int d = 0; d < 10 && found < 0; d++) {
            bool same = true;
            for (int y = 0; y < 7 && same; y++)
                for (int x = 0; x < 5 && same; x++)
                    same = (p.at(8 * (col + k) + 1 + x, 16 + y) == white) == (DIGITS[d][5 * y + x] == '1');
            if (same) found = d;
        }
        if (found < 0) return -1;
        value = 10 * value + found;
    }
    return value;
}

// The frame counter at columns 4 to 8, the credits at 11 and 12, the starts at 15 and 16.
int frame_counter(const Picture& p) {
    return printed_number(p, 4, 5);
}
int credits(const Picture& p) {
    return printed_number(p, 11, 2);
}
int starts(const Picture& p) {
    return printed_number(p, 15, 2);
}

class TestRomRun : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_testrom_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }
};

const Rgb CHECKER_DARK{0, 0, 96}, CHECKER_LIGHT{64, 64, 200}, JOY_GREEN{0, 255, 0}, PIVOT_CYAN{0, 255, 255},
    WINDOW_MAGENTA{255, 0, 255};

TEST_F(TestRomRun, HeadlessPictureAndSound) {
    RunResult r = run(dir, "", "--headless 600 out.ppm --wav out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p = read_ppm(dir / "out.ppm");
    ASSERT_EQ(p.w, 320) << "not a 320 x 224 PPM";

    // Back playfield: the checkerboard of 8-pixel squares from the origin.
    EXPECT_EQ(p.at(2, 190), CHECKER_DARK);
    EXPECT_EQ(p.at(10, 190), CHECKER_LIGHT);
    EXPECT_EQ(p.at(10, 198), CHECKER_DARK);
    // The scrolled gradient band: shades of yellow over tile rows 8 to 10.
    for (int x : {3, 40, 77, 311}) {
        Rgb c = p.at(x, 150);
        EXPECT_TRUE(c.r == c.g && c.b == 0 && c.r >= 17) << "gradient at x " << x << ": " << c;
    }
    // The blended window: its frame neither keeps its own colour nor lets the checker through.
    Rgb w = p.at(128, 32);
    EXPECT_FALSE(w == WINDOW_MAGENTA) << w;
    EXPECT_FALSE(w == CHECKER_LIGHT || w == CHECKER_DARK) << w;
    EXPECT_EQ(w.r, 255) << w;
    EXPECT_GT(w.b, 96) << w;
    EXPECT_LT(w.b, 255) << w;
    // The pivot layer's diamond from line 200 on.
    EXPECT_EQ(p.box(PIVOT_CYAN), (std::vector<int>{241, 201, 271, 215}));
    // The joystick sprite where the program starts it, and the movers somewhere.
    EXPECT_EQ(p.box(JOY_GREEN), (std::vector<int>{114, 109, 129, 124}));
    EXPECT_GE(p.box(Rgb{255, 0, 0})[0], 0) << "no mover sprite";
    // The counter of frame interrupts: one a frame once the program has booted.
    int frames = frame_counter(p);
    EXPECT_GE(frames, 590) << "frame counter not read (-1) or too low";
    EXPECT_LE(frames, 600);

    uint32_t bytes = 0;
    std::vector<int16_t> st = read_wav_samples(dir / "out.wav", &bytes);
    // 600 frames of 814.3875 stereo frames, the fraction carried.
    EXPECT_EQ(bytes, 488632u * 4);
    ASSERT_EQ(st.size(), 488632u * 2);
    // First command: the sine alone on the dry pair, 256 words at eight words a sample of the
    // 32-voice rate (15,238,090 / 512 Hz): 930 Hz.
    const double sine_hz = 15238090.0 / 512 * 8 / 256;
    for (int ch = 0; ch < 2; ch++) {
        Tone t = measure(st, ch, 0.2, 1.9);
        EXPECT_GT(t.rms, 1500) << "channel " << ch << " is (nearly) silent";
        EXPECT_LT(t.rms, 16000) << "channel " << ch;
        EXPECT_NEAR(t.hz, sine_hz, 5) << "channel " << ch;
    }
    // Second command (frame 120, 2.04 s): a triangle through the ES5510 joins the dry sine, and
    // its echo follows 8192 DSP samples (0.275 s) later on the left, 12288 (0.41 s) on the right.
    const double dry = measure(st, 0, 0.2, 1.9).rms;
    EXPECT_GT(measure(st, 0, 2.6, 3.9).rms, dry * 1.2) << "the effect path adds nothing";
    EXPECT_GT(measure(st, 0, 2.36, 2.44).rms, measure(st, 1, 2.36, 2.44).rms * 1.1)
        << "the left echo has not come in before the right one";
    // Third command (frame 240, 4.07 s) stops the effect voice; the echoes ring on after it.
    EXPECT_GT(measure(st, 0, 4.14, 4.3).rms, dry * 1.05) << "no left echo tail";
    EXPECT_NEAR(measure(st, 0, 4.38, 4.46).rms, dry, dry * 0.02) << "the left tail ends";
    EXPECT_GT(measure(st, 1, 4.38, 4.46).rms, dry * 1.04) << "no right echo tail";
    EXPECT_NEAR(measure(st, 1, 4.6, 5.9).rms, dry, dry * 0.02) << "the sine alone again";
}

TEST_F(TestRomRun, JoystickHoldMovesTheSprite) {
    // Two pixels a frame: right for frames 20 to 49, down for 30 to 39, left for 45 to 49.
    RunResult r = run(dir, "", "--headless 60 out.ppm --press r:20-49 --press d:30-39 --press l:45-49");
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p = read_ppm(dir / "out.ppm");
    ASSERT_EQ(p.w, 320);
    EXPECT_EQ(p.box(JOY_GREEN), (std::vector<int>{114 + 50, 109 + 20, 129 + 50, 124 + 20}));

    // Held past the edge, the sprite stops at the right border of its range.
    RunResult e = run(dir, "", "--headless 160 edge.ppm --press r:0-159");
    ASSERT_EQ(e.status, 0) << e.err;
    Picture q = read_ppm(dir / "edge.ppm");
    ASSERT_EQ(q.w, 320);
    EXPECT_EQ(q.box(JOY_GREEN), (std::vector<int>{304, 109, 319, 124}));
}

TEST_F(TestRomRun, CoinAndStartHoldsCountAsCreditsAndStarts) {
    // A coin adds a credit on the frame its input is first held; a start held with a credit uses
    // it. The program looks at its inputs once a frame, from its first frame interrupt on.
    std::string hundred_coins;
    for (int k = 0; k < 110; k++)
        hundred_coins += " --press 5:" + std::to_string(10 + 2 * k) + "-" + std::to_string(10 + 2 * k);
    const struct {
        const char* what;
        int frames;
        std::string holds;
        int credits, starts;
    } cases[] = {
        {"no holds", 600, "", 0, 0},
        {"the guide's holds, before the start", 100, "--press 5:60-65 --press 1:120-125", 1, 0},
        {"the guide's holds", 600, "--press 5:60-65 --press 1:120-125", 0, 1},
        {"a start without a credit", 200, "--press 1:20-25", 0, 0},
        {"a coin held for 141 frames", 200, "--press 5:10-150", 1, 0},
        {"a coin held from frame 0", 60, "--press 5:0-30", 1, 0},
        {"three coins, then one start", 200,
         "--press 5:10-11 --press 5:20-21 --press 5:30-31 --press 1:40-41", 2, 1},
        {"a coin and a start on the same frame", 100, "--press 5:50-50 --press 1:50-50", 0, 1},
        {"two starts, one credit", 200, "--press 5:10-12 --press 1:20-22 --press 1:30-32", 0, 1},
        {"a hundred and ten coins", 300, hundred_coins, 99, 0},
    };
    for (const auto& c : cases) {
        RunResult r = run(dir, "", "--headless " + std::to_string(c.frames) + " out.ppm " + c.holds);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        Picture p = read_ppm(dir / "out.ppm");
        ASSERT_EQ(p.w, 320) << c.what;
        EXPECT_EQ(credits(p), c.credits) << c.what;
        EXPECT_EQ(starts(p), c.starts) << c.what;
        EXPECT_GE(frame_counter(p), c.frames - 10) << c.what;
    }
}

TEST_F(TestRomRun, WindowedRunUnderVirtualX) {
    // Under a virtual X server when there is one, else SDL's dummy video driver. The X11 path
    // goes through D-Bus and the GL driver, whose few start-up allocations stay until exit; leak
    // checking is left to the other runs, which reach all of the program's own memory.
    std::string prefix = "SDL_AUDIODRIVER=dummy KZ_MENU_SHOT=shot.bmp";
    const std::string xvfb = QV_XVFB_RUN;
    if (!xvfb.empty() && xvfb.find("NOTFOUND") == std::string::npos)
        prefix = "'" + xvfb + "' -a env SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0 " + prefix;
    else
        prefix = "SDL_VIDEODRIVER=dummy " + prefix;
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    RunResult r = run(dir, prefix, "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("missing ROM"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("ROM not found"), std::string::npos) << r.err;
    std::string shot = slurp(dir / "shot.bmp");
    ASSERT_GT(shot.size(), 54u) << r.err;
    EXPECT_EQ(shot.substr(0, 2), "BM");
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u) << "shut-down saves the EEPROM";
}

} // namespace
