// The same frame comes out whatever the number of band threads, and when workers fail to start.
#include "tests/video/video_test_util.h"
#include "video/vexa_video_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

// Renders the same fixture under different KZ_VIDEO_THREADS values and compares each frame pixel
// by pixel with a single-thread render. The helper resets the thread configuration after setting
// the variable and again after removing it, so that one render's count does not carry over to the
// next. The last test also swaps the function that starts workers, and puts null back once its
// renders are done.
VideoFrame render_with_threads(const VideoFixture& f, int scale, int threads) {
    setenv("KZ_VIDEO_THREADS", std::to_string(threads).c_str(), 1);
    vexav_thread_config_reset();
    VideoFrame fr = video_render(f, scale);
    unsetenv("KZ_VIDEO_THREADS");
    vexav_thread_config_reset();
    return fr;
}

// The macros return from this function only, so a caller goes on after a mismatch. An index turns
// into a position by the width: at width 320, index 645 is (5, 2).
void expect_same(const VideoFrame& a, const VideoFrame& b, const std::string& what) {
    ASSERT_EQ(a.px.size(), b.px.size()) << what;
    for (size_t i = 0; i < a.px.size(); ++i)
        if (a.px[i] != b.px[i]) {
            video_write_ppm("video_threads_differs.ppm", b.px.data(), b.w, b.h);
            FAIL() << what << ": first difference at (" << i % a.w << ", " << i / a.w
                   << "): " << video_hex(b.px[i]) << " instead of " << video_hex(a.px[i])
                   << "; frame written to video_threads_differs.ppm";
        }
}

TEST(VideoThreads, SameFrameForAnyThreadCount) {
    VideoFixture f;
    video_busy_frame(f, 400);
    for (int scale : {1, 2}) {
        VideoFrame one = render_with_threads(f, scale, 1);
        ASSERT_EQ(one.rc, 0);
        for (int t : {2, 7, 16}) {
            VideoFrame many = render_with_threads(f, scale, t);
            ASSERT_EQ(many.rc, 0);
            expect_same(one, many,
                        "scale " + std::to_string(scale) + ", KZ_VIDEO_THREADS=" + std::to_string(t));
        }
    }
}

std::atomic<int> starts{0};

// Lets every third worker start and refuses the others.
int flaky_start(pthread_t* t, void* (*body)(void*), void* arg) {
    // fetch_add gives the count before the call, so 0, 3 and 6 start a worker while 1, 2, 4 and 5
    // are refused.
    if (starts.fetch_add(1) % 3 != 0) return -1;
    return pthread_create(t, nullptr, body, arg);
}
int no_start(pthread_t*, void* (*)(void*), void*) {
    return -1;
}

TEST(VideoThreads, WorkersThatCannotStartLeaveTheirBandsToTheOthers) {
    VideoFixture f;
    video_busy_frame(f, 400);
    VideoFrame one = render_with_threads(f, 2, 1);
    vexav_set_thread_start(flaky_start);
    VideoFrame some = render_with_threads(f, 2, 7);
    vexav_set_thread_start(no_start);
    VideoFrame none = render_with_threads(f, 2, 16);
    vexav_set_thread_start(nullptr);
    // Without this check the comparisons could pass although the replaced start function was not
    // called at all.
    EXPECT_GT(starts.load(), 0);
    expect_same(one, some, "two of seven workers started");
    expect_same(one, none, "no worker started");
}

} // namespace
