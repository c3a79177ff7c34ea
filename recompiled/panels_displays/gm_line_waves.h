// The line-RAM wave effects: their wave records, the line-RAM section they bend and the sine wave
// each line gets.
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_WAVE_TABLE = 0x40A288; // two records of 22 bytes
constexpr uint32_t GM_WAVE_RECORD_SIZE = 22;
constexpr Field<uint16_t> WAVE_PHASE{0};     // word: its high byte indexes the sine table
constexpr Field<uint16_t> WAVE_STEP{2};      // word: per call
constexpr Field<uint16_t> WAVE_LINE_STEP{4}; // word: per line
constexpr Field<uint32_t> WAVE_AMPLITUDE{6}; // long, 16.16
constexpr Field<uint32_t> WAVE_AMP_STEP{10}; // long: per line
constexpr Field<uint32_t> WAVE_ADDRESS{18};  // long: line-RAM address
constexpr uint32_t GM_WAVE_SECTION = 0x602;
constexpr uint32_t GM_WAVE_SVC_LINE_ADDRESS = 0x38;

inline uint32_t wave_record(uint32_t n) {
    return GM_WAVE_TABLE + GM_WAVE_RECORD_SIZE * n;
}

inline void wave_init(native_mem_t* fm, uint32_t rec, uint32_t step, uint32_t line_step, uint32_t amplitude,
                      uint32_t amp_step) {
    set(fm, rec, WAVE_PHASE, 0);
    set(fm, rec, WAVE_STEP, step);
    set(fm, rec, WAVE_LINE_STEP, line_step);
    set(fm, rec, WAVE_AMPLITUDE, amplitude);
    set(fm, rec, WAVE_AMP_STEP, amp_step);
}

// The x parameter of the section: the normal word, or the one before it on a flipped screen.
inline uint32_t wave_x_word(native_mem_t* fm) {
    const int32_t flip = rd16s(fm, GM_SCREEN_FLIP);
    return rd16(fm, GM_ROM_FLIP_ROW_WORD + static_cast<uint32_t>(2 * flip));
}

// A line's word: the sine of the phase's high byte times the integer part of the amplitude, the
// product's high word moved up 6 bits.
inline uint32_t wave_value(native_mem_t* fm, uint32_t phase, uint32_t amplitude) {
    const int32_t s = rd16s(fm, GM_ROM_SINE + 2 * ((phase & 0xFFFF) >> 8));
    const int32_t a = static_cast<int16_t>(amplitude >> 16);
    const uint32_t p = static_cast<uint32_t>(s * a);
    return ((p >> 16) << 6) & 0xFFFF;
}

// Writes `lines` words of one wave from `address`, downward (pre-decrement) or upward, from the
// record's amplitude and the given phase; D0.w the phase after the last line, D6 the amplitude, A0
// past the last word.
inline void wave_write(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t phase, uint32_t address,
                       uint32_t lines, uint32_t amp_step, bool downward) {
    uint32_t amplitude = get(fm, rec, WAVE_AMPLITUDE);
    const uint32_t line_step = get(fm, rec, WAVE_LINE_STEP);
    for (uint32_t n = 0; n < lines; n++) {
        const uint32_t v = wave_value(fm, phase, amplitude);
        if (downward) {
            address -= 2;
            wr16(fm, address, v);
        } else {
            wr16(fm, address, v);
            address += 2;
        }
        amplitude += amp_step;
        phase = (phase + line_step) & 0xFFFF;
    }
    zq_set_low16(&r->d[0], phase);
    r->d[6] = amplitude;
    r->a[0] = address;
}
