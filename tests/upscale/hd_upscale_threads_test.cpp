// HD upscaler threads: the chunk split over workers gives the same frame as one thread, whatever
// starts; workers that fail to start leave their share to the others.
#include "upscale/hd_upscale.h"
#include "upscale/hd_upscale_internal.h"
#include "busy_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t SENTINEL = 0xDEADBEEFu;

std::atomic<int> g_attempts{0};
std::atomic<int> g_workers_done{0};

void* counting_worker(void* arg) {
    void* r = hd_worker(arg);
    g_workers_done.fetch_add(1);
    return r;
}
int start_counting(pthread_t* t, void* (*)(void*), void* arg) {
    g_attempts.fetch_add(1);
    return pthread_create(t, nullptr, counting_worker, arg);
}
int start_every_other(pthread_t* t, void* (*)(void*), void* arg) {
    return g_attempts.fetch_add(1) % 2 ? -1 : pthread_create(t, nullptr, counting_worker, arg);
}
int start_never(pthread_t*, void* (*)(void*), void*) {
    g_attempts.fetch_add(1);
    return -1;
}
int start_throwing(pthread_t* t, void* (*)(void*), void* arg) {
    if (g_attempts.fetch_add(1) == 0) throw std::runtime_error("no threads left");
    return pthread_create(t, nullptr, counting_worker, arg);
}

std::vector<uint32_t> single(const std::vector<uint32_t>& src, int w, int h, int s) {
    std::vector<uint32_t> out(static_cast<size_t>(w) * s * h * s, SENTINEL);
    hd_job_t job{src.data(), out.data(), w, h, s, {0}};
    EXPECT_EQ(hd_run_job(&job, 1, start_counting), 0);
    return out;
}

// The entry itself on a full-size frame, and two callers at once each getting the single-threaded
// frame. It comes first so that the two calls also race for the first read of the processor count.
TEST(HdThreads, EntryMatchesOneThread) {
    const int w = 320, h = 224;
    const std::vector<uint32_t> src = upscale_busy_frame(w, h, 23);
    const std::vector<uint32_t> want = single(src, w, h, 2);
    std::vector<uint32_t> a(want.size(), SENTINEL), b(want.size(), SENTINEL);
    std::thread other([&] { EXPECT_EQ(kz_hd_upscale(src.data(), w, h, b.data(), 2, b.size()), 0); });
    EXPECT_EQ(kz_hd_upscale(src.data(), w, h, a.data(), 2, a.size()), 0);
    other.join();
    EXPECT_TRUE(a == want);
    EXPECT_TRUE(b == want);
}

TEST(HdThreads, ProcessorCountClamp) {
    struct Case {
        long reported;
        int threads;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {4, 4}, {8, 8}, {9, 8}, {64, 8}};
    for (const Case& c : cases) EXPECT_EQ(hd_clamp_thread_count(c.reported), c.threads) << c.reported;
    const int n = hd_thread_count();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, HD_MAX_THREADS);
    EXPECT_EQ(hd_thread_count(), n);
}

// Workers started and joined for a thread count and frame height, and the frame they make.
TEST(HdThreads, SplitMatchesOneThread) {
    struct Case {
        const char* name;
        int threads, height;
        hd_start_fn start;
        int attempts, started;
    } cases[] = {
        {"four threads", 4, 224, start_counting, 3, 3},
        {"eight threads", 8, 224, start_counting, 7, 7},
        {"asked for more than eight", 64, 224, start_counting, 7, 7},
        {"one thread", 1, 224, start_counting, 0, 0},
        {"height 31 stays on the caller", 8, 31, start_counting, 0, 0},
        {"height 32 uses workers", 8, 32, start_counting, 7, 7},
        {"height not a multiple of 16", 3, 77, start_counting, 2, 2},
        {"every other worker fails to start", 8, 224, start_every_other, 7, 4},
        {"no worker starts", 8, 224, start_never, 7, 0},
        {"thread start throws", 4, 224, start_throwing, 3, 2},
    };
    const int w = 48;
    for (const Case& c : cases) {
        const std::vector<uint32_t> src = upscale_busy_frame(w, c.height, 17);
        for (int s = 2; s <= 4; s++) {
            const std::vector<uint32_t> want = single(src, w, c.height, s);
            std::vector<uint32_t> got(want.size(), SENTINEL);
            hd_job_t job{src.data(), got.data(), w, c.height, s, {0}};
            g_attempts = 0;
            g_workers_done = 0;
            const int started = hd_run_job(&job, c.threads, c.start);
            EXPECT_EQ(g_attempts.load(), c.attempts) << c.name;
            EXPECT_EQ(started, c.started) << c.name;
            EXPECT_EQ(g_workers_done.load(), c.started) << c.name << ": every started worker is joined";
            EXPECT_TRUE(got == want) << c.name << " at scale " << s << " differs from one thread";
        }
    }
}

} // namespace
