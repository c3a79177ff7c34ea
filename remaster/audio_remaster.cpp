// The remaster chain: filter design and the per-frame processing of each stereo block.
#include "remaster/audio_remaster.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
// Selects the MXCSR version of DenormalGuard below; AArch64 has its own version, and on other
// targets the guard is an empty struct.
#define QV_REMASTER_MXCSR 1
#endif

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kFadeSeconds = 0.02f;
constexpr float kAttackSeconds = 0.008f;
constexpr float kReleaseSeconds = 0.12f;
constexpr float kInScale = 1.0f / 32768.0f;
constexpr float kOutScale = 32768.0f;

// The pole is a fixed number, not scaled by the rate, so the DC blocker's corner moves with it:
// about 31 Hz at 48000 Hz.
constexpr float kDcPole = 0.996f;
constexpr float kExciterAmount = 0.14f;
constexpr float kExciterDrive = 2.2f;
constexpr float kSideLowKeep = 0.85f;
constexpr float kSideHighBoost = 1.38f;
constexpr float kReverbSend = 0.25f;
constexpr float kReverbReturn = 0.14f;
// The damping low-pass in each comb has a gain of at most 1, so this factor bounds the loop gain;
// at 1 or above the reverb tail would not decay.
constexpr float kCombFeedback = 0.74f;
constexpr float kCombDamp = 0.32f;
constexpr float kAllpassFeedback = 0.5f;
constexpr float kCompThreshold = 0.35f;
constexpr float kCompExponent = -0.52f;
constexpr float kMakeUp = 1.08f;

// The knee sits at 0.85 of full scale; knee + range = 32767, so the output never clips.
constexpr float kKnee = 27851.951f;
constexpr float kKneeRange = 4915.049f;

constexpr int kCombLengths[8] = {1217, 1361, 1493, 1619, 1246, 1390, 1522, 1648};
constexpr int kAllpassLengths[4] = {241, 521, 260, 540};
// The upper limits stay below the array sizes in Comb (2048) and Allpass (640), which keeps every
// index inside its buffer.
constexpr int kCombMin = 64, kCombMax = 2047;
constexpr int kAllpassMin = 32, kAllpassMax = 639;

// The peaking band and the two high-passes are designed in place with their constants folded.
constexpr float kPeakA = 0.9332543f;
// Values are held as the helpers take them: twice Q, and 2*pi*f still to be divided by the rate.
// The band is thus 480 Hz, Q 0.85, -1.2 dB; the high-passes sit at 3600 Hz and 150 Hz.
constexpr float kPeakTwoQ = 1.7f;
constexpr float kPeakW0 = 3015.929f;
constexpr float kHighpassTwoQ = 1.414f;
constexpr float kExciterW0 = 22619.467f;
constexpr float kSideW0 = 942.4778f;

// Lengths are tuned for 48000 Hz, so r is rate / 48000. At 44100 Hz, 1217 * 0.91875 truncates to
// 1118; at 96000 Hz, 2434 is clamped to 2047.
int scaled_length(int nominal, float r, int lo, int hi) {
    int n = static_cast<int>(static_cast<float>(nominal) * r);
    return n < lo ? lo : (n > hi ? hi : n);
}

// Dividing by a0 here spares Biquad::step a division per sample. The delay state is zeroed too, so
// assigning a redesigned section discards its history.
Biquad normalised(float b0, float b1, float b2, float a0, float a1, float a2) {
    Biquad q;
    q.b0 = b0 / a0;
    q.b1 = b1 / a0;
    q.b2 = b2 / a0;
    q.a1 = a1 / a0;
    q.a2 = a2 / a0;
    q.z1 = q.z2 = 0;
    return q;
}

// `a` is the square root of the linear peak gain: the response at w0 is a * a, so a value below 1
// cuts.
Biquad peaking_from(float w0, float a, float two_q) {
    float s, c;
    sincosf(w0, &s, &c);
    float alpha = s / two_q;
    return normalised(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
}

// The three numerator terms sum to zero, so a constant input settles to zero output.
Biquad highpass_from(float w0, float two_q) {
    float s, c;
    sincosf(w0, &s, &c);
    float alpha = s / two_q;
    return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

// Filter and reverb tails decay into subnormal floats, which are slow on most cores; the chain
// flushes them while it runs and gives the caller back its own floating-point mode.
struct DenormalGuard {
#if defined(QV_REMASTER_MXCSR)
    static constexpr unsigned kFlushBits = 0x8040u; // flush-to-zero and denormals-are-zero
    unsigned saved;
    DenormalGuard() : saved(_mm_getcsr()) {
        _mm_setcsr(saved | kFlushBits);
    }
    ~DenormalGuard() {
        _mm_setcsr(saved);
    }
#elif defined(__aarch64__)
    static constexpr unsigned long kFlushBit = 1ul << 24;
    unsigned long saved;
    DenormalGuard() : saved(__builtin_aarch64_get_fpcr64()) {
        __builtin_aarch64_set_fpcr64(saved | kFlushBit);
    }
    ~DenormalGuard() {
        __builtin_aarch64_set_fpcr64(saved);
    }
#endif
};

} // namespace

// Wipes the whole array rather than the first `size` entries, so a later, longer size cannot bring
// back old samples. Size, feedback and damp are kept.
void AudioRemaster::Comb::clear() {
    std::memset(buf, 0, sizeof buf);
    index = 0;
    store = 0;
}

void AudioRemaster::Allpass::clear() {
    std::memset(buf, 0, sizeof buf);
    index = 0;
}

AudioRemaster::AudioRemaster(int rate) {
    // Stored before anything is derived from it; the fade step, envelope coefficients and filters
    // all use the corrected rate.
    sample_rate = rate <= 8000 ? 48000 : rate;
    float sr = static_cast<float>(sample_rate);
    mix = 0;
    // Change of `mix` per frame: at 48000 Hz the fade takes 0.02 * 48000 = 960 frames.
    mix_step = 1.0f / (kFadeSeconds * sr);
    // One-pole smoothing: after the time constant, the envelope has covered about 63% of a step.
    attack_coef = 1.0f - std::exp(-1.0f / (kAttackSeconds * sr));
    release_coef = 1.0f - std::exp(-1.0f / (kReleaseSeconds * sr));
    std::memset(dc_prev_in, 0, sizeof dc_prev_in);
    std::memset(dc_prev_out, 0, sizeof dc_prev_out);
    // Members have no default values, and design_filters compares each index with its new size, so
    // the indexes must be set before that call.
    for (Comb& c : combs) {
        c.size = kCombMin;
        c.feedback = c.damp = 0;
        c.clear();
    }
    for (Allpass& a : allpasses) {
        a.size = kAllpassMin;
        a.feedback = 0;
        a.clear();
    }
    env = 0;
    design_filters();
    reset();
}

// Coefficients, delay lengths and `mix` survive, so processing can continue at once without a
// redesign.
void AudioRemaster::reset() {
    for (int c = 0; c < 2; c++) {
        dc_prev_in[c] = dc_prev_out[c] = 0;
        for (Biquad* b : {&low_shelf[c], &peaking[c], &high_shelf[c], &exciter_hp[c]}) b->z1 = b->z2 = 0;
    }
    side_hp.z1 = side_hp.z2 = 0;
    for (Comb& c : combs) c.clear();
    for (Allpass& a : allpasses) a.clear();
    env = 0;
}

Biquad AudioRemaster::make_low_shelf(float rate, float freq, float gain_db, float q) {
    // Dividing by 40 instead of 20 gives the square root of the linear gain; the shelf reaches a *
    // a well below `freq` and 1 well above it. For 3.5 dB, a is about 1.223 and the low end is
    // raised by about 1.496.
    float a = powf(10.0f, gain_db / 40.0f);
    float s, c;
    sincosf(kTwoPi * freq / rate, &s, &c);
    float k = 2 * sqrtf(a) * (s / (2 * q));
    return normalised(a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c),
                      a * ((a + 1) - (a - 1) * c - k), (a + 1) + (a - 1) * c + k,
                      -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
}

// Mirror of the low shelf, with the signs of the cosine terms swapped: gain is 1 at the bottom and
// a * a towards the top.
Biquad AudioRemaster::make_high_shelf(float rate, float freq, float gain_db, float q) {
    float a = powf(10.0f, gain_db / 40.0f);
    float s, c;
    sincosf(kTwoPi * freq / rate, &s, &c);
    float k = 2 * sqrtf(a) * (s / (2 * q));
    return normalised(a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c),
                      a * ((a + 1) + (a - 1) * c - k), (a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c),
                      (a + 1) - (a - 1) * c - k);
}

Biquad AudioRemaster::make_peaking(float rate, float freq, float gain_db, float q) {
    return peaking_from(kTwoPi * freq / rate, powf(10.0f, gain_db / 40.0f), 2 * q);
}

Biquad AudioRemaster::make_highpass(float rate, float freq, float q) {
    return highpass_from(kTwoPi * freq / rate, 2 * q);
}

// Rebuilds whatever depends on the rate except the fade step and the envelope coefficients, which
// the constructor sets. Biquad history is lost, while reverb buffers and the envelope are kept.
void AudioRemaster::design_filters() {
    float sr = static_cast<float>(sample_rate);
    for (int c = 0; c < 2; c++) {
        low_shelf[c] = make_low_shelf(sr, 85.0f, 3.5f, 0.72f);
        peaking[c] = peaking_from(kPeakW0 / sr, kPeakA, kPeakTwoQ);
        high_shelf[c] = make_high_shelf(sr, 6200.0f, 4.2f, 0.7f);
        exciter_hp[c] = highpass_from(kExciterW0 / sr, kHighpassTwoQ);
    }
    side_hp = highpass_from(kSideW0 / sr, kHighpassTwoQ);

    float r = sr / 48000.0f;
    for (int i = 0; i < 8; i++) {
        combs[i].size = scaled_length(kCombLengths[i], r, kCombMin, kCombMax);
        combs[i].feedback = kCombFeedback;
        combs[i].damp = kCombDamp;
        // A shorter delay could leave the index past its new end, so it restarts at 0.
        if (combs[i].index >= combs[i].size) combs[i].index = 0;
    }
    for (int i = 0; i < 4; i++) {
        allpasses[i].size = scaled_length(kAllpassLengths[i], r, kAllpassMin, kAllpassMax);
        allpasses[i].feedback = kAllpassFeedback;
        if (allpasses[i].index >= allpasses[i].size) allpasses[i].index = 0;
    }
}

int AudioRemaster::soft_limit(float v) {
    // Only NaN differs from itself; converting it to an integer would have no meaningful result.
    if (!(v == v)) return 0;
    float m = std::fabs(v);
    if (m > kKnee) {
        // The curve meets the straight part with equal value and slope, then flattens towards
        // 32767. An input of 32767 lies one range above the knee, so it becomes 27851.951 +
        // 4915.049 * tanh(1), about 31595.
        m = kKnee + kKneeRange * tanhf((m - kKnee) / kKneeRange);
        v = v < 0 ? -m : m;
    }
    return static_cast<int>(lrintf(v));
}

void AudioRemaster::process(int16_t* samples, size_t frames, bool enabled, float gain) {
    if (frames == 0 || samples == nullptr) return;
    // A gain that is not a number or infinite would poison every filter state for good.
    if (!std::isfinite(gain)) gain = 0;
    // Taken only once a fade-out has finished; until then the chain keeps running towards a target
    // of 0. Filter, delay and envelope state stands still on this path.
    if (!enabled && mix <= 0) {
        for (size_t i = 0; i < 2 * frames; i++)
            samples[i] = static_cast<int16_t>(soft_limit(static_cast<float>(samples[i]) * gain));
        return;
    }
    // Must be alive for the whole run_chain call; its destructor restores the caller's mode on
    // return.
    DenormalGuard guard;
    run_chain(samples, frames, enabled ? 1.0f : 0.0f, gain);
}

void AudioRemaster::run_chain(int16_t* samples, size_t frames, float target, float gain) {
    // Gain is applied ahead of the chain, so it also drives the exciter and the compressor, and
    // the dry path carries it as well.
    const float in_scale = gain * kInScale;
    for (size_t f = 0; f < frames; f++) {
        if (mix < target) {
            mix += mix_step;
            // Clamping lands exactly on the target, which process relies on when it tests for a
            // finished fade-out.
            if (mix > target) mix = target;
        } else if (mix > target) {
            mix -= mix_step;
            if (mix < target) mix = target;
        }

        int16_t* s = samples + 2 * f;
        float dry[2] = {static_cast<float>(s[0]) * in_scale, static_cast<float>(s[1]) * in_scale};
        float e[2];
        for (int c = 0; c < 2; c++) {
            // DC blocker: the difference removes a constant offset, and the fed-back output keeps
            // the low frequencies.
            float y = dry[c] - dc_prev_in[c] + kDcPole * dc_prev_out[c];
            dc_prev_in[c] = dry[c];
            dc_prev_out[c] = y;
            y = high_shelf[c].step(peaking[c].step(low_shelf[c].step(y)));
            float h = exciter_hp[c].step(y);
            // tanh adds harmonics of the high band only and bounds the added part to
            // kExciterAmount.
            e[c] = y + kExciterAmount * tanhf(kExciterDrive * h);
        }

        float mid = (e[0] + e[1]) * 0.5f;
        float side = (e[0] - e[1]) * 0.5f;
        float hs = side_hp.step(side);
        // Subtracting the high-passed side leaves its low part, so bass is narrowed to 0.85 while
        // the rest is widened by 1.38. A mono input has no side and passes unchanged.
        float wide = (side - hs) * kSideLowKeep + hs * kSideHighBoost;
        float l = mid + wide;
        float r = mid - wide;

        // The side cancels in the sum, so both reverb halves get the same mono feed, 0.5 * mid.
        // Their different delay lengths create the stereo spread.
        float in = (l + r) * kReverbSend;
        float wl = 0, wr = 0;
        for (int i = 0; i < 4; i++) wl += combs[i].step(in);
        for (int i = 4; i < 8; i++) wr += combs[i].step(in);
        // The factor 0.25 averages the four combs before the two all-passes in series.
        wl = allpasses[1].step(allpasses[0].step(wl * 0.25f));
        wr = allpasses[3].step(allpasses[2].step(wr * 0.25f));

        float out_l = l + kReverbReturn * wl;
        float out_r = r + kReverbReturn * wr;
        // One envelope from the louder channel gives both the same gain, so the stereo image does
        // not shift.
        float peak = std::fmax(std::fabs(out_l), std::fabs(out_r));
        env += (peak - env) * (peak > env ? attack_coef : release_coef);
        if (env < 0) env = 0;
        // Continuous at the threshold, where the power is 1. With env at 0.7, twice the threshold,
        // the gain is 1.08 * 2^-0.52, about 0.75.
        float g = env > kCompThreshold ? kMakeUp * powf(env / kCompThreshold, kCompExponent) : kMakeUp;

        // Compressor gain applies to the wet part alone, so as `mix` reaches 0 the output becomes
        // the gained dry signal, matching the bypass path in process.
        float wet = mix * g;
        s[0] = static_cast<int16_t>(soft_limit((wet * out_l + (1 - mix) * dry[0]) * kOutScale));
        s[1] = static_cast<int16_t>(soft_limit((wet * out_r + (1 - mix) * dry[1]) * kOutScale));
    }
}
