// The sound request's side of the RAM shared with the sound CPU: the 1024-byte command ring and
// its index word, the sound entry table with its limit and mute gates, the pending channels and the
// 4 x 8 grid of channel elements, and the step every sender shares: build a command in `sound_cmd`
// and append it with the ring writer.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>
#include <initializer_list>

// The command ring at the start of shared RAM; positions wrap after byte 0x3FF.
constexpr uint32_t SND_RING = GM_SHARED_RAM;
constexpr uint32_t SND_RING_MASK = 0x3FF;
// Word: the write position times 2, published after each batch.
constexpr uint32_t SND_RING_INDEX = GM_SHARED_RAM + 0x480;
// Four setting bytes written once at boot.
constexpr uint32_t SND_SETTINGS_BYTES = GM_SHARED_RAM + 0x7F8;
constexpr int SND_SETTINGS_COUNT = 4;

// The one code that passes the mute gate.
constexpr uint32_t SND_CODE_ALWAYS = 139;
constexpr uint32_t SND_CODE_REFUSED_BIT = 0x8000;
constexpr uint32_t SND_MODE_SILENT = 2;
constexpr uint32_t SND_MODE_UNMUTED = 1;

// sound_entry: the type byte, then the type's fields from +1.
constexpr Field<uint8_t> SND_ENTRY_TYPE{0};
constexpr uint32_t SND_TYPE_CHANNEL = 0;   // 03 81 ch, 04 86 ch p
constexpr uint32_t SND_TYPE_CHANNEL_Q = 1; // the same and 04 88 ch q
constexpr uint32_t SND_TYPE_GRID = 2;      // a grid element
constexpr uint32_t SND_TYPE_RAW = 3;       // whole commands copied as they are
constexpr uint32_t SND_TYPE_NONE = 4;      // nothing is sent
constexpr uint32_t SND_CHANNEL_MASK = 0x7F;
constexpr uint32_t SND_CHANNEL_TWIN = 0x80; // a channel byte with bit 7 also starts channel & 0x7F
constexpr uint32_t SND_CHANNELS = 128;

// Command bytes as the sound program knows them.
constexpr uint32_t SND_CMD_START = 0x81;
constexpr uint32_t SND_CMD_RELEASE = 0x82;
constexpr uint32_t SND_CMD_LEVEL = 0x86;
constexpr uint32_t SND_CMD_Q = 0x88;
constexpr uint32_t SND_CMD_PARAM = 0x8C;
constexpr uint32_t SND_CMD_GRID_SET = 0x8D;
constexpr uint32_t SND_CMD_GRID_VALUE = 0x8E;
constexpr uint32_t SND_CMD_GRID_OFF = 0x8F;
constexpr uint32_t SND_PARAM_KIND = 0x04; // the fixed third parameter of the 0x8C command

// The grid of channel elements: element e (1-32) has its word at SND_GRID_WORDS + 2e and its
// value byte at SND_GRID_VALUES + e.
constexpr uint32_t SND_GRID_WORDS = GM_SOUND_CHANNEL_GRID - 2;
constexpr uint32_t SND_GRID_VALUES = 0x400DE7;
constexpr uint32_t SND_GRID_ROWS = 4;
constexpr uint32_t SND_GRID_COLUMNS = 8;
// A positive duration byte counts seconds of 60 frames.
constexpr uint32_t SND_GRID_FRAMES_PER_UNIT = 60;

// The parameter sender's code and its eight words (word n at SND_PARAMS + 2n, n = 1-8).
constexpr uint32_t SND_PARAM_CODE = 0x40017E;
constexpr uint32_t SND_PARAMS = 0x400180;
constexpr uint32_t SND_PARAM_COUNT = 8;

// The entry address of a sound code: the long at sound_table_ptr + 4 * code.
inline uint32_t snd_entry(native_mem_t* fm, uint32_t code) {
    return rd32(fm, rd32(fm, GM_SOUND_TABLE_PTR) + 4 * (code & 0xFFFF));
}

// The grid element of (row, column): 8 * (row - 1) + column, added in the low byte only, so the
// high byte stays that of row * 8 - 8; it indexes as a signed word.
inline int32_t snd_grid_element(uint32_t row, uint32_t column) {
    const uint32_t base = (row * 8 - 8) & 0xFFFF;
    return static_cast<int16_t>((base & 0xFF00) | ((base + column) & 0xFF));
}
inline uint32_t snd_grid_word(int32_t e) {
    return SND_GRID_WORDS + static_cast<uint32_t>(2 * e);
}
inline uint32_t snd_grid_value(int32_t e) {
    return SND_GRID_VALUES + static_cast<uint32_t>(e);
}

// One command into `sound_cmd` (its bytes from the length on) and through the ring writer, with
// D1 the position and A1 the ring. `return_pc` is what the JSR leaves in the dead stack below the
// caller's A7; nothing reads that slot after the ring writer's return.
inline int32_t snd_send(native_mem_t* fm, native_regs_t* r, uint32_t return_pc,
                        std::initializer_list<uint32_t> bytes) {
    uint32_t at = GM_SOUND_CMD;
    for (uint32_t b : bytes) wr8(fm, at++, b);
    return zq_call(fm, r, return_pc, Zq_0F4238);
}

// The position the main CPU last published, and its publication after a batch.
inline uint32_t snd_position(native_mem_t* fm) {
    return rd16(fm, SND_RING_INDEX) >> 1;
}
inline void snd_publish(native_mem_t* fm, const native_regs_t* r) {
    wr16(fm, SND_RING_INDEX, (r->d[1] & 0xFFFF) * 2);
}
