// The difficulty rank: its variables and the ROM tables that move it.
#pragma once

#include <cstdint>

// Names the RAM addresses of the rank state, the bounds of its counters and the ROM addresses of
// its tables.
constexpr uint32_t GM_RANK_PARAMS = 0x40ED42; // 5 bytes
constexpr uint32_t GM_ROUNDS_SINCE_HIT = 0x40ED50;
// One byte only: 0x40ED55 is already the next variable, so a word write here would overwrite it.
constexpr uint32_t GM_RANK_CLEARED_BYTE = 0x40ED54;
constexpr uint32_t GM_ROUNDS_SINCE_HIT_MIN = 0x40ED55;
constexpr uint32_t GM_RANK_START_COUNTER = 16;
constexpr uint32_t GM_RANK_COUNTER_TOP = 31;
constexpr uint32_t GM_RANK_START_LEVEL = 7;
constexpr int32_t GM_RANK_SURVIVAL_TOP = 30;
constexpr int32_t GM_RANK_SURVIVAL_LIMIT = 15;
constexpr uint32_t GM_RANK_TABLE_CAP = 31;

constexpr uint32_t GM_ROM_RANK_BASE = 0x0B2BC0;
constexpr uint32_t GM_ROM_RANK_TIMER_START = 0x0B2BD2;
constexpr uint32_t GM_ROM_RANK_COUNTER_ADD = 0x0B2BE4;
constexpr uint32_t GM_ROM_SURVIVAL_THRESHOLDS = 0x0B2D42;
// Five bytes separate this table from the levels, so byte index 5 already reads a level.
constexpr uint32_t GM_ROM_SURVIVAL_TIMERS = 0x0B2D4C;
constexpr uint32_t GM_ROM_SURVIVAL_LEVELS = 0x0B2D51;
constexpr uint32_t GM_ROM_PLAY_TIME_THRESHOLDS = 0x0B2C82;
constexpr uint32_t GM_ROM_PLAY_TIME_TIMERS = 0x0B2C92;
constexpr uint32_t GM_ROM_RANK_PARAM_ROWS = 0x0B2D80;
