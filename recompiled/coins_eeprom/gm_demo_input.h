// The attract demo's input playback and recording, the input-sequence detectors on player 1's
// controls and the button-hold counters: their RAM, the board's input ports and the known actions.
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- The ports the demo redirects the input channels to -------------------------------------------------
constexpr uint32_t GM_DEMO_PORT_DIRECTION = 0x4A0007;
constexpr uint32_t GM_DEMO_PORT_BUTTONS = 0x4A0003;

// ---- Demo playback and recording ----------------------------------------------------------------------
constexpr uint32_t GM_DEMO_MODE = 0x4084A0; // word: 0 live, 1 play back, 2 record
constexpr uint32_t GM_DEMO_MODE_LIVE = 0;
constexpr uint32_t GM_DEMO_MODE_PLAYBACK = 1;
constexpr uint32_t GM_DEMO_MODE_RECORD = 2;
constexpr uint32_t GM_DEMO_SOURCE = 0x408494; // long
constexpr uint32_t GM_DEMO_INDEX = 0x40A0C2;  // word: frame index
constexpr uint32_t GM_DEMO_BUFFER = 0x4084A2; // 3600 x (direction, button)
constexpr uint32_t GM_DEMO_FRAMES = 3600;
constexpr uint32_t GM_DEMO_BYTES = 0x40A1DA; // direction byte, button byte
constexpr uint32_t GM_DEMO_BYTE_BUTTONS = 0x40A1DB;

// Points both channels' ports at `direction` and `buttons`.
inline void demo_route_channels(native_mem_t* fm, uint32_t direction, uint32_t buttons) {
    for (uint32_t ch = GM_INPUT_PLAYER_1; ch <= GM_INPUT_PLAYER_2; ch += GM_INPUT_CHANNEL_SIZE) {
        set(fm, ch, INCH_DIR_PORT, direction);
        set(fm, ch, INCH_BUTTON_PORT, buttons);
    }
}

// ---- Input-sequence detectors ---------------------------------------------------------------------------
constexpr uint32_t GM_DEMO_CODE_SLOTS = 0x40A203; // 16 x 8 bytes, from an odd address
constexpr uint32_t GM_DEMO_CODE_SLOT_SIZE = 8;
constexpr uint32_t GM_DEMO_CODE_SLOT_COUNT = 16;
constexpr Field<uint8_t> CODE_ACTIVE{0};    // byte: 255 active, 0 free
constexpr Field<uint16_t> CODE_STEPS{2};    // word: steps matched
constexpr Field<uint32_t> CODE_SEQUENCE{4}; // long
constexpr uint8_t GM_DEMO_CODE_ON = 0xFF;
constexpr uint32_t GM_DEMO_CODE_END = 0xFFFF;       // after a sequence's last step word
constexpr Field<uint16_t> GM_DEMO_CODE_STEPS_AT{4}; // step words follow the action long
constexpr uint8_t GM_DEMO_CODE_BIT_MASK = 0xBF;     // bit 6 of the now byte never counts
constexpr uint32_t GM_DEMO_CODE_WINDOW = 0x404D99;
constexpr uint32_t GM_DEMO_CODE_WINDOW_PREV = 0x404D9A;
constexpr uint32_t GM_DEMO_CODE_LIST = 0x0464A0; // ROM: zero-ended list of sequences

inline uint32_t demo_code_slot(uint32_t n) {
    return GM_DEMO_CODE_SLOTS + GM_DEMO_CODE_SLOT_SIZE * n;
}

// The actions of the two known sequences.
constexpr uint32_t GM_DEMO_ACTION_ROUND_SETTING = 0x046330;
constexpr uint32_t GM_DEMO_ACTION_VARIANT = 0x04636A;
constexpr uint32_t GM_DEMO_ACTION_SOUND = 4;

// ---- Button-hold counters -------------------------------------------------------------------------------
constexpr uint32_t GM_DEMO_HOLD = 0x40A1E0;   // 2 words
constexpr uint8_t GM_DEMO_HOLD_BUTTON = 0x10; // button 1 in the now and previous bytes
constexpr uint32_t GM_DEMO_HOLD_LONG_AFTER = 119;

// Loads up to 16 detector slots from the zero-ended list at `list`: each nonzero long becomes an
// active slot at step 0; the zero ends the list and frees the slots from there on.
inline void demo_code_load(native_mem_t* fm, uint32_t list) {
    for (uint32_t n = 0; n < GM_DEMO_CODE_SLOT_COUNT; n++) {
        const uint32_t seq = rd32(fm, list + 4 * n);
        const uint32_t slot = demo_code_slot(n);
        if (seq == 0) {
            for (uint32_t k = n; k < GM_DEMO_CODE_SLOT_COUNT; k++) set(fm, demo_code_slot(k), CODE_ACTIVE, 0);
            return;
        }
        set(fm, slot, CODE_ACTIVE, GM_DEMO_CODE_ON);
        set(fm, slot, CODE_STEPS, 0);
        set(fm, slot, CODE_SEQUENCE, seq);
    }
}

// One frame of the detectors on player 1's now byte: a lone key that is the next step advances the
// slot; a lone key that is neither the next nor the step just matched (a held key) drops it. Returns
// the index of the first slot whose sequence is complete, or -1 when none is; slots after it are not
// looked at.
inline int demo_code_step(native_mem_t* fm) {
    const uint32_t h = get(fm, GM_INPUT_PLAYER_1, INCH_NOW) & GM_DEMO_CODE_BIT_MASK;
    const bool single = h != 0 && (h & (h - 1)) == 0;
    uint32_t key = 0;
    while (single && (h >> key) != 1) key++;
    for (uint32_t n = 0; n < GM_DEMO_CODE_SLOT_COUNT; n++) {
        const uint32_t slot = demo_code_slot(n);
        if (get(fm, slot, CODE_ACTIVE) == 0) continue;
        const uint32_t seq = get(fm, slot, CODE_SEQUENCE);
        const uint32_t steps = get(fm, slot, CODE_STEPS);
        const uint32_t want = get(fm, seq + 2 * steps, GM_DEMO_CODE_STEPS_AT);
        if (want == GM_DEMO_CODE_END) return static_cast<int>(n);
        if (!single) continue;
        if (want == key) {
            set(fm, slot, CODE_STEPS, steps + 1);
        } else if (steps != 0 && key != rd16(fm, field_addr(seq, GM_DEMO_CODE_STEPS_AT) - 2 + 2 * steps)) {
            set(fm, slot, CODE_ACTIVE, 0);
        }
    }
    return -1;
}
