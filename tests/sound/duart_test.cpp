// The DUART as a time table: counter/timer events in timer and counter mode, the tick length of
// each clock, a preload of 0, transmitter character times and the ES5510 halt line.
#include <gtest/gtest.h>

#include <cmath>

#include "support/soundbus/soundbus.h"

namespace {

constexpr double X1 = SOUND_CPU_HZ / 4000000.0; // 3.8095225 cycles
constexpr double X16 = SOUND_CPU_HZ / 250000.0; // 60.95236 cycles

struct Duart {
    TestBoard t;
    duart_t& d = t.b->duart;
    void wr(int reg, uint8_t v, uint64_t now) { duart_write(t.b, reg, v, now); }
    uint8_t rd(int reg, uint64_t now) { return duart_read(t.b, reg, now); }
    // isr bit 3 at a time, after the stop command cleared it at `from`.
    bool ct_ready(uint64_t now) {
        sync_duart(t.b, now);
        return d.isr & 0x08;
    }
    void preload(uint16_t p, uint64_t now) {
        wr(6, uint8_t(p >> 8), now);
        wr(7, uint8_t(p), now);
    }
};

TEST(Duart, TimerModeSetsTheReadyBitOncePerPeriod) {
    struct Case {
        const char* what;
        uint8_t acr;
        uint16_t preload;
        double tick;
    };
    const Case cases[] = {
        {"X1, preload 1000", 0x60, 1000, X1},
        {"X1/16, preload 10", 0x70, 10, X16},
        {"preload 0 times like 1", 0x60, 0, X1},
        {"X1, preload 1", 0x60, 1, X1},
    };
    for (const Case& k : cases) {
        Duart u;
        const uint64_t start = 100;
        u.preload(k.preload, start);
        u.wr(4, k.acr, start);
        ASSERT_TRUE(u.d.timer_running) << k.what;
        const double ticks = k.preload ? k.preload : 1;
        for (int period = 1; period <= 3; period++) {
            const double due = double(start) + 2 * period * ticks * k.tick;
            EXPECT_FALSE(u.ct_ready(uint64_t(std::floor(due - 0.01)))) << k.what << " period " << period;
            EXPECT_TRUE(u.ct_ready(uint64_t(std::ceil(due)))) << k.what << " period " << period;
            // The stop command acknowledges; in timer mode the timer keeps running.
            EXPECT_EQ(u.rd(15, uint64_t(std::ceil(due))), 0xFF);
            EXPECT_FALSE(u.d.isr & 0x08) << k.what;
            EXPECT_TRUE(u.d.timer_running) << k.what;
        }
    }
}

TEST(Duart, PreloadZeroDoesNotStallTheClock) {
    Duart u;
    u.wr(4, 0x60, 0);
    sync_duart(u.t.b, 1000000); // would never end with a zero period
    EXPECT_GT(u.d.next_event, 1000000.0);
    EXPECT_LE(u.d.next_event, 1000000.0 + X1);
}

TEST(Duart, AcrRewriteDoesNotRestartAndLeavingTimerModeStops) {
    Duart u;
    u.preload(1000, 0);
    u.wr(4, 0x60, 0);
    const double first = u.d.next_event;
    u.wr(4, 0x60, 500);
    EXPECT_EQ(u.d.next_event, first);
    u.wr(4, 0x00, 600);
    EXPECT_FALSE(u.d.timer_running);
}

TEST(Duart, CounterModeCountsDownAndStopsOnTheStopCommand) {
    Duart u;
    u.preload(100, 0);
    u.wr(4, 0x00, 0); // counter mode, X1
    EXPECT_FALSE(u.d.timer_running);
    u.rd(14, 1000); // start command
    ASSERT_TRUE(u.d.timer_running);
    const double due = 1000 + 100 * X1;
    EXPECT_FALSE(u.ct_ready(uint64_t(due)));
    EXPECT_TRUE(u.ct_ready(uint64_t(due) + 1));
    // Halfway through the next 65,535-tick round the count reads about half.
    const uint64_t mid = uint64_t(due + 32768 * X1);
    const unsigned count = unsigned(u.rd(6, mid)) << 8 | u.rd(7, mid);
    EXPECT_NEAR(int(count), 32767, 1);
    u.rd(15, mid);
    EXPECT_FALSE(u.d.timer_running);
    EXPECT_FALSE(u.d.isr & 0x08);
    EXPECT_EQ(u.rd(6, mid + 100), 0);
    // Counter modes clocked by a transmitter have no clock: start does not run them.
    u.wr(4, 0x10, mid);
    u.rd(14, mid);
    EXPECT_FALSE(u.d.timer_running);
}

TEST(Duart, TimerOutputFollowsOnThePortWhenConfigured) {
    Duart u;
    u.wr(13, 0x04, 0); // OP3 is the counter/timer output
    u.preload(10, 0);
    u.wr(4, 0x60, 0);
    sync_duart(u.t.b, uint64_t(std::ceil(10 * X1)));
    EXPECT_EQ(u.d.op & 0x08, 0x08);
    sync_duart(u.t.b, uint64_t(std::ceil(20 * X1)));
    EXPECT_EQ(u.d.op & 0x08, 0x00);
}

TEST(Duart, TransmitterCharacterTimes) {
    struct Case {
        const char* what;
        uint8_t acr, csr, mr1;
        uint16_t preload;
        double busy; // cycles; infinity when it never becomes ready
    };
    const double never = INFINITY;
    const Case cases[] = {
        // 50 baud on the 4 MHz crystal gives 54 (integer), 8 data bits, no parity: 10 bits.
        {"50 baud, no parity", 0x00, 0x00, 0x13, 0, SOUND_CPU_HZ / 54.0 * 10},
        {"with parity", 0x00, 0x00, 0x03, 0, SOUND_CPU_HZ / 54.0 * 11},
        // 38,400 x 4,000,000 needs 64 bits: 41,666 characters per second.
        {"38,400 baud", 0x00, 0x0C, 0x13, 0, SOUND_CPU_HZ / 41666.0 * 10},
        {"19,200 baud from set 1", 0x80, 0x0C, 0x13, 0, SOUND_CPU_HZ / 20833.0 * 10},
        {"counter/timer clock", 0x60, 0x0D, 0x13, 10, SOUND_CPU_HZ / 12500.0 * 10},
        {"counter/timer, preload 0", 0x60, 0x0D, 0x13, 0, SOUND_CPU_HZ / 125000.0 * 10},
        {"unclocked counter mode never ready", 0x10, 0x0D, 0x13, 10, never},
        {"rate 15, 5 data bits, no parity", 0x00, 0x0F, 0x10, 0, SOUND_CPU_HZ / 1000000.0 * 7},
    };
    for (const Case& k : cases) {
        Duart u;
        u.preload(k.preload, 0);
        u.wr(4, k.acr, 0);
        u.wr(2, 0x10, 0); // reset the mode pointer
        u.wr(0, k.mr1, 0);
        u.wr(1, k.csr, 0);
        u.wr(2, 0x04, 0); // enable the transmitter
        EXPECT_EQ(u.rd(1, 0), 0x0C) << k.what << ": ready while idle";
        u.wr(3, 'x', 1000);
        if (std::isinf(k.busy)) {
            EXPECT_TRUE(std::isinf(u.d.chan[0].tx_ready_at)) << k.what;
            continue;
        }
        EXPECT_DOUBLE_EQ(u.d.chan[0].tx_ready_at, 1000 + k.busy) << k.what;
        const uint64_t ready = uint64_t(std::ceil(1000 + k.busy));
        EXPECT_EQ(u.rd(1, ready - 1), 0) << k.what;
        EXPECT_EQ(u.rd(1, ready), 0x0C) << k.what;
        EXPECT_EQ(u.rd(5, ready) & 0x01, 0x01) << k.what << ": isr bit 0";
    }
}

TEST(Duart, DisabledTransmitterIgnoresWritesAndChannelBIsSeparate) {
    Duart u;
    u.wr(3, 'x', 0);
    EXPECT_EQ(u.d.chan[0].tx_ready_at, 0.0);
    EXPECT_EQ(u.rd(1, 10), 0);
    u.wr(10, 0x04, 0); // channel B on
    EXPECT_EQ(u.rd(9, 10), 0x0C);
    EXPECT_EQ(u.rd(5, 10), 0x10);
}

TEST(Duart, OutputPortBit6DrivesTheDspHaltLine) {
    Duart u; // no worker: commands apply at once
    EXPECT_EQ(u.t.b->es5510.halt, 1);
    u.wr(14, 0x40, 0);
    EXPECT_EQ(u.t.b->es5510.halt, 0);
    u.wr(14, 0x01, 0); // any write sends the line again
    EXPECT_EQ(u.t.b->es5510.halt, 0);
    u.wr(15, 0x40, 0);
    EXPECT_EQ(u.t.b->es5510.halt, 1);
}

TEST(Duart, PlainRegisterReads) {
    Duart u;
    u.wr(12, 0x55, 0);
    EXPECT_EQ(u.rd(12, 0), 0x55);
    EXPECT_EQ(u.rd(4, 0), 0x0F);
    EXPECT_EQ(u.rd(2, 0), 0xFF);
    EXPECT_EQ(u.rd(3, 0), 0x00);
    u.wr(8, 0xA1, 0); // channel B mode registers: MR1 then MR2
    u.wr(8, 0xB2, 0);
    u.wr(10, 0x10, 0);
    EXPECT_EQ(u.rd(8, 0), 0xA1);
    EXPECT_EQ(u.rd(8, 0), 0xB2);
    EXPECT_EQ(u.t.rd8(0x280018), 0xFF) << "even addresses read all ones";
}

} // namespace
