// The sprite-table registry, the sprite list and the hardware sprite entries written from it.
#pragma once

#include "recompiled/zq_field.h"

#include <cstdint>

// sprite_table_desc_t (16 bytes; eight of them from GM_SPRITE_TABLE_REGISTRY).
constexpr Field<uint8_t> DESC_FLAGS{0};
constexpr Field<uint8_t> DESC_KIND{1};
constexpr Field<uint16_t> DESC_SIZE{2};
constexpr Field<uint16_t> DESC_LAST{4};
constexpr Field<uint16_t> DESC_PRIORITY{6};
constexpr Field<uint32_t> DESC_BASE{8};
constexpr Field<uint16_t> DESC_TAG{12};
constexpr uint32_t SPRITE_DESC_SIZE = 16;
constexpr uint32_t SPRITE_DESC_COUNT = 8;
constexpr uint8_t DESC_FLAG_USED = 0x80;
constexpr uint16_t DESC_TAG_NEW = 0x5555;
constexpr uint32_t SPRITE_TABLE_MIN_RECORD = 32;

// Sprite list variables.
constexpr uint32_t GM_SPRITE_SORT_MARK = 0x4007E8;
constexpr uint32_t GM_SPRITE_LIST = 0x4007EC;
constexpr uint32_t GM_SPRITE_LIST_COUNT = 0x400C5C;
constexpr uint32_t GM_SPRITE_FREE_COUNT = 0x400C5E;
constexpr uint32_t GM_SPRITE_TABLE_BASE = 0x400C60;
constexpr uint32_t GM_SPRITE_TABLE_SIZE = 0x400C64;
constexpr uint32_t GM_SPRITE_TABLE_LAST = 0x400C66;
constexpr uint32_t GM_SPRITE_TABLE_KIND = 0x400C68;
constexpr uint32_t GM_SPRITE_WRITE_POS = 0x400C6C;
constexpr uint32_t GM_SPRITE_BANK = 0x400C7A;
constexpr uint32_t GM_SPRITE_BANK_BYTE = 0x400C7B;
constexpr uint32_t GM_SPRITE_RECORD = 0x400C7C;
constexpr uint32_t GM_SPRITE_CODE_NOW = 0x400C80;
constexpr uint32_t GM_SPRITE_ENTRIES_PER_FRAME = 786;
constexpr uint16_t GM_SPRITE_CONTROL_FLIPPED = 0x2100;
constexpr uint16_t GM_SPRITE_CONTROL_NORMAL = 0x0100;
// The control word also goes to these two words of the banks.
constexpr uint32_t GM_SPRITE_CONTROL_SLOT_0 = 0x60002A;
constexpr uint32_t GM_SPRITE_CONTROL_SLOT_1 = 0x60802A;

// ROM tables of the sprite writer: the eight sprite-definition tables by bits 13-15 of a code,
// the bank tops, the bank control words, the tile flip bits and the block layout strings.
constexpr uint32_t GM_ROM_SPRITE_DEF_TABLES = 0x0EECBC;
constexpr uint32_t GM_ROM_SPRITE_BANK_TOPS = 0x0EF186;
constexpr uint32_t GM_ROM_SPRITE_BANK_CONTROL = 0x0EF18E;
constexpr uint32_t GM_ROM_SPRITE_TILE_FLIPS = 0x0EEE24;
constexpr uint32_t GM_ROM_SPRITE_BLOCK_LAYOUTS = 0x0EF578;
// Where the builder would call a debug hook: the game ROM holds 0 there.
constexpr uint32_t GM_ROM_SPRITE_HOOK = 0x000320;

// A sprite definition: a word of parts minus 1, then the parts.
constexpr Field<uint32_t> PART_PIECE{0};
constexpr Field<int16_t> PART_X{4};
constexpr Field<int16_t> PART_Y{6};
constexpr Field<uint16_t> PART_ATTRIBUTE{8};
constexpr uint32_t SPRITE_PART_SIZE = 10;
// A piece.
constexpr Field<int8_t> PIECE_ROWS{0};    // signed byte: tiles per column minus 1
constexpr Field<int8_t> PIECE_COLUMNS{1}; // signed byte: columns minus 1
constexpr Field<int16_t> PIECE_X{2};
constexpr Field<int16_t> PIECE_Y{4};
constexpr Field<uint16_t> PIECE_TILES{6}; // tile count minus 1
constexpr Field<uint16_t> PIECE_TILE_CODES{8};
// A hardware sprite entry, 16 bytes, written downward.
constexpr uint32_t SPRITE_ENTRY_SIZE = 16;
constexpr Field<uint16_t> ENTRY_TILE{0};
constexpr Field<uint16_t> ENTRY_ZOOM{2};
constexpr Field<uint16_t> ENTRY_X{4};
constexpr Field<uint16_t> ENTRY_Y{6};
constexpr Field<uint32_t> ENTRY_Y_AND_ATTRIBUTE{6}; // long: a continuation entry's y word and attribute word
constexpr Field<uint16_t> ENTRY_ATTRIBUTE{8};
constexpr uint32_t SPRITE_ENTRY_X_BITS = 0x5000;
// Flip bits of a part's attribute as the writer keeps them.
constexpr uint32_t PART_FLIP_VERTICAL = 0x100;
constexpr uint32_t PART_FLIP_HORIZONTAL = 0x200;

// The sprite-definition table of a sprite code and the definition's address.
constexpr uint32_t gm_sprite_definition_slot(uint32_t code) {
    return 4 * ((code & 0xFFFF) >> 13);
}
