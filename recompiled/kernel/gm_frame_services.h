// The per-frame services of the system library: the scroll and watchdog writes, the timer and
// deferred-copy slots, the block copy and the four input channel records.
#pragma once

#include "recompiled/game_map.h"

#include <cstdint>

// ---- Video control registers and the watchdog --------------------------------------------------------

constexpr uint32_t GM_WATCHDOG_PORT = 0x4A0000; // any write restarts the watchdog
constexpr uint32_t GM_WATCHDOG_OFF = 0x400735;  // byte: nonzero skips the watchdog write
constexpr uint32_t GM_VCTRL_LAYER_X = 0x660000; // 4 words: layers 1-4 x scroll
constexpr uint32_t GM_VCTRL_LAYER_Y = 0x660008; // 4 words: layers 1-4 y scroll
constexpr uint32_t GM_VCTRL_FIFTH_X = 0x660018; // word: x scroll of the fifth layer
constexpr uint32_t GM_VCTRL_FIFTH_Y = 0x66001A; // word: y scroll of the fifth layer
constexpr uint32_t GM_SCROLL_LAYERS = 4;        // scroll_x/y entries 0-3; entry 4 is the fifth layer
constexpr uint32_t GM_SCROLL_ZOOMED_LAYER = 3;  // takes zoom_scroll_offset during play

// ---- Deferred copies (deferred_copy_t, 16 bytes) -------------------------------------------------------

constexpr Field<uint8_t> DCOPY_ACTIVE{0};            // byte: 0xFF in use, 0 free
constexpr Field<uint16_t> DCOPY_ACTIVE_AND_OWNER{0}; // word: the active and owner bytes, cleared together
constexpr Field<uint8_t> DCOPY_OWNER{1};             // byte: task_id of the queueing task
constexpr Field<uint8_t> DCOPY_COUNTDOWN{2};         // byte: frames until the copy
constexpr Field<int8_t> DCOPY_SRC_STRIDE{3};         // signed byte
constexpr Field<int8_t> DCOPY_DST_STRIDE{4};         // signed byte
constexpr Field<uint8_t> DCOPY_ITEM_SIZE{5};         // byte: 2 words, 4 longs, else bytes
constexpr Field<uint16_t> DCOPY_COUNT{6};            // word
constexpr Field<uint32_t> DCOPY_SOURCE{8};           // long
constexpr Field<uint32_t> DCOPY_DEST{12};            // long
constexpr uint8_t DCOPY_IN_USE = 0xFF;
constexpr uint32_t GM_DEFERRED_COPY_END = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_COUNT * DEFERRED_COPY_SIZE;

// ---- Timers (timer_slot_t, 8 bytes) ---------------------------------------------------------------------

constexpr Field<uint8_t> TIMER_ACTIVE{0};            // byte
constexpr Field<uint16_t> TIMER_ACTIVE_AND_OWNER{0}; // word: the active and owner bytes, cleared together
constexpr Field<uint16_t> TIMER_COUNTDOWN{2};        // word
constexpr Field<uint32_t> TIMER_ROUTINE{4};          // long, 0 = none
constexpr uint32_t GM_TIMER_TABLE_END = GM_TIMER_TABLE + TIMER_SLOT_COUNT * TIMER_SLOT_SIZE;

// ---- Parameters of the block copy and the deferred copy, from the service's A6 ---------------------------

constexpr int32_t COPY_PARAM_SIZE = 12;       // word: 2 words, 4 longs, else bytes
constexpr int32_t COPY_PARAM_DST_STRIDE = 14; // word
constexpr int32_t COPY_PARAM_SRC_STRIDE = 16; // word
constexpr int32_t COPY_PARAM_COUNT = 18;      // word
constexpr int32_t COPY_PARAM_DEST = 20;       // long
constexpr int32_t COPY_PARAM_SOURCE = 24;     // long
constexpr uint32_t COPY_ITEM_WORD = 2;
constexpr uint32_t COPY_ITEM_LONG = 4;

// ---- Input channels (the record is the shared map's input_channel_t) -----------------------------------

constexpr uint32_t GM_INPUT_MISC = 0x400734;        // byte: port 0x4A0001 with bit 1 gated by port bit 3
constexpr uint32_t GM_INPUT_STATUS_PORT = 0x4A0000; // byte: bit 3 gates bit 1 of input_misc
constexpr uint32_t GM_INPUT_MISC_PORT = 0x4A0001;
constexpr uint32_t GM_INPUT_START_PORT = 0x4A0002; // byte: the start buttons, active low
constexpr uint8_t INPUT_MISC_GATED_BIT = 0x02;
constexpr uint8_t INPUT_STATUS_GATE_BIT = 0x08;

constexpr uint8_t INPUT_DIR_BITS = 0x0F;     // now bits 0-3
constexpr uint8_t INPUT_BUTTON_BITS = 0x07;  // buttons 1-3 before they move to bits 4-6
constexpr uint8_t INPUT_BUTTON_GROUP = 0xF0; // buttons and start share one repeat counter
constexpr uint32_t INPUT_BUTTON_SHIFT = 4;
constexpr uint32_t INPUT_START_SHIFT = 7;
