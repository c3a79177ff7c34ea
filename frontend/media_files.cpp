// PPM and WAV writers.
#include "frontend/media_files.h"

#include "frontend/frame_timing.h"

#include <vector>

// Writes pictures as binary PPM and sound as 16-bit PCM WAV, taking the bytes out by shifts so
// that the files do not depend on the host's byte order. The WAV header holds the final sizes, so
// the frame count must be known before the samples, which may follow in several calls. A failed
// write ends the function with false, and what was written before it stays in the stream.
bool qv_write_ppm(FILE* f, const uint32_t* pixels, int width, int height) {
    if (std::fprintf(f, "P6\n%d %d\n255\n", width, height) < 0) return false;
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; y++) {
        const uint32_t* p = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; x++) {
            row[size_t(x) * 3 + 0] = uint8_t(p[x] >> 24);
            row[size_t(x) * 3 + 1] = uint8_t(p[x] >> 16);
            row[size_t(x) * 3 + 2] = uint8_t(p[x] >> 8);
        }
        if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) return false;
    }
    return true;
}

namespace {
void put16(uint8_t*& p, uint32_t v) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}
void put32(uint8_t*& p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p, v >> 16);
}
void tag(uint8_t*& p, const char* t) {
    for (int i = 0; i < 4; i++) *p++ = uint8_t(t[i]);
}
} // namespace

bool qv_write_wav_header(FILE* f, uint64_t frames) {
    // At 4 bytes a stereo frame this limit keeps both the data size and data + 36 within 32 bits.
    if (frames > WAV_MAX_FRAMES) return false;
    const uint32_t bytes_per_frame = AUDIO_CHANNELS * 2;
    const uint32_t data = uint32_t(frames * bytes_per_frame);
    uint8_t header[44];
    uint8_t* p = header;
    tag(p, "RIFF");
    // The RIFF size counts what follows this field: the 36 header bytes left and the data, so one
    // stereo frame gives 40.
    put32(p, data + 36);
    tag(p, "WAVE");
    tag(p, "fmt ");
    put32(p, 16);
    put16(p, 1); // PCM
    put16(p, AUDIO_CHANNELS);
    put32(p, FRONTEND_AUDIO_RATE);
    put32(p, FRONTEND_AUDIO_RATE * bytes_per_frame);
    put16(p, bytes_per_frame);
    put16(p, 16);
    tag(p, "data");
    put32(p, data);
    return std::fwrite(header, 1, sizeof header, f) == sizeof header;
}

bool qv_write_wav_samples(FILE* f, const int16_t* samples, size_t count) {
    // Little-endian samples, written in pieces so a big-endian host converts as it goes.
    uint8_t chunk[8192];
    size_t done = 0;
    while (done < count) {
        size_t n = 0;
        // Only whole samples go into a piece, at most 4096 of them.
        while (n + 2 <= sizeof chunk && done < count) {
            uint16_t s = uint16_t(samples[done++]);
            chunk[n++] = uint8_t(s);
            chunk[n++] = uint8_t(s >> 8);
        }
        if (std::fwrite(chunk, 1, n, f) != n) return false;
    }
    return true;
}

bool qv_write_wav(FILE* f, const int16_t* samples, uint64_t frames) {
    return qv_write_wav_header(f, frames) &&
           qv_write_wav_samples(f, samples, size_t(frames * AUDIO_CHANNELS));
}
