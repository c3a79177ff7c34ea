// The remaster chain: bypass arithmetic, crossfade ramp, filter responses, reverb echoes,
// limiter shape, and the guards against subnormal tails and non-finite gains.
#include "remaster/audio_remaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace {

// The object holds about 90 KB of delay lines; keep it off the test's stack.
std::unique_ptr<AudioRemaster> make(int rate = 48000) {
    return std::make_unique<AudioRemaster>(rate);
}

// Builds an interleaved buffer in the layout process() works on: left at index 2i, right at 2i +
// 1. The size is counted in samples, so 4 frames make 8 values, while process() takes the count in
// frames.
std::vector<int16_t> stereo(size_t frames, int16_t l, int16_t r) {
    std::vector<int16_t> v(2 * frames);
    for (size_t i = 0; i < frames; i++) v[2 * i] = l, v[2 * i + 1] = r;
    return v;
}

// Evaluates the section's transfer function on the unit circle. The denominator starts at 1.0, so
// the coefficients must already be divided by a0. At f = 0 the delay term z1 is 1, at rate / 2 it
// is -1, which is how the DC and Nyquist columns further down are checked. The section's own
// filter state plays no part.
std::complex<double> response(const Biquad& q, double f, double rate) {
    std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / rate);
    std::complex<double> z2 = z1 * z1;
    return (double(q.b0) + double(q.b1) * z1 + double(q.b2) * z2) /
           (1.0 + double(q.a1) * z1 + double(q.a2) * z2);
}

// Runs a sine through the section's own step and measures the steady amplitude.
double measured_gain(Biquad q, double f, double rate) {
    double peak = 0;
    int n = 48000;
    for (int i = 0; i < n; i++) {
        float y = q.step(float(std::sin(2 * M_PI * f * i / rate)));
        // The first half is skipped so that the start-up transient does not count as gain. The
        // peak is taken at sample points and can miss the true crest a little: 3600 Hz at 48 kHz
        // hits 40 phases 9 degrees apart, at worst 4.5 degrees off, which loses about 0.3 percent
        // and fits the caller's 1 percent tolerance.
        if (i > n / 2) peak = std::max(peak, double(std::fabs(y)));
    }
    return peak;
}

TEST(AudioRemaster, BypassIsGainAndLimiterOnly) {
    struct Case {
        int16_t in;
        float gain;
        int16_t out;
    } cases[] = {
        {1000, 2.0f, 2000},  {20000, 1.5f, 29873}, {32767, 7.94f, 32767}, {-32768, 7.94f, -32767},
        {-1000, 0.5f, -500}, {3, 0.5f, 2}, // 1.5 rounds to even
        {5, 0.5f, 2},                      // 2.5 rounds to even
        {1234, NAN, 0},      {1234, INFINITY, 0},  {-1234, -INFINITY, 0},
    };
    // Each row gets a new object, so no mix or filter state carries over. 20000 * 1.5 = 30000 lies
    // above the limiter's knee and comes out as 29873. The rows with infinite gain expect 0,
    // although the limiter alone turns an infinite sample into 32767, so the gain itself has to be
    // tested before it is applied.
    for (const Case& c : cases) {
        auto ar = make();
        std::vector<int16_t> buf = stereo(4, c.in, c.in);
        ar->process(buf.data(), 4, false, c.gain);
        for (int16_t s : buf) EXPECT_EQ(s, c.out) << "in " << c.in << " gain " << c.gain;
        EXPECT_EQ(ar->mix, 0.0f);
    }
}

TEST(AudioRemaster, ZeroFramesLeavesBufferAndStateAlone) {
    // With the chain switched on, a call for 0 frames must not take even one step of the
    // crossfade, hence mix still exactly 0.
    for (bool on : {false, true}) {
        auto ar = make();
        std::vector<int16_t> buf = stereo(2, 777, -777);
        ar->process(buf.data(), 0, on, 3.0f);
        EXPECT_EQ(buf, stereo(2, 777, -777));
        EXPECT_EQ(ar->mix, 0.0f);
    }
}

// Lengths are the 48 kHz ones scaled by the rate and cut down to a whole number: 1246 * 44100 /
// 48000 = 1144.76 gives 1144. They are also capped, at 2047 for combs and 639 for all-passes: at
// 96 kHz 2 * 241 = 482 fits, but 2 * 521 = 1042 becomes 639. The second half of each list is the
// right channel's, 29 samples longer per comb and 19 per all-pass at 48 kHz.
TEST(AudioRemaster, DelaySizesScaleWithRate) {
    struct Case {
        int rate;
        int combs[8];
        int allpasses[4];
    } cases[] = {
        {48000, {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648}, {241, 521, 260, 540}},
        {0, {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648}, {241, 521, 260, 540}},
        {-5, {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648}, {241, 521, 260, 540}},
        {8000, {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648}, {241, 521, 260, 540}},
        {96000, {2047, 2047, 2047, 2047, 2047, 2047, 2047, 2047}, {482, 639, 520, 639}},
        {44100, {1118, 1250, 1371, 1487, 1144, 1277, 1398, 1514}, {221, 478, 238, 496}},
        {22050, {559, 625, 685, 743, 572, 638, 699, 757}, {110, 239, 119, 248}},
    };
    for (const Case& c : cases) {
        auto ar = make(c.rate);
        // A rate of 8000 or less, zero and negative ones included, is replaced by 48000; 8000
        // itself falls on the replaced side.
        EXPECT_EQ(ar->sample_rate, c.rate <= 8000 ? 48000 : c.rate);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(ar->combs[i].size, c.combs[i]) << "rate " << c.rate << " comb " << i;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(ar->allpasses[i].size, c.allpasses[i]) << "rate " << c.rate << " all-pass " << i;
    }
    auto ar = make();
    // At 48 kHz the fade lasts 960 frames, or 20 ms. The 384 and 5760 below are the envelope's
    // time constants in frames: 0.008 s and 0.12 s times 48000.
    EXPECT_FLOAT_EQ(ar->mix_step, 1.0f / 960.0f);
    EXPECT_NEAR(ar->attack_coef, 1 - std::exp(-1.0 / 384.0), 2e-7);
    EXPECT_NEAR(ar->release_coef, 1 - std::exp(-1.0 / 5760.0), 2e-7); // single precision
}

TEST(AudioRemaster, CrossfadeRampsPerFrameAndTurnsAround) {
    auto ar = make();
    const float step = ar->mix_step;
    std::vector<int16_t> one = stereo(1, 1000, 1000);

    // The very first frame is computed with one step of mix already taken: its output is
    // the dry sample plus 1/960 of the wet one, so it stays within a few units of the input.
    ar->process(one.data(), 1, true, 1.0f);
    EXPECT_FLOAT_EQ(ar->mix, step);
    EXPECT_NEAR(one[0], 1000, 4);

    // One frame has already been processed, so these 99 bring the count to 100 steps.
    std::vector<int16_t> buf = stereo(99, 1000, 1000);
    ar->process(buf.data(), 99, true, 1.0f);
    EXPECT_NEAR(ar->mix, 100 * step, 1e-5);

    // Off after 100 frames: it walks back from where it is, one step a frame, no jump.
    float before = ar->mix;
    for (int i = 0; i < 30; i++) {
        std::vector<int16_t> f = stereo(1, 1000, 1000);
        ar->process(f.data(), 1, false, 1.0f);
        EXPECT_NEAR(before - ar->mix, step, 1e-6) << "frame " << i;
        before = ar->mix;
    }
    EXPECT_NEAR(ar->mix, 70 * step, 1e-5);

    // Fully out: mix reaches exactly 0, the bypass takes over and the chain state freezes.
    buf = stereo(200, 1000, 1000);
    // About 70 steps are left and the block has 200 frames, so mix runs out inside the block and
    // has to be clamped at 0 rather than go negative.
    ar->process(buf.data(), 200, false, 1.0f);
    EXPECT_EQ(ar->mix, 0.0f);
    // The comb's position and damping store stand for the chain's state: if the bypass still ran
    // the reverb, the index would move during the next 50 frames.
    int index = ar->combs[0].index;
    float store = ar->combs[0].store;
    buf = stereo(50, 1000, 1000);
    ar->process(buf.data(), 50, false, 1.0f);
    EXPECT_EQ(buf, stereo(50, 1000, 1000));
    EXPECT_EQ(ar->combs[0].index, index);
    EXPECT_EQ(ar->combs[0].store, store);

    // On again: the frozen state resumes (no reset) and mix fades in from 0, block size aside.
    buf = stereo(960, 0, 0);
    // 96 blocks of 10 frames make the 960 steps of a full fade. The offset is 20 * i because a
    // frame is two samples.
    for (int i = 0; i < 96; i++) ar->process(buf.data() + 20 * i, 10, true, 1.0f);
    EXPECT_NEAR(ar->mix, 1.0f, 1e-4); // 960 single-precision steps land just short of 1
    ar->process(buf.data(), 10, true, 1.0f);
    EXPECT_EQ(ar->mix, 1.0f);
}

TEST(AudioRemaster, FilterSectionsMatchTheirAnalyticResponse) {
    const double rate = 48000;
    auto ar = make();
    // Turns decibels into an amplitude factor, so db(1.75) is half of the low shelf's 3.5 dB and
    // not half of its linear gain.
    auto db = [](double g) { return std::pow(10.0, g / 20.0); };
    struct Case {
        const char* name;
        Biquad q;
        double f0, at_f0, at_dc, at_nyquist;
    } cases[] = {
        // Shelves are at half their gain at the corner; the peak has its full gain there.
        {"low shelf", ar->low_shelf[0], 85, db(1.75), db(3.5), 1},
        {"peaking", ar->peaking[1], 480, db(-1.2), 1, 1},
        {"high shelf", ar->high_shelf[0], 6200, db(2.1), 1, db(4.2)},
        {"exciter high-pass", ar->exciter_hp[1], 3600, 0.707, 0, 1},
        {"side high-pass", ar->side_hp, 150, 0.707, 0, 1},
    };
    for (const Case& c : cases) {
        // The tolerance is relative here, where each expected value is nonzero. The DC and Nyquist
        // checks use an absolute one, since a high-pass is expected to give 0 at DC.
        EXPECT_NEAR(std::abs(response(c.q, c.f0, rate)), c.at_f0, 2e-3 * c.at_f0) << c.name;
        EXPECT_NEAR(std::abs(response(c.q, 0, rate)), c.at_dc, 1e-3) << c.name;
        EXPECT_NEAR(std::abs(response(c.q, rate / 2, rate)), c.at_nyquist, 1e-3) << c.name;
        EXPECT_NEAR(measured_gain(c.q, c.f0, rate), c.at_f0, 1e-2 * c.at_f0) << c.name << " stepped";
    }
    // The folded in-place designs agree with the general ones.
    Biquad p = AudioRemaster::make_peaking(48000, 480, -1.2f, 0.85f);
    Biquad h = AudioRemaster::make_highpass(48000, 3600, 0.707f);
    // Only magnitudes are compared, at points below, near and above the corners. This uses index 0
    // of both arrays where the table above uses index 1, so both copies of these two filters are
    // covered.
    for (double f : {50.0, 480.0, 3000.0, 15000.0}) {
        EXPECT_NEAR(std::abs(response(p, f, rate)), std::abs(response(ar->peaking[0], f, rate)), 1e-4) << f;
        EXPECT_NEAR(std::abs(response(h, f, rate)), std::abs(response(ar->exciter_hp[0], f, rate)), 1e-4)
            << f;
    }
}

TEST(AudioRemaster, CombAndAllpassEchoAtTheirDelays) {
    auto ar = make();
    AudioRemaster::Comb& c = ar->combs[0];
    std::vector<float> out;
    // The impulse goes in at step 0 and the cell is read before it is overwritten, so it comes
    // back after exactly as many steps as the line is long.
    for (int i = 0; i < 3 * 1217 + 1; i++) out.push_back(c.step(i == 0 ? 1.0f : 0.0f));
    // On its way back into the line the echo is damped to 1 - 0.32 = 0.68 and fed back at 0.74,
    // which gives the value at 2434. The damping also holds 0.32 of its previous value, so from
    // there on each echo is smeared over the following samples, and nothing is expected of those.
    for (int i = 0; i < (int)out.size(); i++) {
        if (i == 1217) {
            EXPECT_FLOAT_EQ(out[i], 1.0f);
        } else if (i == 2434) {
            EXPECT_FLOAT_EQ(out[i], 0.68f * 0.74f); // damped once
        } else if (i < 2434) {
            EXPECT_EQ(out[i], 0.0f) << "comb output at " << i;
        }
    }
    AudioRemaster::Allpass& a = ar->allpasses[0];
    std::vector<float> ap;
    for (int i = 0; i < 2 * 241 + 1; i++) ap.push_back(a.step(i == 0 ? 1.0f : 0.0f));
    // The output is the delayed value minus the input: 0 - 1 = -1 at once, then the stored 1 after
    // 241 steps, then the half that was fed back after 482.
    EXPECT_FLOAT_EQ(ap[0], -1.0f);
    EXPECT_FLOAT_EQ(ap[241], 1.0f);
    EXPECT_FLOAT_EQ(ap[482], 0.5f);
    for (int i = 1; i < 241; i++) EXPECT_EQ(ap[i], 0.0f) << "all-pass output at " << i;

    // Through the whole chain: a click on both channels comes back first on the left after
    // the shortest left comb and on the right after the shortest right comb.
    auto ch = make();
    // 960 frames of silence bring the fade practically to its end, so that the click meets a chain
    // at full mix. It is a new object because the steps above left echoes in the first one.
    std::vector<int16_t> warm = stereo(960, 0, 0);
    ch->process(warm.data(), 960, true, 1.0f);
    std::vector<int16_t> buf = stereo(1400, 0, 0);
    buf[0] = buf[1] = 20000;
    ch->process(buf.data(), 1400, true, 1.0f);
    // Looks at the change from one frame to the next instead of the level, since the filters leave
    // a slow tail after the click. The all-passes let part of their input through at once, so the
    // first echo arrives at the comb's own delay. The right channel's quiet range runs past 1217,
    // so a left echo leaking into it would show.
    auto jump = [&](int ch_, int t) { return std::abs(buf[2 * t + ch_] - buf[2 * (t - 1) + ch_]); };
    for (int t = 1150; t < 1217; t++) EXPECT_LE(jump(0, t), 2) << "left before its first echo, t " << t;
    EXPECT_GT(jump(0, 1217), 100);
    for (int t = 1150; t < 1246; t++) EXPECT_LE(jump(1, t), 2) << "right before its first echo, t " << t;
    EXPECT_GT(jump(1, 1246), 100);
}

TEST(AudioRemaster, LimiterIsBoundedMonotonicAndContinuousAtTheKnee) {
    const float knee = 27851.951f;
    int prev = AudioRemaster::soft_limit(-2e6f);
    // Runs from far below to far above the 16-bit range. The checks in this loop are ASSERTs so
    // that a broken curve stops at its first bad value instead of reporting thousands.
    for (float v = -2e6f; v <= 2e6f; v += 37.3f) {
        int y = AudioRemaster::soft_limit(v);
        ASSERT_LE(std::abs(y), 32767) << v;
        ASSERT_GE(y, prev) << "not monotonic at " << v;
        prev = y;
    }
    prev = AudioRemaster::soft_limit(knee - 300);
    for (float v = knee - 300; v <= knee + 300; v += 0.25f) {
        int y = AudioRemaster::soft_limit(v);
        EXPECT_GE(y, prev) << v;
        // Rounding accounts for up to 0.5. At 300 above the knee the curve has fallen behind the
        // input by about 0.37, so the sum still stays under 1.
        EXPECT_LE(std::abs(y - v), 1.0f) << "the knee bends gently: " << v << " -> " << y;
        EXPECT_EQ(-AudioRemaster::soft_limit(-v), y) << "symmetric at " << v;
        prev = y;
    }
    EXPECT_EQ(AudioRemaster::soft_limit(30000.0f), 29873);
    EXPECT_EQ(AudioRemaster::soft_limit(INFINITY), 32767);
    EXPECT_EQ(AudioRemaster::soft_limit(-INFINITY), -32767);
    EXPECT_EQ(AudioRemaster::soft_limit(NAN), 0);
}

TEST(AudioRemaster, SilenceStaysSilentAndDcDecaysWhileOn) {
    auto ar = make();
    std::vector<int16_t> buf = stereo(4800, 0, 0);
    ar->process(buf.data(), 4800, true, 1.0f);
    EXPECT_EQ(buf, stereo(4800, 0, 0));

    // Two seconds of a constant input. Mix is already full after the silent block, so no dry
    // signal hides what the DC blocker leaves. Only the last frame is checked, when the decay is
    // long over.
    buf = stereo(96000, 10000, 10000);
    ar->process(buf.data(), 96000, true, 1.0f);
    EXPECT_LE(std::abs(buf[2 * 96000 - 2]), 2);
    EXPECT_LE(std::abs(buf[2 * 96000 - 1]), 2);
}

bool has_subnormal(const AudioRemaster& ar) {
    // Zero is a class of its own for fpclassify, so a tail that was flushed to exactly 0 passes.
    auto sub = [](float f) { return std::fpclassify(f) == FP_SUBNORMAL; };
    for (const auto& c : ar.combs) {
        if (sub(c.store)) return true;
        for (float f : c.buf)
            if (sub(f)) return true;
    }
    for (const auto& a : ar.allpasses)
        for (float f : a.buf)
            if (sub(f)) return true;
    for (const Biquad* b :
         {&ar.low_shelf[0], &ar.low_shelf[1], &ar.peaking[0], &ar.peaking[1], &ar.high_shelf[0],
          &ar.high_shelf[1], &ar.exciter_hp[0], &ar.exciter_hp[1], &ar.side_hp})
        if (sub(b->z1) || sub(b->z2)) return true;
    return sub(ar.env) || sub(ar.dc_prev_out[0]) || sub(ar.dc_prev_out[1]);
}

TEST(AudioRemaster, TailsNeverSettleInSubnormalsAndCallerModeIsKept) {
    auto ar = make();
    std::vector<int16_t> buf = stereo(4800, 0, 0);
    buf[0] = 30000, buf[1] = -30000;
#if defined(__x86_64__)
    // This reads the whole control and status register, so the comparison after the call covers
    // the sticky exception flags as well as the rounding and flush modes.
    unsigned before = _mm_getcsr();
#endif
    ar->process(buf.data(), 4800, true, 1.0f);
#if defined(__x86_64__)
    EXPECT_EQ(_mm_getcsr(), before);
#endif
    // Twenty seconds of silence let every tail fall far below the smallest normal float.
    for (int i = 0; i < 200; i++) {
        // process() writes its output into the same buffer, so the input has to be zeroed again
        // before each block.
        buf.assign(2 * 4800, 0);
        ar->process(buf.data(), 4800, true, 1.0f);
    }
    EXPECT_FALSE(has_subnormal(*ar));
    EXPECT_EQ(buf, stereo(4800, 0, 0));
}

TEST(AudioRemaster, NonFiniteGainNeverPoisonsTheChain) {
    auto ar = make();
    std::vector<int16_t> buf = stereo(480, 12000, -9000);
    ar->process(buf.data(), 480, true, NAN);
    for (int16_t s : buf) EXPECT_EQ(s, 0);
    // The refill is needed because the NaN call has overwritten the buffer with zeros.
    buf = stereo(480, 12000, -9000);
    ar->process(buf.data(), 480, true, INFINITY);
    // The envelope, a filter state and the DC blocker's last output all feed back into themselves,
    // so a single NaN or infinity would stay in them for good.
    EXPECT_TRUE(std::isfinite(ar->env));
    EXPECT_TRUE(std::isfinite(ar->low_shelf[0].z1));
    EXPECT_TRUE(std::isfinite(ar->dc_prev_out[1]));
    // Afterwards it behaves exactly as a chain that was fed silence.
    auto ref = make();
    // 960 frames match the two blocks of 480 above. Both chains therefore have the same mix and
    // the same delay positions, which the exact comparison at the end depends on.
    std::vector<int16_t> zeros = stereo(960, 0, 0);
    ref->process(zeros.data(), 960, true, 1.0f);
    std::vector<int16_t> a = stereo(2000, 5000, 3000), b = a;
    ar->process(a.data(), 2000, true, 1.0f);
    ref->process(b.data(), 2000, true, 1.0f);
    EXPECT_EQ(a, b);
}

} // namespace

namespace {

// The chain as its description reads, in double precision and written out step by step, so that
// each of its constants is checked against the processed output of the real one.
struct ReferenceChain {
    struct Section {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double step(double x) {
            const double y = b0 * x + z1;
            // z1 takes the old z2, so it must be updated before z2 is. A section built without
            // arguments has b0 = 1 and the rest 0 and passes its input through.
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    // The coefficients are designed in single precision, as the chain designs them: near DC the
    // low shelf's response is that sensitive to them.
    static Section make(float b0, float b1, float b2, float a0, float a1, float a2) {
        // Dividing by a0 here lets step() assume a leading 1 in the denominator. The two states
        // are not listed and start at 0.
        return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
    }
    static float w0(float freq) { return 6.2831855f * freq / 48000.0f; }
    // Cookbook sections at 48 kHz.
    static Section shelf(bool high, float freq, float db, float q) {
        // The divisor is 40, not 20, so a is the square root of the shelf's gain: 3.5 dB gives a =
        // 1.223 and a * a = 1.496. The gain at the corner is a itself, half of the decibels.
        const float a = powf(10.0f, db / 40), w = w0(freq), c = cosf(w);
        const float k = 2 * sqrtf(a) * (sinf(w) / (2 * q));
        if (!high)
            return make(a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                        a * ((a + 1) - (a - 1) * c - k), (a + 1) + (a - 1) * c + k,
                        -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
        return make(a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                    a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c),
                    (a + 1) - (a - 1) * c - k);
    }
    static Section peak(float freq, float db, float q) {
        const float a = powf(10.0f, db / 40), w = w0(freq), c = cosf(w);
        const float al = sinf(w) / (2 * q);
        // At the centre the gain is (al * a) / (al / a) = a * a, the full amount, 0.871 for -1.2
        // dB. At DC and at Nyquist the al terms cancel and numerator equals denominator, so the
        // gain there is 1.
        return make(1 + al * a, -2 * c, 1 - al * a, 1 + al / a, -2 * c, 1 - al / a);
    }
    static Section highpass(float freq, float q) {
        const float w = w0(freq), c = cosf(w), al = sinf(w) / (2 * q);
        // The three numerator terms add up to 0, which blocks DC completely.
        return make((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    }
    // One delay line serves both kinds of reverb stage; store is used by comb() alone. Both
    // methods read the oldest cell before writing it, so the delay equals the buffer's length.
    struct Delay {
        std::vector<double> buf;
        size_t at = 0;
        double store = 0;
        explicit Delay(size_t n) : buf(n, 0.0) {}
        double comb(double in) {
            const double o = buf[at];
            store = o * (1 - 0.32) + store * 0.32;
            // The feedback is taken after the damping, so highs die away faster than lows. The
            // factor 0.74 is below 1, which makes the echoes fade.
            buf[at] = in + store * 0.74;
            at = (at + 1) % buf.size();
            return o;
        }
        double allpass(double v) {
            const double b = buf[at];
            buf[at] = v + b * 0.5;
            at = (at + 1) % buf.size();
            return b - v;
        }
    };

    // The equaliser and exciter sections hold state per channel, indexed by c. The side signal is
    // a single one and needs one high-pass.
    Section eq[2][3], exciter[2], side_hp = highpass(150, 0.707);
    double dc_in[2] = {}, dc_out[2] = {}, env = 0, mix = 0;
    std::vector<Delay> combs, allpasses;
    ReferenceChain() {
        for (int c = 0; c < 2; c++) {
            eq[c][0] = shelf(false, 85, 3.5, 0.72);
            eq[c][1] = peak(480, -1.2, 0.85);
            eq[c][2] = shelf(true, 6200, 4.2, 0.7);
            exciter[c] = highpass(3600, 0.707);
        }
        // The order matters to frame(): the first four combs and the first two all-passes are the
        // left channel's, the others the right one's.
        for (size_t n : {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648}) combs.emplace_back(n);
        for (size_t n : {241, 521, 260, 540}) allpasses.emplace_back(n);
    }
    static int limit(double v) {
        // Knee and range add up to 32767. tanh stays within 1, so no input gets past that value,
        // and the result fits the int16_t cast in frame().
        const double knee = 27851.951, range = 4915.049;
        if (std::fabs(v) > knee)
            v = std::copysign(knee + range * std::tanh((std::fabs(v) - knee) / range), v);
        return int(std::nearbyint(v));
    }
    void frame(int16_t* s) {
        // The step comes before the frame is computed, so the first frame already has 1/960 of the
        // wet signal, as in the real chain.
        mix = std::min(1.0, mix + 1.0 / 960);
        const double x[2] = {s[0] / 32768.0, s[1] / 32768.0};
        double e[2];
        for (int c = 0; c < 2; c++) {
            // A constant input cancels against its previous value, and what is left shrinks by
            // 0.996 per frame, to half in about 173 frames.
            double y = x[c] - dc_in[c] + 0.996 * dc_out[c];
            dc_in[c] = x[c];
            dc_out[c] = y;
            for (Section& q : eq[c]) y = q.step(y);
            e[c] = y + 0.14 * std::tanh(2.2 * exciter[c].step(y));
        }
        const double mid = (e[0] + e[1]) * 0.5, side = (e[0] - e[1]) * 0.5;
        const double hs = side_hp.step(side);
        // Splits the side signal at 150 Hz: the part below is narrowed to 0.85 and the part above
        // widened to 1.38. Equal channels have no side signal and stay in the middle.
        const double wide = (side - hs) * 0.85 + hs * 1.38;
        const double l = mid + wide, r = mid - wide;
        const double in = (l + r) * 0.25;
        double wl = 0, wr = 0;
        // Both banks get the same mono input, here half of mid; the stereo effect of the reverb
        // comes from their different lengths.
        for (int i = 0; i < 4; i++) wl += combs[size_t(i)].comb(in);
        for (int i = 4; i < 8; i++) wr += combs[size_t(i)].comb(in);
        wl = allpasses[1].allpass(allpasses[0].allpass(wl * 0.25));
        wr = allpasses[3].allpass(allpasses[2].allpass(wr * 0.25));
        const double out_l = l + 0.14 * wl, out_r = r + 0.14 * wr;
        // The louder channel drives one envelope, and both channels get the same gain, so
        // compression does not shift the stereo image.
        const double pk = std::max(std::fabs(out_l), std::fabs(out_r));
        env += (pk - env) * (1 - std::exp(-1 / ((pk > env ? 0.008 : 0.12) * 48000)));
        // At env = 0.35 the power is 1, so the two branches meet without a jump. At twice that,
        // 0.7, the gain is 1.08 * 0.697, about 0.75.
        const double g = env > 0.35 ? 1.08 * std::pow(env / 0.35, -0.52) : 1.08;
        // The dry part comes from x, the copy taken before s is overwritten, and gets neither g
        // nor the make-up gain. The limiter acts on the blended sum.
        s[0] = int16_t(limit((mix * g * out_l + (1 - mix) * x[0]) * 32768));
        s[1] = int16_t(limit((mix * g * out_r + (1 - mix) * x[1]) * 32768));
    }
};

} // namespace

TEST(AudioRemaster, ProcessedOutputFollowsTheChainsDescription) {
    // Being constexpr, this can be used in the lambdas below without a capture; a capturing lambda
    // would not convert to the table's plain function pointers.
    constexpr double TAU = 2 * M_PI;
    struct Case {
        const char* what;
        // Left and right input at frame n.
        double (*left)(int n);
        double (*right)(int n);
    };
    const Case cases[] = {
        // Highs for the exciter and the high shelf, a wide stereo image, peaks above the
        // compressor's threshold.
        {"loud wide tones",
         [](int n) {
             return 13000 * std::sin(TAU * 5000 * n / 48000) + 7000 * std::sin(TAU * 120 * n / 48000);
         },
         [](int n) {
             return 9000 * std::sin(TAU * 700 * n / 48000) - 5000 * std::sin(TAU * 9000 * n / 48000);
         }},
        // Below the threshold: the make-up gain alone, and the reverb's tail after a burst.
        {"quiet burst", [](int n) { return n < 1500 ? 4000 * std::sin(TAU * 300 * n / 48000) : 0.0; },
         [](int n) { return n < 1500 ? 3000 * std::sin(TAU * 2500 * n / 48000) : 0.0; }},
        // Opposite steps: the DC blocker's decay and a side signal with no highs.
        {"opposite steps", [](int) { return 9000.0; }, [](int) { return -9000.0; }},
    };
    // The real chain runs in single precision: a few units of the last place apart at most.
    constexpr int FRAMES = 4800;
    for (const Case& c : cases) {
        std::vector<int16_t> got(2 * FRAMES), want(2 * FRAMES);
        for (int n = 0; n < FRAMES; n++) {
            // Both buffers start from the same rounded samples, because each chain replaces its
            // input in place. The largest sum in the table is 13000 + 7000 = 20000, well within 16
            // bits.
            got[2 * size_t(n)] = want[2 * size_t(n)] = int16_t(std::lrint(c.left(n)));
            got[2 * size_t(n) + 1] = want[2 * size_t(n) + 1] = int16_t(std::lrint(c.right(n)));
        }
        auto chain = std::make_unique<AudioRemaster>(48000);
        // Six blocks of 800 frames cover the 4800 exactly, so the filter, delay and envelope
        // states are also checked across block boundaries.
        for (int at = 0; at < FRAMES; at += 800) chain->process(&got[2 * size_t(at)], 800, true, 1.0f);
        ReferenceChain ref;
        for (int n = 0; n < FRAMES; n++) ref.frame(&want[2 * size_t(n)]);
        int worst = 0;
        size_t worst_at = 0;
        for (size_t i = 0; i < got.size(); i++) {
            const int d = std::abs(got[i] - want[i]);
            // Only the largest difference is kept, so a failing case gives one message. The index
            // counts samples: half of it is the frame, and an odd one means the right channel.
            if (d > worst) worst = d, worst_at = i;
        }
        EXPECT_LE(worst, 3) << c.what << ": frame " << worst_at / 2 << (worst_at % 2 ? " right" : " left")
                            << " is " << got[worst_at] << ", described " << want[worst_at];
    }
}
