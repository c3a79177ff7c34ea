// The audio path's gain.
#include "frontend/frame_timing.h"

#include <cmath>

float qv_audio_gain(int volume, int boost_db) {
    return float(volume) * std::pow(10.0f, float(boost_db) / 20.0f) / 100.0f;
}
