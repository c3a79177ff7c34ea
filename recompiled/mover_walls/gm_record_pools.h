// The collision test's hit-box table, the record pools' allocation and clears, and the effect pool's
// allocator: the ROM layouts and record values these routines use beyond the shared map. The names
// keep clear of the shared map's GM_ and OBJ_ families, which may grow the same entries.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

// ---- Hit boxes -------------------------------------------------------------------------------------

// ROM table indexed by a record's hit-box byte: eight signed words per entry, pixel offsets from the
// record's integer position.
constexpr uint32_t HITBOX_ENTRY_SIZE = 16;
constexpr uint32_t HITBOX_X = 0;          // left, right: not drawn mirrored
constexpr uint32_t HITBOX_X_MIRRORED = 4; // left, right: flags bit 1 set
constexpr uint32_t HITBOX_Y = 8;          // top, bottom: frame flag clear
constexpr uint32_t HITBOX_Y_FLAGGED = 12; // top, bottom: flags bit 0 set

// ---- Pool allocation and clears --------------------------------------------------------------------

// An allocator hands a record out with bytes 0-3 and 15 cleared and the rest kept from its last use.
constexpr uint32_t POOL_CLEARED_HEAD = 4;
// Entries of a record-head clear list: first record, signed stride word, count word; the list ends
// at an entry whose first-record long is 0.
constexpr Field<uint32_t> CLEAR_LIST_FIRST{0};
constexpr Field<int16_t> CLEAR_LIST_STRIDE{4};
constexpr Field<uint16_t> CLEAR_LIST_COUNT{6};
constexpr uint32_t CLEAR_LIST_ENTRY_SIZE = 8;

// The effect pool's own search, with the pool allocator's frame (first record, stride word, count
// word, result slot and return_pc) pushed and dropped again. It walks upward from the first record
// over count + 1 records and takes the first whose live bit is clear: its head and table byte are
// cleared, its index is written over the count word, and it comes back; 0 when every one is live.
uint32_t effect_pool_search(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t first,
                            uint32_t stride, uint32_t count);

// Effect `code` at (x, y) through the effect allocator, with the code, x and y words pushed as the
// game pushes them (y on top) and dropped after it; true when it was made (A3 the record, carry
// clear). The allocator never bails.
bool effect_allocate(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code, uint32_t x,
                     uint32_t y);

// ---- Effect pool -----------------------------------------------------------------------------------

// Effect codes at or above this (signed) are refused by the allocator.
constexpr int32_t EFFECT_CODE_LIMIT = 333;
constexpr uint32_t EFFECT_COUNTER_MASK = 0x7F;
// A new effect's depth is the advanced counter less this, so -768 to -641.
constexpr uint32_t EFFECT_DEPTH_BASE = 768;
constexpr uint8_t EFFECT_NEW_FLAGS = 0x88; // live, zoomed
constexpr uint8_t EFFECT_NEW_STATUS = 0x40;
constexpr uint8_t EFFECT_HITBOX = 0x17; // in both hit-box bytes

// The plorb state the plorb state reset sets.
constexpr uint8_t PLORB_STATE_RESET = 5;
