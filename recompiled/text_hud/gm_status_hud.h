// The status HUD of play: the player icons and lives numbers, the HUD frame and its cells, the
// status marker, the round counter and the panel records of panel_table.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>
#include <initializer_list>

constexpr uint32_t HUD_ICON_RECORDS = 0x400EE8; // records 5 and 6
constexpr uint32_t HUD_FRAME_RECORD = 0x401428; // record 47
constexpr uint32_t HUD_MARKER_RECORD = GM_DISPLAY_RECORD_4;
constexpr uint32_t HUD_EXTRA_RECORDS = 0x401368; // records 41 and 42
constexpr uint32_t HUD_LIVES_SHOWN = 0x405894;   // word per player, 102 bytes apart
constexpr uint32_t HUD_LIVES_SHOWN_STRIDE = 102;
constexpr uint32_t HUD_LIVES_MAX_SHOWN = 9;
constexpr uint32_t HUD_CELLS = 0x407428;      // ten cells
constexpr uint32_t HUD_FLAG_BITS = 0x40820A;  // bits 0-2: cells 3-5
constexpr uint32_t HUD_MARKS = 0x40EA4C;      // cells 6-9
constexpr uint32_t HUD_PANEL_BITS = 0x40827E; // a byte per player
constexpr uint32_t HUD_PANEL_RECORDS_PER_PLAYER = 6;
constexpr uint32_t HUD_PANEL_RECORDS_USED = 12;
constexpr uint32_t HUD_ROUND_SHOWN_MAX = 99;
constexpr uint32_t HUD_ROUND_HUD_CASE = 9;

// ROM tables.
constexpr uint32_t HUD_ROM_ICON_SPRITES = 0x00D450;    // word per player
constexpr uint32_t HUD_ROM_ICON_COLOURS = 0x00D454;    // byte by character base
constexpr uint32_t HUD_ROM_ITEM_ATTRIBUTES = 0x00D458; // byte by item value
constexpr uint32_t HUD_ROM_FLAG_ATTRIBUTES = 0x00D462; // byte by flag bit + 2 x blink phase
constexpr uint32_t HUD_ROM_UNLIT = 0x00D466;
constexpr uint32_t HUD_ROM_LIT = 0x00D46A;
constexpr uint32_t HUD_ROM_FLAG_IMAGES = 0x00D46E; // unlit/lit long pairs of cells 3-5
constexpr uint32_t HUD_ROM_FRAME_MAP = 0x08184E;
constexpr uint32_t HUD_ROM_PANEL_LIST = 0x00E960;
constexpr uint32_t HUD_FRAME_MAP_AT = 0x613000;
constexpr uint32_t HUD_FRAME_MAP_ATTRIBUTE = 254;

// Record lists: x, y, sprite words, a byte not read, the colour byte and the depth word; an x of
// -1 ends the list.
constexpr Field<uint16_t> HUD_LIST_X{0};
constexpr Field<uint16_t> HUD_LIST_Y{2};
constexpr Field<uint16_t> HUD_LIST_SPRITE{4};
constexpr Field<uint8_t> HUD_LIST_COLOUR{7};
constexpr Field<uint16_t> HUD_LIST_DEPTH{8};
constexpr uint32_t HUD_LIST_ENTRY_BYTES = 10;
constexpr uint32_t HUD_LIST_END = 0xFFFF;
constexpr uint32_t HUD_DEPTH_BIAS = 0x800;

inline void hud_set_visible(native_mem_t* fm, uint32_t rec, bool on) {
    const uint32_t f = get(fm, rec, SPR_FLAGS);
    set(fm, rec, SPR_FLAGS, on ? (f | SPR_FLAG_VISIBLE) : (f & ~uint32_t(SPR_FLAG_VISIBLE)));
}
// A display record filled whole: flags, x, y, sprite, colour byte, attribute 0 and depth.
void hud_record(native_mem_t* fm, uint32_t rec, uint32_t flags, uint32_t x, uint32_t y, uint32_t sprite,
                uint32_t colour, uint32_t depth);
