// The audio queue behind the push-mode stream: order, ratio, underrun and threads.
#include "frontend/sdl/sdl_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Builds interleaved stereo frames: left counts up from start and right is its negative, so a
// dropped frame or swapped channels changes the values. Beyond 32767 the int16_t cast wraps.
std::vector<int16_t> ramp(size_t frames, int start = 0) {
    std::vector<int16_t> v(frames * 2);
    for (size_t i = 0; i < frames; i++) {
        v[2 * i] = int16_t(start + int(i));
        v[2 * i + 1] = int16_t(-(start + int(i)));
    }
    return v;
}

} // namespace

TEST(AudioFifo, RatioOneIsAPlainCopy) {
    sdl2::AudioFifo f;
    auto in = ramp(100);
    f.push(in.data(), 100);
    EXPECT_EQ(f.queued_frames(), 100u);
    // Prefilled with 7 so that the zeros checked after the pull must have been written by it.
    std::vector<int16_t> out(120 * 2, 7);
    EXPECT_EQ(f.pull(out.data(), 120), 100u);
    for (size_t i = 0; i < 100; i++) {
        ASSERT_EQ(out[2 * i], in[2 * i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], in[2 * i + 1]) << "frame " << i;
    }
    // Indexes count samples, not frames: 200 to 239 are both channels of frames 100 to 119, which
    // the queue could not fill.
    for (size_t i = 200; i < 240; i++) ASSERT_EQ(out[i], 0) << "underrun is silence at " << i;
    EXPECT_EQ(f.queued_frames(), 0u);
}

TEST(AudioFifo, RatioChangesHowFastTheQueueDrains) {
    // consumed is out_frames x ratio, such as 1000 x 1.01 = 1010; each case stays well below the
    // 4000 frames pushed, so none underruns.
    struct Case {
        float ratio;
        size_t out_frames;
        size_t consumed;
    } cases[] = {{2.0f, 100, 200}, {0.5f, 100, 50}, {1.01f, 1000, 1010}, {0.99f, 1000, 990}};
    for (const Case& c : cases) {
        sdl2::AudioFifo f;
        auto in = ramp(4000);
        f.push(in.data(), 4000);
        ASSERT_TRUE(f.set_ratio(c.ratio));
        std::vector<int16_t> out(c.out_frames * 2);
        // Single-precision ratios are a hair off their decimal value.
        EXPECT_NEAR(double(f.pull(out.data(), c.out_frames)), double(c.consumed), 1.0) << "ratio " << c.ratio;
        // A ramp stays a ramp: output frame i sits at input position i x ratio.
        for (size_t i = 0; i < c.out_frames; i++)
            ASSERT_NEAR(out[2 * i], double(i) * c.ratio, 1.0) << "ratio " << c.ratio << " frame " << i;
    }
}

TEST(AudioFifo, RatioLimits) {
    sdl2::AudioFifo f;
    EXPECT_FALSE(f.set_ratio(0.0f));
    EXPECT_FALSE(f.set_ratio(-1.0f));
    EXPECT_FALSE(f.set_ratio(NAN));
    EXPECT_FALSE(f.set_ratio(INFINITY));
    // The four refused values left the starting ratio in place.
    EXPECT_FLOAT_EQ(f.ratio(), 1.0f);
    // A finite positive ratio outside 0.01 to 100 is accepted but clamped, so the call still
    // returns true.
    EXPECT_TRUE(f.set_ratio(1000.0f));
    EXPECT_FLOAT_EQ(f.ratio(), 100.0f);
    EXPECT_TRUE(f.set_ratio(0.001f));
    EXPECT_FLOAT_EQ(f.ratio(), 0.01f);
}

TEST(AudioFifo, GrowsWithoutLosingOrder) {
    sdl2::AudioFifo f;
    std::vector<int16_t> out(1000 * 2);
    auto first = ramp(1000);
    f.push(first.data(), 1000);
    f.pull(out.data(), 500); // head moves, so the grown copy must unwrap the ring
    for (int block = 0; block < 80; block++) {
        auto in = ramp(1000, 1000 + block * 1000);
        f.push(in.data(), 1000);
    }
    // 500 frames left from the first push plus 80 x 1000.
    EXPECT_EQ(f.queued_frames(), 80500u);
    int expect = 500;
    while (f.queued_frames() > 0) {
        size_t n = f.pull(out.data(), 1000);
        // The cast wraps expect just as ramp wrapped its samples: 32768 compares as -32768.
        for (size_t i = 0; i < n; i++, expect++) ASSERT_EQ(out[2 * i], int16_t(expect));
    }
    EXPECT_EQ(expect, 81000);
}

TEST(AudioFifo, ProducerAndConsumerOnTwoThreads) {
    sdl2::AudioFifo f;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int block = 0; block < 200; block++) {
            auto in = ramp(815, block * 815);
            f.push(in.data(), 815);
            if (block % 10 == 0) f.set_ratio(block % 20 ? 1.01f : 0.99f);
        }
        // Set after the last push, so a consumer that sees it and then finds the queue empty has
        // missed nothing.
        done = true;
    });
    std::vector<int16_t> out(512 * 2);
    size_t total = 0;
    while (!done || f.queued_frames() > 0) total += f.pull(out.data(), 512);
    producer.join();
    // pull returns input frames consumed, not output frames written, so the total matches the
    // frames pushed whatever ratios were in force.
    EXPECT_EQ(total, 200u * 815u);
}
