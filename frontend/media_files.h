// The headless run's picture (binary PPM) and sound (16-bit stereo 48 kHz WAV) files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Writes "P6" with the pixels' red, green and blue (RGBA8888 in, alpha dropped). False when a
// write fails.
bool qv_write_ppm(FILE* f, const uint32_t* pixels, int width, int height);

// WAV sizes are 32-bit: the data chunk may hold at most this many stereo frames.
constexpr uint64_t WAV_MAX_FRAMES = (0xFFFFFFFFull - 36) / 4;
// Writes the RIFF header and the interleaved samples. False when a write fails or the recording
// is too long for the format (nothing is written then).
bool qv_write_wav(FILE* f, const int16_t* samples, uint64_t frames);
// The same in pieces, for a recording written as it is made: the header of a recording of
// `frames` stereo frames (false, writing nothing, when that is too long for the format), then the
// samples in any number of calls. False when a write fails.
bool qv_write_wav_header(FILE* f, uint64_t frames);
bool qv_write_wav_samples(FILE* f, const int16_t* samples, size_t count);
