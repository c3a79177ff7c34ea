// Small pieces of the front end: key holds, the sprite history, the audio block carry and the
// PPM and WAV writers.
#include "frontend/frame_timing.h"
#include "frontend/holds.h"
#include "frontend/media_files.h"
#include "frontend/sprite_history.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

// Held keys read as zeros: every case starts from idle values and a key clears a single bit, so
// '1' turns 0xFFFF into 0xEFFF and '5' turns the coin byte 0xFE into 0xEE. The rows for 'q' and
// 'Z' expect no change, which also pins that 'z' is matched by case.
TEST(Holds, KeysClearTheirBits) {
    struct Case {
        char key;
        uint16_t buttons, joy;
        uint8_t coins;
    } cases[] = {{'1', 0xEFFF, 0xFFFF, 0xFE}, {'2', 0xDFFF, 0xFFFF, 0xFE}, {'z', 0xFFFE, 0xFFFF, 0xFE},
                 {'x', 0xFFFD, 0xFFFF, 0xFE}, {'u', 0xFFFF, 0xFFFE, 0xFE}, {'d', 0xFFFF, 0xFFFD, 0xFE},
                 {'l', 0xFFFF, 0xFFFB, 0xFE}, {'r', 0xFFFF, 0xFFF7, 0xFE}, {'5', 0xFFFF, 0xFFFF, 0xEE},
                 {'q', 0xFFFF, 0xFFFF, 0xFE}, {'Z', 0xFFFF, 0xFFFF, 0xFE}};
    for (const Case& c : cases) {
        uint16_t b = 0xFFFF, j = 0xFFFF;
        uint8_t coin = 0xFE;
        qv_hold_key(c.key, &b, &j, &coin);
        EXPECT_EQ(b, c.buttons) << c.key;
        EXPECT_EQ(j, c.joy) << c.key;
        EXPECT_EQ(coin, c.coins) << c.key;
    }
}

TEST(SpriteHistory, LagPicksOneOfFourSlots) {
    auto sh = std::make_unique<SpriteHistory>();
    uint8_t spr[SPRITE_HISTORY_BYTES] = {};
    // Six pushes into four slots force a wrap, so frames 1 and 2 must have been overwritten by 5
    // and 6.
    for (int frame = 1; frame <= 6; frame++) {
        spr[0] = uint8_t(frame);
        sh->push(spr);
    }
    // Newest is frame 6, then 5, 4, 3.
    struct Case {
        // The lag counts modulo 4 and must stay in range for any long. The negative rows follow
        // the low two bits: -1 ends in 11 and gives slot 3, frame 3, where a plain C++ remainder
        // would give -1; LONG_MIN ends in 00 and gives the newest, frame 6.
        long lag;
        int frame;
    } cases[] = {{0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 6}, {5, 5}, {-1, 3}, {LONG_MAX, 3}, {LONG_MIN, 6}};
    for (const Case& c : cases) EXPECT_EQ(sh->lagged(c.lag)[0], c.frame) << "lag " << c.lag;
    // A history pushed only once must already answer every lag, or the first frames would show
    // empty sprites.
    auto fresh = std::make_unique<SpriteHistory>();
    spr[0] = 9;
    fresh->push(spr);
    EXPECT_TRUE(fresh->primed);
    for (long lag = 0; lag < 4; lag++)
        EXPECT_EQ(fresh->lagged(lag)[0], 9) << "the first frame fills every slot";
}

// The total proves the carry: 3600 blocks of 814 make 2,930,400, and the other 1,395 samples come
// from blocks of 815. Dropping the fraction each frame would lose them.
TEST(AudioBlocks, FractionsAreCarried) {
    AudioBlockCarry carry;
    uint64_t total = 0;
    int smallest = 1000, largest = 0;
    for (int f = 0; f < 3600; f++) {
        int n = carry.next();
        total += uint64_t(n);
        smallest = std::min(smallest, n);
        largest = std::max(largest, n);
    }
    EXPECT_EQ(total, 2931795u); // a minute of frames: 11,727,180 bytes of WAV data
    EXPECT_EQ(smallest, 814);
    EXPECT_EQ(largest, 815);
}

TEST(MediaFiles, PpmBytes) {
    // Colour sits in the top three bytes and the lowest byte is dropped: 0x11223344 is written as
    // 11 22 33. The 11-byte header and two such pixels make the 17 bytes expected.
    const uint32_t px[2] = {0x11223344u, 0xAABBCCFFu};
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    ASSERT_TRUE(qv_write_ppm(f, px, 2, 1));
    // A memory stream brings buf and len up to date only on a flush or close, so both are read
    // after this; the buffer is then the caller's to free.
    std::fclose(f);
    EXPECT_EQ(std::string(buf, len), std::string("P6\n2 1\n255\n\x11\x22\x33\xAA\xBB\xCC", 17));
    std::free(buf);
}

TEST(MediaFiles, WavRefusesWhatItsSizesCannotHold) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    const int16_t s[4] = {1, -2, 0x1234, -32768};
    EXPECT_FALSE(qv_write_wav(f, s, WAV_MAX_FRAMES + 1)); // refused before any sample is read
    // Flushing makes len current while keeping the stream open. The valid write below goes to the
    // same stream, so its 52 bytes (a 44-byte header and two 4-byte frames) also depend on the
    // refusal having left nothing.
    std::fflush(f);
    EXPECT_EQ(len, 0u);
    ASSERT_TRUE(qv_write_wav(f, s, 2));
    std::fclose(f);
    ASSERT_EQ(len, 52u);
    std::string w(buf, len);
    // Samples are little-endian, 0x1234 as 34 12. The explicit length matters because the data
    // holds zero bytes, which would end a plain C string early.
    EXPECT_EQ(w.substr(44), std::string("\x01\x00\xFE\xFF\x34\x12\x00\x80", 8));
    EXPECT_EQ(uint8_t(w[4]), 44u); // RIFF size: 8 + 36
    std::free(buf);
    // Frames are 4 bytes, so one more would bring the RIFF size to 2^32, which its 32-bit field
    // cannot hold.
    EXPECT_EQ(WAV_MAX_FRAMES * 4 + 36, 0xFFFFFFFFull - 3); // the largest data chunk that fits
}

// A recording written as it is made gives the same bytes as one written whole.
TEST(MediaFiles, WavInPiecesEqualsWavWhole) {
    const int16_t s[6] = {1, -2, 0x1234, -32768, 32767, 0};
    // Runs a writer on a fresh memory stream and returns its bytes, or "failed" when the writer
    // returns false, which discards whatever it had written.
    auto bytes = [&](const std::function<bool(FILE*)>& write) {
        char* buf = nullptr;
        size_t len = 0;
        FILE* f = open_memstream(&buf, &len);
        const bool ok = write(f);
        std::fclose(f);
        std::string out(buf, len);
        std::free(buf);
        return ok ? out : std::string("failed");
    };
    const std::string whole = bytes([&](FILE* f) { return qv_write_wav(f, s, 3); });
    const std::string pieces = bytes([&](FILE* f) {
        // The header counts frames but the sample calls count single values: 1 + 0 + 5 values are
        // 3 stereo frames. The first cut falls inside a frame, and an empty piece must succeed
        // without adding anything.
        return qv_write_wav_header(f, 3) && qv_write_wav_samples(f, s, 1) &&
               qv_write_wav_samples(f, s + 1, 0) && qv_write_wav_samples(f, s + 1, 5);
    });
    ASSERT_EQ(whole.size(), 56u);
    EXPECT_EQ(pieces, whole);
    EXPECT_EQ(bytes([](FILE* f) { return qv_write_wav_header(f, WAV_MAX_FRAMES + 1); }), "failed");
    // The negation turns a refusal into success, so the helper hands back the real bytes instead
    // of "failed" and they can be seen to be empty.
    EXPECT_EQ(bytes([](FILE* f) { return !qv_write_wav_header(f, WAV_MAX_FRAMES + 1); }), "")
        << "a header too long for the format writes nothing";
}

#include "text/file_messages.h"

TEST(FileNames, NamesThatWouldBeCutAreRefused) {
    // Sixteen bytes hold 15 characters and the terminator: "abcdefghi_1.bin" just fits, and the
    // same name with 12 is one too long.
    char buf[16];
    EXPECT_TRUE(qv_format_name(buf, sizeof buf, "%s/f%05ld.bmp", "d", 7L));
    EXPECT_STREQ(buf, "d/f00007.bmp");
    EXPECT_TRUE(qv_format_name(buf, sizeof buf, "%s_%llu.bin", "abcdefghi", 1ULL)); // 15 characters fit
    EXPECT_FALSE(qv_format_name(buf, sizeof buf, "%s_%llu.bin", "abcdefghi", 12ULL));
    EXPECT_STREQ(buf, "") << "no cut name is left behind";
}

// The gain is volume / 100 times 10^(boost / 20): volume 50 with 6 dB gives 0.5 * 1.99526 =
// 0.99763. The 1 and 19 dB rows would come out as 1.0 if the exponent were divided as integers.
TEST(AudioGain, BoostIsAPowerRatioInFloatingPoint) {
    struct Case {
        int volume, boost;
        float gain;
    } cases[] = {{100, 18, 7.9432823f}, {100, 0, 1.0f},       {50, 6, 0.99763f},
                 {0, 24, 0.0f},         {100, 1, 1.1220185f}, {100, 19, 8.912509f}};
    for (const Case& c : cases)
        EXPECT_NEAR(qv_audio_gain(c.volume, c.boost), c.gain, 1e-4f) << c.volume << " % " << c.boost << " dB";
}

#include "frontend/headless.h"
#include "video/vexa_video.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// The picture is written whole or not at all, and a failure names the file with its reason.
TEST(HeadlessPicture, AFailedRenderOrWriteWritesNothingAndFails) {
    const std::string dir = ::testing::TempDir();
    std::vector<uint8_t> mem(0x20000, 0);
    uint32_t vctrl[8] = {};
    const uint8_t* p = mem.data();
    const vexav_view_t whole = {p, p, p, p, p, p, p, p, p, p, p, vctrl};
    vexav_view_t no_pivot = whole;
    // One null memory pointer is enough to make the render fail, before the output path matters.
    no_pivot.pivot = nullptr;
    const std::string picture = dir + "/picture.ppm", missing = dir + "/missing/picture.ppm";
    // A full device of the test's own: a writer that wrongly replaced it would replace only this.
    const std::string full = dir + "/full";
    // A node left by an earlier run would make mknod fail with EEXIST and the row be skipped for
    // the wrong reason.
    std::filesystem::remove(full);
    const bool have_full = mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    struct Case {
        const char* what;
        vexav_view_t view;
        std::string path;
        int rc;
        std::string message;
    } const cases[] = {
        {"a whole view", whole, picture, 0, ""},
        {"a view without pivot RAM", no_pivot, picture, 1,
         "render " + picture + ": the picture could not be rendered at scale 2; nothing written\n"},
        {"a folder that does not exist", whole, missing, 1,
         "quillorvane: cannot write " + missing + ": No such file or directory\n"},
        {"a device that is full", whole, full, 1,
         "quillorvane: cannot write " + full + ": No space left on device\n"},
    };
    for (const Case& c : cases) {
        if (c.path == full && !have_full) continue; // said as a skip below
        std::filesystem::remove(picture);
        // When the target is elsewhere, this 11-byte file stands by to show that the writer left
        // it alone. When the target is the picture itself, nothing exists beforehand, so a file
        // found afterwards was written by this call.
        if (c.path != picture) std::ofstream(picture) << "old picture";
        testing::internal::CaptureStderr();
        EXPECT_EQ(qv_write_picture(&c.view, 2, c.path.c_str()), c.rc) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        if (c.rc == 0) {
            // The header "P6\n640 448\n255\n" is 15 bytes, followed by three bytes per pixel.
            EXPECT_EQ(std::filesystem::file_size(picture), 15u + 640u * 448u * 3u) << c.what;
        } else if (c.path == picture) {
            EXPECT_FALSE(std::filesystem::exists(picture)) << c.what;
        } else {
            EXPECT_EQ(std::filesystem::file_size(picture), 11u) << c.what << ": another file was touched";
        }
        EXPECT_FALSE(std::filesystem::exists(dir + "/missing")) << c.what;
    }
    // The skip comes after the loop so that the other rows are still checked; it also returns from
    // the test, so the lines below run only when the node was made.
    if (!have_full)
        GTEST_SKIP()
            << "the full-device row needs a device node of its own (mknod), which this user may not make";
    EXPECT_TRUE(std::filesystem::is_character_file(full)) << "the full device was replaced";
    std::filesystem::remove(full);
}
