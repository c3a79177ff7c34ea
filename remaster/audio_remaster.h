// Optional stereo post-processing of the board's 48 kHz sound: equaliser, exciter, widening,
// a small reverb, a peak compressor and a soft-knee limiter, crossfaded against the dry signal.
#pragma once

#include <cstddef>
#include <cstdint>

// One second-order section in transposed direct form II, coefficients divided by a0.
struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    float step(float x) {
        float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

class AudioRemaster {
  public:
    // Feedback comb with a one-pole low-pass in its loop.
    struct Comb {
        float buf[2048];
        int size;
        int index;
        float feedback;
        float damp;
        float store;
        void clear();
        // One step: returns the delayed sample and writes the damped feedback.
        float step(float in) {
            float o = buf[index];
            store = o * (1 - damp) + store * damp;
            buf[index] = in + store * feedback;
            if (++index >= size) index = 0;
            return o;
        }
    };
    struct Allpass {
        float buf[640];
        int size;
        int index;
        float feedback;
        void clear();
        float step(float v) {
            float b = buf[index];
            buf[index] = v + b * feedback;
            if (++index >= size) index = 0;
            return b - v;
        }
    };

    // A rate of 8000 Hz or less designs for 48000 Hz.
    explicit AudioRemaster(int sample_rate = 48000);

    // Processes `frames` interleaved stereo frames in place. The gain and the limiter always
    // apply; the effects fade in or out over 20 ms when `enabled` changes.
    void process(int16_t* samples, size_t frames, bool enabled, float gain);

    // Clears all signal state (filter, delay and envelope) but not the crossfade.
    void reset();
    void design_filters();

    static Biquad make_low_shelf(float rate, float freq, float gain_db, float q);
    static Biquad make_high_shelf(float rate, float freq, float gain_db, float q);
    static Biquad make_peaking(float rate, float freq, float gain_db, float q);
    static Biquad make_highpass(float rate, float freq, float q);

    // Soft-knee limit of a value in 16-bit units; the result is within -32767..32767.
    static int soft_limit(float v);

    // The chain is a plain object: every buffer lives inside it and nothing is allocated.
    int sample_rate;
    float mix;
    float mix_step;
    float dc_prev_in[2];
    float dc_prev_out[2];
    Biquad low_shelf[2];
    Biquad peaking[2];
    Biquad high_shelf[2];
    Biquad exciter_hp[2];
    Biquad side_hp;
    Comb combs[8];
    Allpass allpasses[4];
    float env;
    float attack_coef;
    float release_coef;

  private:
    void run_chain(int16_t* samples, size_t frames, float target, float gain);
};
