// The front end's own pace: frames per second, the frame period and the audio frames per frame.
#pragma once

constexpr double FRAME_RATE = 58.94;
constexpr double FRAME_PERIOD_NS = 1e9 / FRAME_RATE;
constexpr int FRONTEND_AUDIO_RATE = 48000;
constexpr int AUDIO_CHANNELS = 2;
// 814.3875: blocks are 814 or 815 stereo frames with the fraction carried.
constexpr double AUDIO_FRAMES_PER_FRAME = FRONTEND_AUDIO_RATE / FRAME_RATE;

// The carried fraction of AUDIO_FRAMES_PER_FRAME: each call gives the next block's size.
struct AudioBlockCarry {
    double frac = 0;
    int next() {
        frac += AUDIO_FRAMES_PER_FRAME;
        int n = int(frac);
        frac -= n;
        return n;
    }
};

// The gain of the audio path: volume (percent) times the boost in dB as a power ratio,
// 10^(boost / 20), in floating point (100 % and 18 dB give about 7.943).
float qv_audio_gain(int volume, int boost_db);
