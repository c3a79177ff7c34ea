// Attached parts of a large enemy: the per-frame steps of a part (A6) that keeps a place at an
// offset from its parent (A0). A part sticks to its place, flies back to it at a fixed speed and
// snaps onto it within 10 pixels (reporting its arrival in part_home_flags), parks at a fixed
// spot, or does nothing. The 26 routines are rows of one table with their differences as data.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_PARTS_HOME_FLAGS = 0x40EF01; // byte: a bit per part that has flown home
constexpr Field<uint16_t> PARTS_OFFSET_X{98};      // signed word: the place from the parent's x
constexpr Field<uint16_t> PARTS_OFFSET_Y{100};     // signed word
constexpr Field<uint32_t> PARTS_SCRIPT_COPY{102};  // long: the script these steps started last
constexpr Field<uint8_t> PARTS_HOME_BIT{113};      // byte: the bit to report on arrival
constexpr Field<uint8_t> PARTS_PARENT_HOOK{116};   // byte of the parent: the dispatcher's hook 0-6
constexpr uint8_t PARTS_FLAG_VISIBLE = 0x04;
constexpr uint32_t PARTS_FLY_SPEED = 96;
constexpr uint32_t PARTS_SNAP_DISTANCE = 10; // pixels on each axis
constexpr uint32_t PARTS_DIRECTION_RETURN = 0x0D1606;
constexpr uint32_t PARTS_VELOCITY_RETURN = 0x0D162E;
constexpr uint32_t PARTS_HOOKS = 0x0D114C; // seven empty routines, 2 bytes apart
constexpr uint32_t PARTS_HOOK_COUNT = 7;
constexpr uint32_t PARTS_HOOK_RETURN = 0x0D1114;

struct parts_row_t;
using parts_fn = int32_t (*)(native_mem_t* fm, native_regs_t* r, const parts_row_t& row);

// One routine: what it does, and the constants it does it with.
struct parts_row_t {
    uint32_t entry;
    parts_fn run;
    uint32_t script;      // script started (0: none)
    uint32_t step_return; // return address of the fly step's call
    uint8_t home_bits;    // bits of part_home_flags set on arrival (returning parts)
    bool clear_number;    // the script start clears anim_number with anim_delay (a long write)
    uint16_t park_x, park_y;
};

constexpr uint32_t PARTS_SCRIPT_HOME_A = 0x0CDE5C;
constexpr uint32_t PARTS_SCRIPT_HOME_B = 0x0CDE64;
constexpr uint32_t PARTS_SCRIPT_PARK_A = 0x0CDEB4;
constexpr uint32_t PARTS_SCRIPT_PARK_B = 0x0CDEC8;
constexpr uint16_t PARTS_PARK_X = 0xFFE0; // -32: off the left edge

// The routine of the row at `entry`; an address without a row bails.
int32_t parts_run(native_mem_t* fm, native_regs_t* r, uint32_t entry);
