// Whole-frame checksums of synthetic frames; a frame that differs is written as a PPM picture.
#include "tests/video/video_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct FrameCase {
    const char* name;
    bool scene; // the structured scene, else the busy frame
    int scale;
    bool flip;
    uint64_t want;
};

// The scene's pictures were checked by eye when these were taken; the busy frames guard the
// rest of the paths (zoom, mosaic, clip windows, palette addends, both blend modes).
TEST(VideoFrame, Checksums) {
    const FrameCase cases[] = {
        {"scene", true, 1, false, 0x491c6dffcf02c66dull},               // by eye
        {"scene_scale4", true, 4, false, 0x3021ed07055a3329ull},        // by eye
        {"scene_flipped", true, 1, true, 0x04e38d7835c2cf6aull},        // mirrored maps and sprites
        {"busy", false, 1, false, 0x109c10f8ee258bc7ull},               // all paths
        {"busy_scale2", false, 2, false, 0x8cc480a25b2bd9a5ull},        // all paths, scale 2
        {"busy_scale3_flipped", false, 3, true, 0x834ec208024baffbull}, // flipped, scale 3
    };
    for (const FrameCase& c : cases) {
        VideoFixture f;
        if (c.scene)
            video_scene_frame(f, c.flip);
        else
            video_busy_frame(f, 600, c.flip);
        VideoFrame fr = video_render(f, c.scale);
        ASSERT_EQ(fr.rc, 0) << c.name;
        // A frame of one flat colour would checksum just as stably: every one shows many colours.
        std::set<uint32_t> colours(fr.px.begin(), fr.px.end());
        EXPECT_GT(colours.size(), 50u) << c.name;
        uint64_t got = video_checksum(fr);
        if (got != c.want) {
            std::string pic = std::string("video_frame_") + c.name + ".ppm";
            bool written = video_write_ppm(pic, fr.px.data(), fr.w, fr.h);
            ADD_FAILURE() << c.name << ": checksum 0x" << std::hex << got << ", want 0x" << c.want
                          << (written ? "; frame written to " + pic : std::string("; frame not written"));
        }
    }
}

} // namespace
