// The output path: ES5505 samples through the DSP worker (or inline) to 48 kHz frames, the
// resampler, the gains, saturation, the output ring, and the worker's equality with inline runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sched.h>
#include <vector>

#include "sound/es5510_asm.h"
#include "support/soundbus/soundbus.h"

using namespace es5510_asm;

namespace {

constexpr int CYCLES_10MS = 152381;

struct Audio {
    TestBoard t;
    explicit Audio(bool worker) : t(worker) {}
    void es(int reg, uint16_t v) { t.wr16(0x200000 + 2 * uint32_t(reg), v); }
    // Voice v plays a steady value forever on a pair: a loop over words 0-63 of a constant, every
    // filter stage preset so the low-pass filters pass the value exactly.
    void dc_voice(int v, int pair, int16_t value, uint8_t vol = 0x80) {
        t.samples.fill(0, 0, 66, value);
        es(15, uint16_t(v));
        es(1, 0x400);
        es(2, 0);
        es(3, 0);
        es(4, 0);
        es(5, 0x40 << 9 & 0xFFFF);
        es(6, 0xFFF0);
        es(7, 0xFFF0);
        es(8, uint16_t(vol << 8));
        es(9, uint16_t(vol << 8));
        es(15, uint16_t(32 + v));
        for (int r = 1; r <= 6; r++) es(r, uint16_t(value));
        es(15, uint16_t(v));
        es(0, uint16_t(0x0C08 | pair << 8)); // low-pass filters, looping, running
    }
    // Voice 0 plays a looping ramp on pair 0, so that every sample command differs from the last.
    void ramp_voice() {
        t.samples.ramp(0, 0x1000, 0x800, -12000, 13);
        es(15, 0);
        es(1, 0x300);
        es(2, 0x0020);
        es(3, 0);
        es(4, 0x002F);
        es(5, 0xFFE0);
        es(10, 0x0020);
        es(11, 0);
        es(6, 0x8000);
        es(7, 0xF000);
        es(0, 0x0408);
    }
    void host(int reg, uint8_t b) { t.wr8(0x260001 + 2 * uint32_t(reg), b); }
    void dsp_program(const std::vector<Ins>& code) {
        HostWrite w = [this](int reg, uint8_t b) { host(reg, b); };
        for (size_t i = 0; i < code.size(); i++) load_instruction(w, int(i), code[i].word());
    }
    void dsp_run(bool on) { t.wr8(on ? 0x28001D : 0x28001F, 0x40); }
    // The bus at the board's current time, as if the sound CPU stood there.
    void at_now() { t.b->cpu_cycles = t.b->target_cycles; }
    std::vector<int16_t> render_all() {
        std::vector<int16_t> out(size_t(oq_audio_pending(t.b)) * 2);
        const int n = oq_render(t.b, out.data(), int(out.size() / 2));
        out.resize(size_t(n) * 2);
        return out;
    }
};

class AudioOut : public ::testing::TestWithParam<bool> {};

TEST_P(AudioOut, SilenceWhenEverythingIsStopped) {
    Audio a(GetParam());
    oq_run(a.t.b, CYCLES_10MS);
    const std::vector<int16_t> out = a.render_all();
    // Frames at every 1/48,000 s up to the latest sample: about 480 for 10 ms.
    EXPECT_NEAR(int(out.size() / 2), 480, 1);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0) << "sample " << i;
}

TEST_P(AudioOut, FramesFollowTheOutputClockWhateverTheSampleRate) {
    for (int active : {31, 7, 0}) {
        Audio a(GetParam());
        a.es(13, uint16_t(active));
        oq_run(a.t.b, SOUND_CPU_HZ / 10);
        const int frames = oq_audio_pending(a.t.b);
        // Frame k stands at k x 15,238,090 audio units; all up to the last sample's time exist.
        const uint64_t last = a.t.b->prev_sample_time;
        EXPECT_EQ(uint64_t(frames), last / SOUND_CPU_HZ + 1) << "active " << active;
        EXPECT_NEAR(frames, 4800, 2) << "active " << active;
    }
}

TEST_P(AudioOut, DryPairReachesTheOutputWithTheGainTwice) {
    Audio a(GetParam());
    a.dc_voice(4, 0, 0x4000); // pair-0 sum 1024 per side
    oq_run(a.t.b, CYCLES_10MS);
    const std::vector<int16_t> out = a.render_all();
    ASSERT_GT(out.size(), 100u);
    EXPECT_EQ(out[0], 0) << "the first frame interpolates from silence with f = 0";
    // 1024 x 0.01125 x 3.125 = 36 in, then 36 x 0.5 x 3.125 = 56.25 out.
    for (size_t i = 4; i < out.size(); i++) ASSERT_EQ(out[i], 56) << "sample " << i;
    // The right gain alone drops: attenuation 63 on the right channel.
    a.at_now();
    a.t.wr8(0x340000, 0x07);
    a.t.wr8(0x340002, 0x00);
    oq_run(a.t.b, CYCLES_10MS);
    const std::vector<int16_t> later = a.render_all();
    ASSERT_GT(later.size(), 100u);
    EXPECT_EQ(later[later.size() - 2], 56);
    // 1024 x 0.01125 x 0.0625 x 0.5 x 0.0625 = 0.0225: truncated to 0.
    EXPECT_EQ(later[later.size() - 1], 0);
}

TEST_P(AudioOut, EffectPairsNeedTheDspToBeReleasedWithAProgram) {
    Audio a(GetParam());
    a.dc_voice(9, 1, 0x4000); // pair 1: the ES5510's first serial input
    a.dsp_program({[] {
                       Ins i;
                       i.a = OUTL;
                       i.b = SER1L;
                       return i;
                   }(),
                   [] {
                       Ins i;
                       i.a = OUTR;
                       i.b = SER1R;
                       return i;
                   }(),
                   end()});
    oq_run(a.t.b, CYCLES_10MS);
    std::vector<int16_t> out = a.render_all();
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], 0) << "halted DSP, sample " << i;
    a.at_now();
    a.dsp_run(true);
    oq_run(a.t.b, CYCLES_10MS);
    out = a.render_all();
    ASSERT_GT(out.size(), 100u);
    for (size_t i = 8; i < out.size(); i++) ASSERT_EQ(out[i], 56) << "pass-through, sample " << i;
    // Halting it again keeps its last output.
    a.at_now();
    a.dsp_run(false);
    a.es(15, 9);
    a.es(0, 0x0003);
    oq_run(a.t.b, CYCLES_10MS);
    out = a.render_all();
    EXPECT_EQ(out.back(), 56);
}

Ins move(int dest, int src) {
    Ins i;
    i.a = dest;
    i.b = src;
    return i;
}

TEST_P(AudioOut, SumsClampTo20BitsAndTheOutputTo16) {
    struct Case {
        int16_t value;
        int16_t expect;
    };
    // Two full-volume voices per pair sum to far more than 20 bits: each pair clamps to
    // 524,287 (-524,288), which is 18,431 (-18,432) on the serial inputs and 18,432 dry. Dry
    // and effect together, times 0.5 x 3.125, pass 16 bits.
    const Case cases[] = {{0x7FFF, 32767}, {-0x8000, -32768}};
    for (const Case& k : cases) {
        Audio a(GetParam());
        for (int v = 0; v < 4; v++) a.dc_voice(v, v / 2, k.value, 0xFF);
        a.dsp_program({move(OUTL, SER1L), move(OUTR, SER1R), end()});
        a.dsp_run(true);
        oq_run(a.t.b, CYCLES_10MS / 10);
        const std::vector<int16_t> out = a.render_all(); // drains: the DSP state is ours now
        ASSERT_EQ(a.t.b->es5510.ser[6], k.value > 0 ? 18431 : -18432);
        ASSERT_GT(out.size(), 10u);
        EXPECT_EQ(out.back(), k.expect);
    }
}

TEST_P(AudioOut, FullRingKeepsTheNewestFrames) {
    Audio a(GetParam());
    a.dc_voice(0, 0, 0x4000);
    for (int i = 0; i < 150; i++) oq_run(a.t.b, CYCLES_10MS); // 1.5 s: about 72,000 frames
    EXPECT_EQ(oq_audio_pending(a.t.b), 65536);
    const uint64_t produced = a.t.b->prev_sample_time / SOUND_CPU_HZ + 1;
    EXPECT_EQ(a.t.b->ring_read, uint32_t(produced - 65536));
}

TEST_P(AudioOut, RenderCopiesAcrossTheEndOfTheRing) {
    Audio a(GetParam());
    oq_audio_pending(a.t.b); // idle worker: the ring is the caller's now
    for (uint32_t i = 0; i < OQ_AUDIO_RING; i++) {
        a.t.b->audio_ring[2 * i] = int16_t(i);
        a.t.b->audio_ring[2 * i + 1] = int16_t(~i);
    }
    a.t.b->ring_read = 65000;
    a.t.b->ring_count = 1000;
    std::vector<int16_t> out(2000, 7);
    EXPECT_EQ(oq_render(a.t.b, out.data(), 0), 0);
    EXPECT_EQ(oq_render(a.t.b, out.data(), -5), 0);
    EXPECT_EQ(oq_render(a.t.b, out.data(), 1000), 1000);
    for (uint32_t k = 0; k < 1000; k++) {
        const uint32_t slot = (65000 + k) & 0xFFFF;
        ASSERT_EQ(out[2 * k], int16_t(slot)) << "frame " << k;
        ASSERT_EQ(out[2 * k + 1], int16_t(~slot)) << "frame " << k;
    }
    EXPECT_EQ(a.t.b->ring_read, 464u);
    EXPECT_EQ(oq_render(a.t.b, out.data(), 10), 0);
    a.t.b->ring_count = 700;
    std::vector<int16_t> few(2000, 7);
    EXPECT_EQ(oq_render(a.t.b, few.data(), 1000), 700);
    EXPECT_EQ(few[1400], 7) << "the rest of the buffer is left as it was";
    EXPECT_EQ(oq_audio_pending(a.t.b), 0);
}

INSTANTIATE_TEST_SUITE_P(WorkerAndInline, AudioOut, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return i.param ? "Worker" : "Inline";
                         });

// A busy mix: looping ramps on all four pairs, an echo through the delay RAM, and changes made
// between samples (volume, voice count, program, halt line). Returns every frame.
std::vector<int16_t> busy_mix(bool worker) {
    Audio a(worker);
    a.t.samples.ramp(0, 0x1000, 0x800, -12000, 13);
    for (int v = 0; v < 8; v++) {
        a.es(15, uint16_t(v));
        a.es(1, uint16_t(0x300 + 0x66 * v));
        a.es(2, 0x0020);
        a.es(3, 0);
        a.es(4, 0x002F);
        a.es(5, 0xFFE0);
        a.es(10, 0x0020);
        a.es(11, 0);
        a.es(6, uint16_t(0x8000 + 0x400 * v));
        a.es(7, uint16_t(0xF000 - 0x800 * v));
        a.es(0, uint16_t((v & 3) << 8 | (v & 1 ? 0x18 : 0x08) | (v & 2 ? 0x0C00 : 0x0400)));
    }
    // Echo: out = in + delayed in, the delay line written with the input.
    a.host(0, 0);
    a.host(1, 0);
    a.host(2, 0);
    HostWrite w = [&a](int reg, uint8_t b) { a.host(reg, b); };
    load_register(w, MEMSIZ, 0);
    load_register(w, DLENGTH, 0x2000);
    load_register(w, 3, 0x1000); // instruction 3 reads 0x1000 words behind
    Ins in_to_fifo;
    in_to_fifo.b = SER1L;
    in_to_fifo.a = 40;
    in_to_fifo.sel = 7; // ALU result to register and FIFO
    Ins wr;
    wr.mode = DLY_WRITE;
    Ins nop1;
    Ins rd;
    rd.mode = DLY_READ;
    Ins wait;
    Ins mix;
    mix.op = ADD_SAT;
    mix.a = 40;
    mix.sel = 9; // operand A from the delay-RAM input
    Ins out;
    out.a = OUTL;
    out.b = 40;
    Ins outr;
    outr.a = OUTR;
    outr.b = SER2R;
    a.dsp_program({in_to_fifo, wr, nop1, rd, wait, mix, out, outr, end()});
    a.dsp_run(true);
    std::vector<int16_t> all;
    for (int step = 0; step < 40; step++) {
        oq_run(a.t.b, 7919 + 13 * step);
        a.at_now();
        if (step == 10) a.es(13, 15);
        if (step == 20) {
            a.t.wr8(0x340000, 0x06);
            a.t.wr8(0x340002, 0x30);
        }
        if (step == 25) load_register(w, 3, 0x0800);
        if (step == 30) a.dsp_run(false);
        if (step == 33) a.dsp_run(true);
        if (step % 7 == 0) {
            std::vector<int16_t> part = a.render_all();
            all.insert(all.end(), part.begin(), part.end());
        }
    }
    std::vector<int16_t> part = a.render_all();
    all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(AudioWorker, OutputEqualsTheInlineRunBitForBit) {
    const std::vector<int16_t> inline_out = busy_mix(false);
    const std::vector<int16_t> worker_out = busy_mix(true);
    ASSERT_EQ(inline_out.size(), worker_out.size());
    size_t nonzero = 0;
    for (size_t i = 0; i < inline_out.size(); i++) {
        ASSERT_EQ(worker_out[i], inline_out[i]) << "sample " << i << " of " << inline_out.size();
        nonzero += inline_out[i] != 0;
    }
    EXPECT_GT(nonzero, inline_out.size() / 4) << "the mix should not be silent";
}

TEST(AudioWorker, EnvironmentChoosesTheWorker) {
    struct Case {
        const char* value; // null: unset
        bool worker;
    };
    const Case cases[] = {{nullptr, true}, {"1", true}, {"0", false},
                          {"7x", true},    {"", false}, {"00", false}};
    const std::vector<uint8_t> rom = soundbus_program_rom();
    SampleRom samples;
    for (const Case& k : cases) {
        if (k.value)
            setenv("KZ_AUDIO_THREAD", k.value, 1);
        else
            unsetenv("KZ_AUDIO_THREAD");
        oq_board_t* b = oq_create(rom.data(), samples.data());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->worker_running, k.worker) << (k.value ? k.value : "unset");
        oq_destroy(b);
    }
    unsetenv("KZ_AUDIO_THREAD");
    oq_destroy(nullptr);
}

// Sound-CPU cycles of one ES5505 sample.
constexpr int CYCLES_PER_SAMPLE = 512;

// Waits until the worker sleeps on its condition variable; only a signal wakes it from there.
void wait_idle(oq_board_t* b) {
    while (!b->worker_idle.load()) sched_yield();
}

std::vector<int16_t> ring_frames(const oq_board_t* b) {
    std::vector<int16_t> v;
    for (uint32_t k = 0; k < b->ring_count; k++) {
        const uint32_t slot = (b->ring_read + k) & (OQ_AUDIO_RING - 1);
        v.push_back(b->audio_ring[2 * slot]);
        v.push_back(b->audio_ring[2 * slot + 1]);
    }
    return v;
}

TEST(AudioWorker, StopAppliesWhatIsQueuedAndJoins) {
    Audio inline_run(false), a(true);
    for (Audio* x : {&inline_run, &a}) {
        x->ramp_voice();
        oq_run(x->t.b, 40 * CYCLES_PER_SAMPLE);
    }
    oq_audio_pending(a.t.b);
    wait_idle(a.t.b);
    // Fewer commands than wake an idle worker: they wait in the ring until the stop.
    for (Audio* x : {&inline_run, &a}) oq_run(x->t.b, 20 * CYCLES_PER_SAMPLE);
    const uint32_t waiting = a.t.b->cmd_write.load() - a.t.b->cmd_read.load();
    ASSERT_GE(waiting, 19u);
    ASSERT_LT(waiting, 64u);
    oq_stop_worker(a.t.b);
    EXPECT_EQ(a.t.b->worker_running, 0);
    EXPECT_EQ(a.t.b->cmd_read.load(), a.t.b->cmd_write.load()) << "every queued command applied";
    oq_audio_pending(inline_run.t.b);
    EXPECT_EQ(ring_frames(a.t.b), ring_frames(inline_run.t.b));
    // Stopped, the board goes on inline and is destroyed without a worker.
    oq_run(a.t.b, 10 * CYCLES_PER_SAMPLE);
    EXPECT_EQ(a.t.b->cmd_read.load(), a.t.b->cmd_write.load());
}

TEST(AudioWorker, FullCommandRingMakesTheProducerWait) {
    Audio inline_run(false), a(true);
    for (Audio* x : {&inline_run, &a}) x->ramp_voice();
    oq_audio_pending(a.t.b);
    wait_idle(a.t.b);
    // Told it is busy, the sleeping worker is not woken by commits: only a full ring wakes it, so
    // a producer that did not wait for a free slot would overwrite commands not yet applied.
    a.t.b->worker_idle.exchange(0);
    // 20,000 samples in one call: more than the command ring holds.
    for (Audio* x : {&inline_run, &a}) oq_run(x->t.b, 20000 * CYCLES_PER_SAMPLE);
    EXPECT_LE(a.t.b->cmd_write.load() - a.t.b->cmd_read.load(), OQ_DSP_RING);
    const std::vector<int16_t> want = inline_run.render_all();
    const std::vector<int16_t> got = a.render_all();
    EXPECT_NEAR(double(got.size() / 2), 20000.0 * CYCLES_PER_SAMPLE * 48000 / SOUND_CPU_HZ, 2);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i]) << "sample " << i;
}

} // namespace
