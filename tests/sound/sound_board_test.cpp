// The sound board's lifecycle and run loop on the real interpreter: reset line, context swap,
// slices cut at timer events, the level-6 interrupt, and the shared RAM seen from both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cpu/m68kcpu.h"
#include "support/soundbus/soundbus.h"

namespace {

// Sound-CPU time of every vector fetch at a given address, and reset-vector fetches.
struct Watch {
    uint32_t vector_at = 0;
    std::vector<uint64_t> vector_times;
    int reset_fetches = 0;
    bool ack_in_handler = false;
    Watch() {
        soundbus_watch([this](oq_board_t* b, uint32_t a, int size, bool write) {
            if (write || size != 32) return;
            if (a == 0) reset_fetches++;
            if (vector_at && a == vector_at) {
                vector_times.push_back(oq_now(b));
                // Stands in for the handler's acknowledge: the DUART's stop command.
                if (ack_in_handler) oq_kelvara_bus.read8(b, 0x28001F);
            }
        });
    }
    ~Watch() { soundbus_watch(nullptr); }
};

std::vector<uint8_t> live_context() {
    std::vector<uint8_t> c(m68k_context_size());
    m68k_get_context(c.data());
    return c;
}

uint32_t sound_reg(oq_board_t* b, int reg) {
    return m68k_get_reg(b->cpu_ctx, reg);
}

TEST(SoundBoard, CreateRefusesNullRomsAndLeavesTheLiveCpuAlone) {
    soundbus_main_cpu_setup();
    const std::vector<uint8_t> before = live_context();
    TestBoard t;
    ASSERT_NE(t.b, nullptr);
    EXPECT_EQ(live_context(), before);
    EXPECT_EQ(t.b->reset_held, 1);
    EXPECT_EQ(t.b->duart.ivr, 0x0F);
    EXPECT_EQ(t.b->gain[0], 3.125);
    EXPECT_EQ(t.b->next_sample_time, 24576738u);
    EXPECT_EQ(t.b->ram[4], 0x00);
    EXPECT_EQ(t.b->ram[5], 0xC0);
    EXPECT_EQ(t.b->ram[6], 0x01);
    EXPECT_EQ(m68k_get_reg(t.b->cpu_ctx, M68K_REG_CPU_TYPE), unsigned(M68K_CPU_TYPE_68000));
    EXPECT_EQ(oq_create(nullptr, t.samples.data()), nullptr);
    EXPECT_EQ(oq_create(t.rom.data(), nullptr), nullptr);
}

TEST(SoundBoard, NonPositiveRunsChangeNothing) {
    TestBoard t;
    for (int n : {0, -1, -1000}) {
        EXPECT_EQ(oq_run(t.b, n), 0);
        EXPECT_EQ(t.b->target_cycles, 0u);
        EXPECT_EQ(t.b->cpu_cycles, 0u);
    }
}

TEST(SoundBoard, HeldResetKeepsTheCpuStillButTimeAndAudioMoveOn) {
    soundbus_main_cpu_setup();
    TestBoard t;
    EXPECT_EQ(oq_run(t.b, 152381), 152381); // 1/100 s
    EXPECT_EQ(t.b->cpu_cycles, 0u);
    EXPECT_EQ(t.b->target_cycles, 152381u);
    EXPECT_EQ(sound_reg(t.b, M68K_REG_PC), 0u);
    EXPECT_NEAR(oq_audio_pending(t.b), 480, 1);
}

TEST(SoundBoard, ReleaseRunsTheProgramFromTheResetVectorAndKeepsTheMainCpu) {
    soundbus_main_cpu_setup();
    Watch w;
    TestBoard t;
    oq_run(t.b, 5000);
    oq_set_reset(t.b, 0);
    EXPECT_EQ(t.b->cpu_cycles, 5000u) << "time in reset is not caught up";
    oq_set_reset(t.b, 0); // a second release without a hold pulses only once
    const std::vector<uint8_t> main_before = live_context();
    EXPECT_EQ(oq_run(t.b, 1000), 1000);
    EXPECT_EQ(live_context(), main_before) << "the main CPU's state record changed";
    EXPECT_EQ(oq_kelvara_active(), nullptr);
    EXPECT_EQ(w.reset_fetches, 1);
    // The idle program enabled interrupts and stopped.
    EXPECT_EQ(sound_reg(t.b, M68K_REG_PC), PROG_IDLE + 8);
    EXPECT_EQ(sound_reg(t.b, M68K_REG_SR), 0x2000u);
    EXPECT_EQ(sound_reg(t.b, M68K_REG_A7), 0x10000u);
    EXPECT_GE(t.b->cpu_cycles, 6000u);
    oq_run(t.b, 1000);
    EXPECT_EQ(w.reset_fetches, 1);
    // Release written again while the CPU runs, as the game does: nothing changes, the overshoot
    // is kept and no reset is pulsed.
    t.b->cpu_cycles = t.b->target_cycles + 5;
    oq_set_reset(t.b, 0);
    EXPECT_EQ(t.b->cpu_cycles, t.b->target_cycles + 5);
    EXPECT_EQ(t.b->reset_pending, 0);
    oq_run(t.b, 1000);
    EXPECT_EQ(w.reset_fetches, 1);
    // A hold after an overshoot puts the CPU's time back to the target; the next release pulses.
    t.b->cpu_cycles = t.b->target_cycles + 7;
    oq_set_reset(t.b, 1);
    EXPECT_EQ(t.b->cpu_cycles, t.b->target_cycles);
    oq_set_reset(t.b, 0);
    oq_run(t.b, 500);
    EXPECT_EQ(w.reset_fetches, 2);
}

TEST(SoundBoard, InterruptAcknowledgeAnswersWithTheDuartVectorOnlyInsideARun) {
    TestBoard t;
    EXPECT_EQ(irq_ack(6), M68K_INT_ACK_AUTOVECTOR) << "no board is active";
    // Inside a run: the vector fetch of a level-6 interrupt comes through ivr.
    Watch w;
    w.vector_at = 0x0F * 4;
    t.entry(PROG_IDLE);
    t.ram32(0x0F * 4, PROG_HANDLER_STOP);
    oq_set_reset(t.b, 0);
    oq_run(t.b, 200);
    t.wr8(0x28000D, 0x00); // preload 16
    t.wr8(0x28000F, 0x10);
    t.wr8(0x28000B, 0x08); // counter/timer interrupt
    t.wr8(0x280009, 0x60); // timer mode, X1
    oq_run(t.b, 1000);
    ASSERT_EQ(w.vector_times.size(), 1u);
    EXPECT_EQ(t.b->duart.irq_acked, 1);
    EXPECT_EQ(t.rd8(0x28001B), 0xBF) << "input port while the interrupt is acknowledged";
    EXPECT_EQ(sound_reg(t.b, M68K_REG_PC), PROG_HANDLER_STOP + 4);
    EXPECT_EQ(sound_reg(t.b, M68K_REG_SR) & 0x0700, 0x0700u);
    t.rd8(0x28001F); // stop command: acknowledge, the line falls
    EXPECT_EQ(t.rd8(0x28001B), 0xFF);
    EXPECT_EQ(irq_ack(5), M68K_INT_ACK_AUTOVECTOR);
}

TEST(SoundBoard, TimerInterruptsComeOnTimeWhateverTheSliceSize) {
    Watch w;
    w.vector_at = 0x40 * 4;
    w.ack_in_handler = true;
    TestBoard t;
    t.entry(PROG_IDLE);
    t.ram32(0x40 * 4, PROG_HANDLER_RTE);
    oq_set_reset(t.b, 0);
    oq_run(t.b, 100);
    const uint64_t t0 = t.b->cpu_cycles;
    t.wr8(0x280019, 0x40); // vector 0x40
    t.wr8(0x28000D, 0x03); // preload 1000
    t.wr8(0x28000F, 0xE8);
    t.wr8(0x28000B, 0x08);
    t.wr8(0x280009, 0x60);                         // timer mode: a full period is 2 x 1000 x 3.8095225 cycles
    for (int i = 0; i < 40; i++) oq_run(t.b, 997); // odd run lengths: the slices never line up by themselves
    const double period = 2 * 1000 * (SOUND_CPU_HZ / 4000000.0);
    ASSERT_EQ(w.vector_times.size(), 5u);
    for (size_t k = 0; k < w.vector_times.size(); k++) {
        const double due = double(t0) + (k + 1) * period;
        const double late = double(w.vector_times[k]) - due;
        EXPECT_GE(late, 0.0) << "interrupt " << k;
        EXPECT_LT(late, 4.0) << "interrupt " << k << " taken at " << w.vector_times[k];
    }
}

TEST(SoundBoard, SharedRamFromBothSides) {
    TestBoard t;
    oq_dpram_write8(t.b, 0, 0x5A);
    oq_dpram_write8(t.b, 2047, 0x77);
    oq_dpram_write8(t.b, 2048, 0x11); // ignored
    EXPECT_EQ(t.rd8(0x140000), 0x5A);
    EXPECT_EQ(t.rd8(0x140FFE), 0x77);
    EXPECT_EQ(t.rd8(0x140001), 0xFF);
    t.wr8(0x140002, 0x33);
    t.wr8(0x140003, 0x44); // odd byte: ignored
    EXPECT_EQ(oq_dpram_read8(t.b, 1), 0x33u);
    EXPECT_EQ(oq_dpram_read8(t.b, 2), 0u);
    EXPECT_EQ(oq_dpram_read8(t.b, 2048), 0xFFFFFFFFu);
    EXPECT_EQ(t.rd16(0x140000), 0x5AFFu);
}

TEST(SoundBoard, SecondBoardCannotBeCreatedWhileOneRuns) {
    Watch w;
    TestBoard t;
    oq_board_t* inner = reinterpret_cast<oq_board_t*>(1);
    int inner_run = -1;
    soundbus_watch([&](oq_board_t*, uint32_t, int, bool) {
        if (inner == reinterpret_cast<oq_board_t*>(1)) {
            inner = oq_create(t.rom.data(), t.samples.data());
            inner_run = oq_run(t.b, 100);
        }
    });
    oq_set_reset(t.b, 0);
    oq_run(t.b, 100);
    EXPECT_EQ(inner, nullptr);
    EXPECT_EQ(inner_run, 0);
}

TEST(SoundBoard, SoundProgramStartsVoicesAndTheDspThroughTheWorker) {
    soundbus_main_cpu_setup();
    const std::vector<uint8_t> main_before = live_context();
    TestBoard t(true);
    ASSERT_TRUE(t.b->worker_running);
    t.samples.fill(0, 0, 66, 0x4000);
    t.entry(PROG_VOICES);
    oq_dpram_write8(t.b, 0, 0x41);
    oq_set_reset(t.b, 0);
    std::vector<int16_t> out;
    for (int i = 0; i < 60; i++) {
        oq_run(t.b, 5000); // 300,000 cycles: about 19.7 ms
        std::vector<int16_t> part(2000);
        part.resize(size_t(oq_render(t.b, part.data(), 1000)) * 2);
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(live_context(), main_before);
    EXPECT_EQ(oq_dpram_read8(t.b, 1), 0x42u) << "the sound CPU answered through shared RAM";
    const int interrupts = t.b->ram[0x200] << 8 | t.b->ram[0x201];
    EXPECT_NEAR(interrupts, 300000 / 7619, 1);
    EXPECT_EQ(t.b->es5505.voice[4].control & 0x0F03, 0x0C00);
    EXPECT_EQ(t.b->es5505.voice[9].control & 0x0F03, 0x0D00);
    EXPECT_EQ(t.b->es5510.halt, 0);
    EXPECT_EQ(t.b->es5510.program[0], 0xFFFFEBF19030ull);
    EXPECT_NEAR(int(out.size() / 2), int(300000ull * AUDIO_RATE / SOUND_CPU_HZ), 2);
    // Each pair gives 1024 per side: 36 in, dry and effect each 36, out (36 + 36) x 0.5 x 3.125.
    ASSERT_GT(out.size(), 400u);
    for (size_t i = out.size() - 400; i < out.size(); i++)
        ASSERT_EQ(out[i], 112) << "sample " << i << " of " << out.size();
}

TEST(SoundBoard, ProfilingCountersGrowOnlyWhileOn) {
    for (bool worker : {false, true}) {
        TestBoard t(worker);
        t.entry(PROG_BUSY);
        oq_set_reset(t.b, 0);
        for (uint64_t& slot : kz_prof_ns) slot = 0;
        oq_run(t.b, 20000);
        oq_audio_pending(t.b);
        for (int s = KZ_PROF_SOUND_CPU; s <= KZ_PROF_ES5510; s++)
            EXPECT_EQ(kz_prof_ns[s], 0u) << "slot " << s << " while off";
        kz_prof_on = 1;
        oq_run(t.b, 20000);
        oq_audio_pending(t.b); // folds in the worker's share
        kz_prof_on = 0;
        for (int s = KZ_PROF_SOUND_CPU; s <= KZ_PROF_ES5510; s++)
            EXPECT_GT(kz_prof_ns[s], 0u) << "slot " << s << " worker " << worker;
        EXPECT_EQ(kz_prof_ns[KZ_PROF_MAIN_CPU], 0u);
        EXPECT_EQ(kz_prof_ns[KZ_PROF_OQ_RUN], 0u);
    }
    const int64_t a = kz_prof_now(), b = kz_prof_now();
    EXPECT_GE(b, a);
}

} // namespace
