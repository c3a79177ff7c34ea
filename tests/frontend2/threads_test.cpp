// The emulation thread and the render thread on a small board: pacing on an injected clock (whole
// frames per period, at most five owed, nothing run while paused), the rate trimming and queue
// figures, the telemetry, the holds, and the render thread's jobs, scales and stop.
#include "board/vexa.h"
#include "frontend/async_render.h"
#include "frontend/emu_thread.h"
#include "frontend/frame_timing.h"
#include "frontend/sprite_history.h"
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr uint64_t MS = 1'000'000;

using romset_fixture::idle_set;

// A program that idles with interrupts open and counts frames in the red of palette entry 0 (the
// background colour) with its level-2 handler.
const std::string& counting_set() {
    static std::string path = [] {
        std::vector<uint8_t> program(0x1000, 0);
        auto l = [&](uint32_t at, uint32_t v) {
            for (int i = 0; i < 4; i++) program[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
        };
        auto w = [&](uint32_t at, std::vector<uint16_t> words) {
            for (uint16_t x : words) {
                program[at++] = uint8_t(x >> 8);
                program[at++] = uint8_t(x);
            }
        };
        l(0, 0x420000);
        l(4, 0x400);
        for (uint32_t v = 2; v < 256; v++) l(4 * v, 0x700);
        l(4 * 26, 0x500);                           // autovector of level 2
        l(4 * 27, 0x600);                           // autovector of level 3
        w(0x400, {0x46FC, 0x2000, 0x60FE});         // MOVE #$2000,SR; BRA.S *
        w(0x500, {0x5239, 0x0044, 0x0001, 0x4E73}); // ADDQ.B #1,($440001).L; RTE
        w(0x600, {0x4E73});                         // RTE
        w(0x700, {0x60FE});                         // BRA.S *
        return romset_fixture::write_program_set(program, "counting.zip");
    }();
    return path;
}

struct Board {
    std::unique_ptr<vexa_machine_t> m{new vexa_machine_t()};
    std::unique_ptr<SpriteHistory> sprites{new SpriteHistory()};
    explicit Board(const std::string& set = idle_set()) {
        char err[256] = "";
        EXPECT_EQ(vexa_init(m.get(), set.c_str(), err, sizeof err), 0) << err;
    }
    ~Board() { vexa_free(m.get()); }
};

// A clock that moves only when the thread sleeps; `script` returns extra time to add at a given
// sleep (a stall) and tells when to pause, resume and stop.
struct FakeClock {
    uint64_t t = 0;
    int sleeps = 0;
};

// Runs the emulation thread until `stop_at` ns of fake time; `on_sleep` may change the shared
// state or the clock at each sleep.
void run_emu(Board& b, EmuShared& sh, AsyncRender& render, uint64_t stop_at,
             std::function<void(FakeClock&, EmuShared&)> on_sleep = nullptr,
             std::vector<Press> presses = {}) {
    FakeClock clock;
    EmuContext c;
    c.machine = b.m.get();
    c.sprites = b.sprites.get();
    c.render = &render;
    c.shared = &sh;
    c.presses = std::move(presses);
    c.now = [&] { return clock.t; };
    c.sleep = [&](uint64_t ns) {
        clock.t += ns;
        clock.sleeps++;
        if (on_sleep) on_sleep(clock, sh);
        if (clock.t >= stop_at) sh.quit = true;
    };
    std::thread th([&] { qv_emu_thread(c); });
    th.join();
}

bool wait_frame(AsyncRender& r, std::vector<uint32_t>& into, int* scale) {
    for (int i = 0; i < 20000; i++) {
        if (r.take(into, scale)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

TEST(Pacing, AccountAndSleep) {
    EXPECT_DOUBLE_EQ(qv_pace_account(0, 10 * MS), 10.0 * MS);
    EXPECT_DOUBLE_EQ(qv_pace_account(0, 1'000'000'000), 5 * FRAME_PERIOD_NS); // a one-second stall
    EXPECT_DOUBLE_EQ(qv_pace_account(4 * FRAME_PERIOD_NS, 2 * FRAME_PERIOD_NS), 5 * FRAME_PERIOD_NS);
    struct Case {
        double acc;
        uint64_t spent, sleep;
    };
    const Case cases[] = {
        {0, 0, uint64_t(FRAME_PERIOD_NS) - MS}, // most of a frame ahead
        {10.0 * MS, 2 * MS, uint64_t(FRAME_PERIOD_NS - 12.0 * MS) - MS},
        {FRAME_PERIOD_NS - 2.0 * MS, 0, 200'000},                 // exactly 2 ms left: short sleep
        {FRAME_PERIOD_NS - 2.5 * MS, 0, uint64_t(2.5 * MS) - MS}, // just above 2 ms
        {FRAME_PERIOD_NS, 5 * MS, 200'000},                       // late
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv_pace_sleep_ns(c.acc, c.spent), c.sleep) << c.acc << " " << c.spent;
}

TEST(AudioTrim, RatioMovesTowardTheLimitedTarget) {
    // 160 ms queued, target 80: r = 1.02 limited to 1.01, the ratio moves 5 % of the way.
    EXPECT_NEAR(qv_audio_trim(1.0, 160, 80), 1.0005, 1e-12);
    EXPECT_NEAR(qv_audio_trim(1.0005, 160, 80), 1.0005 + (1.01 - 1.0005) * 0.05, 1e-12);
    EXPECT_NEAR(qv_audio_trim(1.0, 0, 80), 1 - 0.0005, 1e-12);
    EXPECT_NEAR(qv_audio_trim(1.0, 84, 80), 1 + 0.001 * 0.05, 1e-12);
    double r = 1.0;
    for (int i = 0; i < 2000; i++) r = qv_audio_trim(r, 1000, 80);
    EXPECT_NEAR(r, 1.01, 1e-9); // never beyond the limit
}

TEST(AudioTrim, QueueFiguresUnderrunsAndDrops) {
    struct Case {
        const char* what;
        bool enabled, started;
        int queued_bytes;
        bool queue;
        uint64_t underruns, drops;
        double ratio;
    };
    const double at80 = 80 * 48000 / 1000.0 * 4;
    const Case cases[] = {
        {"empty before the start", true, false, 0, true, 0, 0, 1 - 0.0005},
        {"empty after the start", true, true, 0, true, 1, 0, 1 - 0.0005},
        {"on target", true, true, int(at80), true, 0, 0, 1.0},
        {"above the cap", true, true, 301 * 192, false, 0, 1, 1.0005},
        {"at the cap", true, true, 300 * 192, true, 0, 0, 1.0005},
        {"no rate control: ratio stays", false, true, 150 * 192, true, 0, 0, 1.0},
        {"no rate control: cap 200", false, true, 201 * 192, false, 0, 1, 1.0},
    };
    for (const Case& c : cases) {
        AudioQueueStats a;
        a.enabled = c.enabled;
        a.started = c.started;
        if (!c.enabled) a.cap_ms = 200;
        EXPECT_EQ(qv_audio_account(a, c.queued_bytes), c.queue) << c.what;
        EXPECT_EQ(a.underruns, c.underruns) << c.what;
        EXPECT_EQ(a.drops, c.drops) << c.what;
        EXPECT_NEAR(a.ratio, c.ratio, 1e-12) << c.what;
        const double q_ms = c.queued_bytes / 192.0;
        EXPECT_EQ(a.samples, 1u) << c.what;
        EXPECT_NEAR(a.sum_ms, q_ms, 1e-9) << c.what;
        EXPECT_NEAR(a.min_ms, q_ms, 1e-9) << c.what;
        EXPECT_NEAR(a.max_ms, q_ms, 1e-9) << c.what;
    }
}

TEST(Telemetry, GameValuesFromWorkRam) {
    struct Case {
        uint16_t round;
        uint32_t score, top;
        uint8_t lives, mode;
        int want_round, want_world, want_stage;
        uint64_t want_score, want_high;
        bool in_game;
    };
    const Case cases[] = {
        {0, 0, 0, 3, 0, 1, 0, 1, 0, 0, false},
        {7, 2485, 100, 2, 2, 7, 1, 1, 24850, 24850, true},
        {12, 10, 5000, 255, 1, 12, 1, 6, 100, 50000, false},
        {1, 0xFFFFFFFF, 0, 0, 2, 1, 0, 1, 42949672950ull, 42949672950ull, true},
    };
    std::unique_ptr<vexa_machine_t> m(new vexa_machine_t());
    auto put32 = [&](uint32_t a, uint32_t v) {
        for (int i = 0; i < 4; i++) m->wram[a - 0x400000 + uint32_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    for (const Case& c : cases) {
        m->wram[0x8104] = uint8_t(c.round >> 8);
        m->wram[0x8105] = uint8_t(c.round);
        put32(0x408230, c.score);
        put32(0x408220, c.top);
        m->wram[0x8272] = c.lives;
        m->wram[0x4D95] = c.mode;
        m->input_buttons = 0xEFFE; // start 1 and button 1
        m->input_joy = 0xFFF6;     // up and right
        m->input_coins = 0xEE;     // coin 1
        m->frame = 77;
        GameTelemetry t;
        qv_fill_telemetry(m.get(), t);
        EXPECT_EQ(t.round, c.want_round) << c.round;
        EXPECT_EQ(t.world, c.want_world) << c.round;
        EXPECT_EQ(t.stage, c.want_stage) << c.round;
        EXPECT_EQ(t.score, c.want_score) << c.score;
        EXPECT_EQ(t.high_score, c.want_high) << c.score;
        EXPECT_EQ(t.lives, c.lives);
        EXPECT_EQ(t.in_game, c.in_game);
        EXPECT_EQ(t.frame, 77u);
        EXPECT_TRUE(t.joy_up && t.joy_right && !t.joy_down && !t.joy_left);
        EXPECT_TRUE(t.button[0] && !t.button[1] && t.start && t.coin);
    }
}

TEST(EmuThread, HoldsClearTheirBitsOnTheirFrames) {
    std::unique_ptr<vexa_machine_t> m(new vexa_machine_t());
    const std::vector<Press> presses = {{'1', 100, 110}, {'5', 50, 60}, {'r', 0, 0}, {'q', 0, 200}};
    struct Case {
        int frame;
        uint16_t buttons, joy;
        uint8_t coins;
    };
    const Case cases[] = {{0, 0xFFFF, 0xFFF7, 0xFE},   {49, 0xFFFF, 0xFFFF, 0xFE},
                          {50, 0xFFFF, 0xFFFF, 0xEE},  {60, 0xFFFF, 0xFFFF, 0xEE},
                          {99, 0xFFFF, 0xFFFF, 0xFE},  {100, 0xEFFF, 0xFFFF, 0xFE},
                          {110, 0xEFFF, 0xFFFF, 0xFE}, {111, 0xFFFF, 0xFFFF, 0xFE}};
    for (const Case& c : cases) {
        m->input_buttons = 0xFFFF;
        m->input_joy = 0xFFFF;
        m->input_coins = 0xFE;
        qv_apply_holds(presses, c.frame, m.get());
        EXPECT_EQ(m->input_buttons, c.buttons) << c.frame;
        EXPECT_EQ(m->input_joy, c.joy) << c.frame;
        EXPECT_EQ(m->input_coins, c.coins) << c.frame;
    }
}

TEST(EmuThread, RunsWholeFramesOfTheClockAndLeavesAFrame) {
    Board b;
    EmuShared sh;
    AsyncRender render(b.m.get());
    // Half a second of the injected clock holds 29 whole frame periods.
    run_emu(b, sh, render, 500 * MS, nullptr, {{'1', 0, 1000}});
    const uint64_t want = uint64_t(500 * MS / FRAME_PERIOD_NS);
    EXPECT_GE(b.m->frame, want - 1);
    EXPECT_LE(b.m->frame, want);
    EXPECT_EQ(uint64_t(sh.frames_done.load()), b.m->frame);
    {
        std::lock_guard<std::mutex> lock(sh.telemetry_mutex);
        EXPECT_EQ(sh.telemetry.frame, b.m->frame);
        EXPECT_TRUE(sh.telemetry.start); // the hold reached the board
    }
    {
        std::lock_guard<std::mutex> lock(sh.stats_mutex);
        EXPECT_EQ(sh.timing.count, b.m->frame); // one frame per pass on this clock
    }
    std::vector<uint32_t> frame;
    int scale = 0;
    ASSERT_TRUE(wait_frame(render, frame, &scale));
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(frame.size(), size_t(320 * 224));
}

namespace {
bool render_idle(AsyncRender& r) {
    std::lock_guard<std::mutex> lock(r.mutex);
    return !r.busy;
}
void wait_render_idle(AsyncRender& r) {
    for (int i = 0; i < 20000 && !render_idle(r); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST(EmuThread, EachPostCarriesTheStateOfTheFrameJustRun) {
    Board b(counting_set());
    EmuShared sh;
    AsyncRender render(b.m.get());
    int64_t last_frames = 0;
    int checked = 0;
    // At every sleep the render thread is let finish, so each frame's post finds it idle.
    run_emu(b, sh, render, 300 * MS, [&](FakeClock&, EmuShared& s) {
        wait_render_idle(render);
        const int64_t frames = s.frames_done.load();
        if (frames == last_frames) return;
        last_frames = frames;
        std::lock_guard<std::mutex> lock(render.mutex);
        EXPECT_EQ(render.snapshot.pal[1], b.m->pal[1]) << "after frame " << frames;
        checked++;
    });
    EXPECT_GE(checked, 15);
    EXPECT_EQ(b.m->pal[1], uint8_t(b.m->frame)) << "the handler counts every frame";
    // The frame left for the main loop is the newest: its background has the newest count.
    wait_render_idle(render);
    std::vector<uint32_t> frame;
    int scale = 0;
    ASSERT_TRUE(render.take(frame, &scale));
    EXPECT_EQ(frame[0] >> 24, b.m->pal[1]);
    EXPECT_FALSE(render.take(frame, &scale)) << "one finished frame, taken once";
}

TEST(EmuThread, AStallRunsAtMostFiveFrames) {
    Board b;
    EmuShared sh;
    AsyncRender render(b.m.get());
    uint64_t frames_at_stall = 0;
    bool stalled = false;
    run_emu(b, sh, render, 2 * 1'000'000'000ull, [&](FakeClock& c, EmuShared&) {
        if (!stalled && c.t >= 200 * MS) {
            stalled = true;
            frames_at_stall = uint64_t(sh.frames_done.load());
            c.t += 1'000'000'000; // the machine stalls for a second
        }
    });
    // Before the stall about 11 frames; the second of stall gives five; then 0.8 s more.
    const double expected = double(frames_at_stall) + 5 + (2e9 - 1.2e9 - 200 * MS * 0) / FRAME_PERIOD_NS;
    EXPECT_LE(double(b.m->frame), expected + 2) << frames_at_stall;
    EXPECT_GE(double(b.m->frame), double(frames_at_stall) + 5 + 0.8e9 / FRAME_PERIOD_NS - 3)
        << frames_at_stall;
}

TEST(EmuThread, PausingRunsNoFramesAndDropsTheMissedTime) {
    Board b;
    EmuShared sh;
    AsyncRender render(b.m.get());
    uint64_t at_pause = 0, at_resume = 0;
    run_emu(b, sh, render, 10'500 * MS, [&](FakeClock& c, EmuShared& s) {
        if (c.t >= 250 * MS && !s.paused && at_pause == 0) {
            s.paused = true;
            at_pause = uint64_t(s.frames_done.load());
        }
        if (c.t >= 10'250 * MS && s.paused) {
            s.paused = false;
            at_resume = uint64_t(s.frames_done.load());
        }
    });
    EXPECT_EQ(at_resume, at_pause); // ten paused seconds ran nothing
    // After the pause it goes on at the normal pace: about a quarter second's frames, not 590.
    const uint64_t after = b.m->frame - at_resume;
    EXPECT_LE(after, uint64_t(250 * MS / FRAME_PERIOD_NS) + 1);
    EXPECT_GE(after, uint64_t(250 * MS / FRAME_PERIOD_NS) - 2);
}

TEST(AsyncRender, ScalesOfTheFinishedFrame) {
    Board b;
    AsyncRender render(b.m.get());
    struct Case {
        int scale;
        bool hd;
        int out_scale;
    };
    const Case cases[] = {{1, false, 1}, {1, true, 2}, {3, true, 3}, {4, false, 4}, {2, false, 2}};
    for (const Case& c : cases) {
        bool posted = false;
        while (!posted) {
            posted = render.post(c.scale, c.hd,
                                 [&](RenderSnapshot& s) { std::memcpy(s.pal, b.m->pal, sizeof s.pal); });
            if (!posted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<uint32_t> frame;
        int scale = 0;
        ASSERT_TRUE(wait_frame(render, frame, &scale));
        EXPECT_EQ(scale, c.out_scale) << c.scale << " hd " << c.hd;
        EXPECT_EQ(frame.size(), size_t(320 * c.out_scale) * size_t(224 * c.out_scale));
        // The alpha byte of every rendered pixel is opaque.
        EXPECT_EQ(frame[0] & 0xFF, 0xFFu);
    }
}

TEST(AsyncRender, AStopWithAPendingJobRendersNothing) {
    Board b;
    AsyncRender render(b.m.get());
    {
        std::lock_guard<std::mutex> lock(render.mutex);
        render.pending = true;
        render.busy = true;
        render.quit = true;
    }
    render.cv.notify_all();
    render.stop();
    std::vector<uint32_t> frame;
    int scale = 0;
    EXPECT_FALSE(render.take(frame, &scale));
    EXPECT_TRUE(render.front_buffer.empty());
}

TEST(AsyncRender, AFailedRenderLeavesNoFrame) {
    // A machine without graphics regions: the board video refuses every job.
    std::unique_ptr<vexa_machine_t> m(new vexa_machine_t());
    AsyncRender render(m.get());
    for (bool hd : {false, true}) {
        ASSERT_TRUE(render.post(2, hd, [](RenderSnapshot&) {}));
        for (int i = 0; i < 20000; i++) {
            std::lock_guard<std::mutex> lock(render.mutex);
            if (!render.busy) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<uint32_t> frame;
        int scale = 0;
        EXPECT_FALSE(render.take(frame, &scale)) << "hd " << hd;
        std::lock_guard<std::mutex> lock(render.mutex);
        EXPECT_FALSE(render.busy) << "the next job may be posted";
        EXPECT_TRUE(render.front_buffer.empty());
    }
    EXPECT_EQ(render.failed_renders, 2u);
}
