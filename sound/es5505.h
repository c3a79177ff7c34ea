// Ensoniq ES5505 sample player: 32 voices of 16-bit samples with interpolation, a four-stage
// filter, volumes and loops, mixed into four stereo pairs.
#pragma once

#include <cstdint>

constexpr int ES5505_VOICES = 32;
constexpr uint32_t ES5505_ROM_BYTES = 0x800000;

struct es5505_voice_t {
    uint16_t control; // bits 0-1 stop, 3 loop, 4 bidirectional, 5 irq enable, 6 backward,
                      // 7 irq pending, 8-9 output pair, 10-11 filter mode
    uint16_t freq;
    uint16_t k1, k2;
    uint8_t lvol, rvol;
    uint32_t start, end;
    uint32_t accum; // bits 9-28 word address in the bank, bits 0-8 fraction
    int32_t stage4, stage3, stage3_prev, stage2, stage2_prev, stage1;
};

struct es5505_t {
    const uint8_t* sample_rom;
    es5505_voice_t voice[ES5505_VOICES];
    uint16_t vol_table[256];
    uint16_t mode;
    uint8_t page;
    uint8_t active;     // index of the last voice processed
    uint8_t irq_vector; // bit 7 set: nothing pending; else the voice that raised it
    uint8_t bank[ES5505_VOICES];
};

// Voice control bits.
enum : uint16_t {
    ES5505_CTL_STOP = 0x0003,
    ES5505_CTL_LOOP = 0x0008,
    ES5505_CTL_BIDIR = 0x0010,
    ES5505_CTL_IRQE = 0x0020,
    ES5505_CTL_BACKWARD = 0x0040,
    ES5505_CTL_IRQ = 0x0080,
};

void es5505_init(es5505_t* es, const uint8_t* samples);
uint16_t es5505_read(es5505_t* es, int reg);
// Bits of the register take the data bit where the mask bit is set.
void es5505_write(es5505_t* es, int reg, uint16_t data, uint16_t mask);
// One sample of voices 0..active into out: pair 0 left, pair 0 right, ..., pair 3 right.
void es5505_sample(es5505_t* es, int32_t out[8]);
// Samples per second for a last-voice index, and one sample's length in audio-time units
// (sound-CPU cycles x 48,000).
uint32_t es5505_sample_rate(int active);
uint64_t es5505_sample_period(int active);
