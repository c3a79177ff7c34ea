// The text layer's cursor, origin and attribute, and the formatter's frame bytes.
#pragma once

#include "recompiled/zq_field.h"

#include <cstdint>

constexpr uint32_t GM_TEXT_ORIGIN_COL = 0x40075C;
constexpr uint32_t GM_TEXT_ORIGIN_ROW = 0x40075E;
constexpr uint32_t GM_TEXT_MAX_LEN = 0x400760;
constexpr uint32_t GM_TEXT_ATTR = 0x400762;
constexpr uint32_t GM_STATUS_LINE = 0x400C82;
constexpr Field<uint32_t> STATUS_FORMAT{2};
constexpr Field<uint16_t> STATUS_WORD_A{6};
constexpr Field<uint16_t> STATUS_WORD_B{10};
constexpr Field<uint8_t> STATUS_BYTE{14};
constexpr uint32_t GM_STATUS_ROW = 27;

constexpr uint32_t GM_TEXT_LAYER = 0x61C000;
constexpr uint32_t GM_TEXT_LAYER_END = 0x61E000;
constexpr uint32_t GM_ROM_HEX_DIGITS = 0x0EE766;

// Bytes of the formatter's frame, from its A6.
constexpr int32_t FMT_SIGN = -16;
constexpr int32_t FMT_HEX_DIGITS = -16;
constexpr int32_t FMT_DECIMAL_DIGITS = -15;
constexpr int32_t FMT_MODE = -4;
constexpr int32_t FMT_PRECISION = -3;
constexpr int32_t FMT_WIDTH = -2;
constexpr int32_t FMT_PRECISION_FLAG = -1;
constexpr uint8_t FMT_MODE_TEXT = 2;
// svc_print's frame below its A6 and the register saves in its lowest bytes.
constexpr uint32_t PRINT_FRAME_BYTES = 56;

// Format strings and printed strings are short; a walk this long has lost its terminator.
constexpr int GM_TEXT_WALK_LIMIT = 4096;

constexpr uint32_t gm_text_cursor_at(uint32_t column, uint32_t row) {
    return GM_TEXT_LAYER + ((row & 63) * 128 & 0xFFFF) + 2 * (column & 0x3F);
}
