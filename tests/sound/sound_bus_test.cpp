// The sound CPU's address map, the ES5505 lanes and voice count as the bus sees them, the voice
// banks, the volume controller and the ES5510 host port.
#include <gtest/gtest.h>

#include "support/soundbus/soundbus.h"

namespace {

// Five addresses reach RAM byte 0, so the 64 KB repeats through 0x03FFFF and again at 0xFF0000.
// 0x1010000 is there to show that address bits above 23 don't count.
TEST(SoundBus, RamMirrorsRomAndUnmappedSpace) {
    TestBoard t;
    t.rom[OQ_PROGRAM_BASE + 0x1234] = 0xA5;
    t.wr8(0x010000, 0x42);
    for (uint32_t a : {0x000000u, 0x020000u, 0x030000u, 0xFF0000u, 0x1010000u})
        EXPECT_EQ(t.rd8(a), 0x42u) << std::hex << a;
    t.wr16(0x00FFFE, 0xBEEF);
    // Read back through the top mirror: the word must sit in the same two RAM bytes whichever
    // window reaches it.
    EXPECT_EQ(t.rd16(0xFFFFFE), 0xBEEFu);
    // RAM byte 1 still holds the reset vector's 0x01.
    EXPECT_EQ(oq_kelvara_bus.read32(t.b, 0x00FFFE), 0xBEEF4201u) << "a long wraps inside the RAM";
    EXPECT_EQ(t.rd8(0xC00000), 0x00u) << "ROM byte 0x100000: the stack pointer's top byte";
    EXPECT_EQ(t.rd8(0xC01234), 0xA5u);
    t.wr8(0xC01234, 0x00);
    EXPECT_EQ(t.rd8(0xC01234), 0xA5u) << "ROM ignores writes";
    for (uint32_t a : {0x040000u, 0x400000u, 0x300001u, 0x340000u, 0xC80000u})
        EXPECT_EQ(t.rd8(a), 0xFFu) << std::hex << a;
    // The two bytes decode separately: 0x03FFFF is RAM byte 0xFFFF, holding the 0xEF of 0xBEEF
    // above, and 0x040000 is unmapped and gives 0xFF.
    EXPECT_EQ(t.rd16(0x03FFFF), 0xEFFFu) << "a word across the end of the RAM window";
}

TEST(SoundBus, Es5505RegistersByWordAndByLane) {
    TestBoard t;
    t.wr16(0x200002, 0x1234); // register 1, freq
    EXPECT_EQ(t.rd16(0x200002), 0x1234u);
    EXPECT_EQ(t.rd8(0x200002), 0x12u);
    EXPECT_EQ(t.rd8(0x200003), 0x34u);
    t.wr8(0x200003, 0xFF); // low lane only
    // The high lane keeps its 0x12, and bit 0 of this register isn't stored, so 0xFF reads back as
    // 0xFE.
    EXPECT_EQ(t.rd16(0x200002), 0x12FEu);
    oq_kelvara_bus.write32(t.b, 0x200000, 0x00000ABCu); // register 0 then register 1
    EXPECT_EQ(t.b->es5505.voice[0].control, 0x0000);
    EXPECT_EQ(t.b->es5505.voice[0].freq, 0x0ABC);
    t.wr16(0x20001E, 0x0005); // page 5
    // The low word goes out first here, yet each half must still land at its own address: 0x0003
    // in register 0, 0x0400 in register 1. The page written above steers both to voice 5.
    oq_kelvara_bus.write32_pd(t.b, 0x200000, 0x00030400u);
    EXPECT_EQ(t.b->es5505.voice[5].control, 0x0003);
    EXPECT_EQ(t.b->es5505.voice[5].freq, 0x0400);
}

TEST(SoundBus, VoiceCountWritesRescheduleTheNextSample) {
    // `active` holds the voice count less one, so writing 0x0F for 16 voices leaves 15. The board
    // starts at 31.
    struct Case {
        const char* what;
        uint32_t address;
        uint8_t value;
        int active;
        bool rescheduled;
    };
    const Case cases[] = {
        {"low byte sets 16 voices", 0x20001B, 0x0F, 15, true},
        {"high byte is ignored", 0x20001A, 0x0F, 31, false},
        {"the same count changes nothing", 0x20001B, 0x1F, 31, false},
    };
    for (const Case& k : cases) {
        TestBoard t;
        oq_run(t.b, 100000);
        t.b->cpu_cycles = t.b->target_cycles; // as if the CPU stood here
        // Taken before the write, because the two cases that change nothing must leave exactly
        // this time in place.
        const uint64_t before = t.b->next_sample_time;
        t.wr8(k.address, k.value);
        EXPECT_EQ(t.b->es5505.active, k.active) << k.what;
        // Sample times are CPU cycles multiplied by AUDIO_RATE, so cycle 100000 is scaled before
        // one new period is added.
        const uint64_t expect =
            k.rescheduled ? 100000ull * AUDIO_RATE + es5505_sample_period(k.active) : before;
        EXPECT_EQ(t.b->next_sample_time, expect) << k.what;
    }
}

TEST(SoundBus, LongWritesKeepTheirWordOrder) {
    // Words at 0x28001C/0x28001E reach DUART registers 14 (set output bits) and 15 (clear them):
    // the last one decides the ES5510 halt line.
    TestBoard t;
    // Both halves carry the same bit, 0x0040, so only the order of the two writes can change the
    // result.
    oq_kelvara_bus.write32(t.b, 0x28001C, 0x00400040u);
    EXPECT_EQ(t.b->es5510.halt, 1) << "high word first: run, then halt";
    oq_kelvara_bus.write32_pd(t.b, 0x28001C, 0x00400040u);
    EXPECT_EQ(t.b->es5510.halt, 0) << "low word first: halt, then run";
}

TEST(SoundBus, VoiceBanks) {
    TestBoard t;
    // The voice is half the offset, rounded down: 0x03 gives voice 1 and 0x3F gives voice 31. Only
    // the low two bits of the value are kept, so 0xFE becomes bank 2.
    t.wr8(0x300003, 0xFE);
    t.wr8(0x30003F, 0x01);
    t.wr8(0x300004, 0x03); // even: ignored
    EXPECT_EQ(t.b->es5505.bank[1], 2);
    EXPECT_EQ(t.b->es5505.bank[31], 1);
    EXPECT_EQ(t.b->es5505.bank[2], 0);
}

// Control bits 0-1 pick the channel (2 left, 3 right) and bit 2 enables it. Data counts down from
// 0x3F: 0x3E is one step and 0x00 is 63. A side that a case doesn't touch stays at its starting
// 3.125. The expected gains are whole sixteenths, which a double holds exactly, so EXPECT_EQ is
// enough.
TEST(SoundBus, VolumeController) {
    struct Case {
        const char* what;
        uint8_t ctl, data;
        double left, right;
    };
    const Case cases[] = {
        {"left, enabled, no attenuation", 0x06, 0x3F, 3.125, 3.125},
        {"left, disabled", 0x02, 0x3F, 0.0, 3.125},
        {"channel 1 drives nothing", 0x01, 0x00, 3.125, 3.125},
        {"right, one step", 0x07, 0x3E, 3.125, 2.9375},
        {"right, most attenuation", 0x07, 0x00, 3.125, 0.0625},
        {"mute bit: 64 steps", 0x16, 0x3F, 0.0625, 3.125},
        {"bit 3: no attenuation", 0x0E, 0x00, 3.125, 3.125},
        {"control keeps 5 bits", 0xE6, 0x3E, 2.9375, 3.125},
    };
    for (const Case& k : cases) {
        TestBoard t;
        t.wr8(0x340000, k.ctl);
        t.wr8(0x340002, k.data);
        // If this byte were taken as data, the cases that write 0x3F would no longer show full
        // gain.
        t.wr8(0x340003, 0x00); // odd: ignored
        EXPECT_EQ(t.b->gain[0], k.left) << k.what;
        EXPECT_EQ(t.b->gain[1], k.right) << k.what;
    }
}

TEST(SoundBus, Es5510HostPortThroughTheBus) {
    // The same traffic must give the same answers with and without the worker, so the whole
    // sequence runs once each way.
    for (bool worker : {false, true}) {
        TestBoard t(worker);
        ASSERT_EQ(t.b->worker_running, worker);
        t.wr8(0x260001, 0x12); // host register 0
        t.wr8(0x260003, 0x34);
        t.wr8(0x260005, 0x56);
        // Register n sits at 0x260001 + 2n, so 160 is offset 0x140. Writing 5 here stores the
        // three bytes above, high byte first, as 0x123456 in gpr[5].
        t.wr8(0x260141, 0x05); // register 160: store register 5
        t.wr8(0x260000, 0x99); // even: ignored
        EXPECT_EQ(t.rd8(0x260001), 0x12u) << "worker " << worker;
        EXPECT_EQ(t.rd8(0x260005), 0x56u) << "worker " << worker;
        EXPECT_EQ(t.rd8(0x26002D), 0x27u) << "worker " << worker;
        EXPECT_EQ(t.rd8(0x260000), 0xFFu) << "worker " << worker;
        // The host reads above must already be right before this call; the chip's own register is
        // looked at only after it.
        oq_audio_pending(t.b);
        EXPECT_EQ(t.b->es5510.gpr[5], 0x123456u) << "worker " << worker;
    }
}

} // namespace
