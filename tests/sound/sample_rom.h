// Synthetic ROM images for the sound board tests: an 8 MB sample ROM of big-endian words and a
// sound program ROM with the program at its usual offset.
#pragma once

#include <cstdint>
#include <vector>

struct SampleRom {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(0x800000, 0);
    // Word `word` (0-0xFFFFF) of 2 MB bank `bank`.
    void set(int bank, uint32_t word, int16_t v) {
        const uint32_t at = uint32_t(bank) << 21 | (word * 2 & 0x1FFFFE);
        bytes[at] = uint8_t(uint16_t(v) >> 8);
        bytes[at + 1] = uint8_t(v);
    }
    // Words first..first+count-1 of a bank rise by `step` from `from`.
    void ramp(int bank, uint32_t first, uint32_t count, int16_t from, int16_t step) {
        for (uint32_t i = 0; i < count; i++) set(bank, first + i, int16_t(from + int(i) * step));
    }
    void fill(int bank, uint32_t first, uint32_t count, int16_t v) { ramp(bank, first, count, v, 0); }
    const uint8_t* data() const { return bytes.data(); }
};
