// The bezel with real SDL: the panel image search over BMP files the test writes, and whole
// bezels drawn into a software renderer.
#include "bezel/bezel.h"
#include "bezel/bezel_art.h"
#include "bezel/recording_canvas.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A 24-bit bottom-up BMP of w x h where pixel (x, y) is colour(x, y) as 0xRRGGBB.
template <class F> void write_bmp(const fs::path& p, int w, int h, F colour) {
    fs::create_directories(p.parent_path());
    int row = (w * 3 + 3) & ~3;
    uint32_t size = 54 + uint32_t(row) * uint32_t(h);
    std::vector<unsigned char> b(size, 0);
    auto le32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[size_t(at + i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    le32(2, size);
    le32(10, 54);
    le32(14, 40);
    le32(18, uint32_t(w));
    le32(22, uint32_t(h));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = colour(x, y);
            unsigned char* q = &b[54 + size_t(h - 1 - y) * size_t(row) + size_t(x) * 3];
            q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16);
        }
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void write_text(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// Runs the test body in a fresh directory tree root/a/b (the working directory), so the
// folders "../assets/" and "../../assets/" are root/a/assets and root/assets.
class BezelFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qv_bezel_XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        root = tmpl;
        work = root / "a" / "b";
        fs::create_directories(work);
        old = fs::current_path();
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(root);
    }
    fs::path root, work, old;
};

TEST_F(BezelFiles, SearchOrderSkipsWhatDoesNotLoad) {
    // Not a BMP in the working directory, an absurd header in assets/, the real one in
    // ../assets/ and a decoy further up that must not be reached.
    write_text(work / "bezel-left.bmp", "this is not a picture");
    std::string absurd(64, '\0');
    absurd[0] = 'B', absurd[1] = 'M', absurd[14] = 40;
    absurd[18] = char(0xA0), absurd[19] = char(0x86), absurd[20] = 0x01; // width 100000
    absurd[22] = 1;
    write_text(work / "assets" / "bezel-left.bmp", absurd);
    write_bmp(root / "a" / "assets" / "bezel-left.bmp", 4, 2,
              [](int x, int y) { return 0x102030u + x + 16 * y; });
    write_bmp(root / "assets" / "bezel-left.bmp", 9, 9, [](int, int) { return 0xFFFFFFu; });

    std::vector<uint32_t> px;
    int w = 0, h = 0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_panel_pixels_from("bezel-left.bmp", nullptr, px, w, h));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "bezel art: ../assets/bezel-left.bmp (4x2)\n");
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 2);
    ASSERT_EQ(px.size(), 8u);
    EXPECT_EQ(px[0], 0xFF102030u);
    EXPECT_EQ(px[1 * 4 + 3], 0xFF102030u + 3 + 16);
    FILE* absurd_file = std::fopen((work / "assets" / "bezel-left.bmp").c_str(), "rb");
    ASSERT_NE(absurd_file, nullptr);
    EXPECT_FALSE(bezel_bmp_size_ok(absurd_file));
    std::fclose(absurd_file);
}

// A name of the search that is no regular file is said with what it is and passed over without
// being opened: a FIFO (in ../assets/, which may be in a folder any user can make) would keep the
// window from ever showing. The next folder's image is used.
TEST_F(BezelFiles, ANameThatIsNoFileIsSaidAndPassedOver) {
    const qv_special_files::WaitGuard guard(30); // an open that waits on the FIFO ends the test
    ASSERT_EQ(mkfifo((work / "bezel-left.bmp").c_str(), 0644), 0) << std::strerror(errno);
    fs::create_directories(work / "assets" / "bezel-left.bmp");
    fs::create_directories(root / "a" / "assets");
    ASSERT_TRUE(qv_special_files::make_socket(root / "a" / "assets" / "bezel-left.bmp"));
    write_bmp(root / "assets" / "bezel-left.bmp", 2, 3, [](int, int) { return 0x0000FFu; });
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_panel_pixels_from("bezel-left.bmp", nullptr, px, w, h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cannot read bezel art bezel-left.bmp: it is a FIFO, not a regular file\n"
              "cannot read bezel art assets/bezel-left.bmp: it is a folder, not a regular file\n"
              "cannot read bezel art ../assets/bezel-left.bmp: it is a socket, not a regular file\n"
              "bezel art: ../../assets/bezel-left.bmp (2x3)\n");
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 3);
    // With nothing loadable left the search ends with nothing changed, having waited on nothing.
    fs::remove(root / "assets" / "bezel-left.bmp");
    px = {7};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_panel_pixels_from("bezel-left.bmp", nullptr, px, w, h));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(px, std::vector<uint32_t>{7});
}

TEST_F(BezelFiles, ExecutableFolderComesLastAndAbsentArtChangesNothing) {
    fs::path exe = root / "exe";
    write_bmp(exe / "assets" / "bezel-right.bmp", 3, 5, [](int, int) { return 0x00FF00u; });
    std::string base = exe.string() + "/";
    std::vector<uint32_t> px = {7};
    int w = -1, h = -1;
    EXPECT_FALSE(load_panel_pixels_from("bezel-left.bmp", base.c_str(), px, w, h));
    EXPECT_EQ(px, std::vector<uint32_t>{7});
    EXPECT_EQ(w, -1);

    testing::internal::CaptureStderr();
    ASSERT_TRUE(load_panel_pixels_from("bezel-right.bmp", base.c_str(), px, w, h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bezel art: " + base + "assets/bezel-right.bmp (3x5)\n");
    EXPECT_EQ(w, 3);
    EXPECT_EQ(px[14], 0xFF00FF00u);

    // A base folder so long that the path would be cut is skipped, not opened cut short.
    std::string long_base = "/" + std::string(1300, 'x') + "/";
    EXPECT_FALSE(load_panel_pixels_from("bezel-right.bmp", long_base.c_str(), px, w, h));
    EXPECT_EQ(bezel_art_folders("no-separator").size(), 4u);
    EXPECT_EQ(bezel_art_folders(base.c_str()).size(), 6u);
}

TEST_F(BezelFiles, EachPanelUsesItsOwnImageOrDrawnArt) {
    auto colour = [](int x, int y) { return 0x804020u + uint32_t(x) * 3 + uint32_t(y) * 0x100; };
    write_bmp(work / "bezel-right.bmp", 50, 30, colour);
    BezelRenderer br;
    BezelConfig cfg;
    GameTelemetry t;
    RecordingCanvas c;
    testing::internal::CaptureStderr();
    br.render(c, 1280, 720, br.compute_game_rect(1280, 720, cfg), t, cfg, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "bezel art: bezel-right.bmp (50x30)\n");
    ASSERT_EQ(c.created.size(), 2u);
    std::vector<uint32_t> drawn, fitted;
    bake_drawn_art(drawn, 160, 720, true);
    build_panel_texture(br.right_art, 50, 30, 160, 720, false, true,
                        BezelRenderer::hud_plate_height(160, 720), fitted);
    EXPECT_EQ(c.created[0], drawn) << "left panel: drawn art";
    EXPECT_EQ(c.created[1], fitted) << "right panel: the image below the status plate";
    EXPECT_EQ(br.right_art[0], 0xFF000000u | colour(0, 0));

    // Both present with different sizes: each fitted by its own size. release() forgets the art,
    // so the next frame looks again.
    write_bmp(work / "bezel-left.bmp", 20, 80, colour);
    br.release(c);
    c.created.clear();
    testing::internal::CaptureStderr();
    br.render(c, 1280, 720, br.compute_game_rect(1280, 720, cfg), t, cfg, 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(c.created.size(), 2u);
    EXPECT_EQ(br.left_art_w, 20);
    EXPECT_EQ(br.left_art_h, 80);
    build_panel_texture(br.left_art, 20, 80, 160, 720, true, true, BezelRenderer::hud_plate_height(160, 720),
                        fitted);
    EXPECT_EQ(c.created[0], fitted);
    br.release(c);
}

// A software renderer drawing into a surface we can read back.
struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) renderer = SDL_CreateSoftwareRenderer(surface);
    }
    ~Target() {
        if (renderer) sdl2::destroy_renderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    uint64_t checksum() const {
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < surface->h; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                static_cast<const char*>(surface->pixels) + size_t(y) * size_t(surface->pitch));
            for (int x = 0; x < surface->w; x++) h = (h ^ row[x]) * 1099511628211ull;
        }
        return h;
    }
    uint32_t pixel(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const char*>(surface->pixels) +
                                                 size_t(y) * size_t(surface->pitch))[x];
    }
};

uint64_t draw_bezel(Target& t, int w, int h, const GameTelemetry& tel, const BezelConfig& cfg, float seconds,
                    const char* dump) {
    BezelRenderer br;
    SDL_FRect game = br.compute_game_rect(w, h, cfg);
    sdl2::set_render_draw_color(t.renderer, 0, 0, 0, 255);
    sdl2::render_clear(t.renderer);
    // A stand-in for the game picture so the scanlines and the frame have something to darken.
    sdl2::set_render_draw_color(t.renderer, 120, 140, 160, 255);
    sdl2::render_fill_rect(t.renderer, &game);
    br.render(t.renderer, w, h, game, tel, cfg, seconds);
    br.release();
    SDL_RenderFlush(t.renderer);
    if (dump) SDL_SaveBMP(t.surface, dump);
    return t.checksum();
}

GameTelemetry busy() {
    GameTelemetry t;
    t.joy_up = t.joy_left = true;
    t.button[1] = true;
    t.coin = true;
    t.fps = 58.94f;
    t.render_scale = 2;
    t.hd = true;
    t.native = true;
    t.frame = 4242;
    t.score = 1234560;
    t.high_score = 5000000;
    t.lives = 3;
    t.world = 1;
    t.stage = 2;
    t.in_game = true;
    return t;
}

TEST_F(BezelFiles, WholeBezelsInASoftwareRenderer) {
    struct Case {
        const char* name;
        int w, h;
        int scanlines;
        bool busy;
        bool right_art;
        uint64_t sum;
    } cases[] = {
        {"idle-720", 1280, 720, 0, false, false, 0x4de3967834223595ull},
        {"busy-720-subtle", 1280, 720, 1, true, false, 0xd5f8df63f323e305ull},
        {"busy-1080-strong-art", 1920, 1080, 2, true, true, 0x903c9daf65311964ull},
        {"narrow-scanlines-only", 1280, 1024, 1, true, false, 0x20f5c14cb940e383ull},
    };
    for (const Case& c : cases) {
        if (c.right_art)
            write_bmp(work / "bezel-right.bmp", 64, 96, [](int x, int y) { return 0x203040u + x + y * 256; });
        else
            fs::remove(work / "bezel-right.bmp");
        GameTelemetry tel = c.busy ? busy() : GameTelemetry{};
        BezelConfig cfg;
        cfg.scanlines = c.scanlines;
        Target a(c.w, c.h), b(c.w, c.h);
        ASSERT_TRUE(a.renderer && b.renderer) << SDL_GetError();
        testing::internal::CaptureStderr();
        uint64_t s1 = draw_bezel(a, c.w, c.h, tel, cfg, 1.4f, nullptr);
        uint64_t s2 = draw_bezel(b, c.w, c.h, tel, cfg, 1.4f, nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s1, s2) << c.name << ": two previews with the same arguments differ";
        if (c.right_art) {
            EXPECT_NE(err.find("bezel art: bezel-right.bmp (64x96)"), std::string::npos) << err;
        }
        EXPECT_EQ(err.find("not released"), std::string::npos) << err;
        if (c.sum && s1 != c.sum) {
            std::string dump = (old / (std::string("bezel-") + c.name + ".bmp")).string();
            draw_bezel(a, c.w, c.h, tel, cfg, 1.4f, dump.c_str());
            ADD_FAILURE() << c.name << ": checksum " << std::hex << s1 << " expected " << c.sum
                          << "; picture in " << dump;
        }
        if (const char* d = std::getenv("QV_BEZEL_DUMP")) {
            std::string dump = std::string(d) + "/bezel-" + c.name + ".bmp";
            draw_bezel(a, c.w, c.h, tel, cfg, 1.4f, dump.c_str());
        }
        if (!c.sum) std::printf("%s: 0x%016llx\n", c.name, (unsigned long long)s1);
        // The panels are fully covered and the game picture keeps its colour in its middle row.
        if (std::string(c.name) != "narrow-scanlines-only") {
            EXPECT_EQ(a.pixel(c.w / 2, c.h / 2 + 1) >> 24, 0xFFu);
            EXPECT_NE(a.pixel(5, c.h - 5), 0xFF000000u) << "left panel drawn";
            EXPECT_NE(a.pixel(c.w - 5, c.h - 5), 0xFF000000u) << "right panel drawn";
        } else {
            EXPECT_EQ(a.pixel(5, 1), 0xFF788CA0u) << "no panels, unshaded row";
            EXPECT_NE(a.pixel(5, 0), 0xFF788CA0u) << "scanline on row 0";
        }
    }
}

} // namespace
