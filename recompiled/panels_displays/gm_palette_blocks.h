// Palette blocks of the scenes: a small allocator of 128-byte blocks in the upper palette RAM, the
// loader that fills them from ROM colour sets, and the colour cross-fade of the title sequence.
#pragma once

#include "recompiled/zq.h"

constexpr uint32_t GM_PALBLOCK_USE = 0x40A2BC; // 256 bytes: use byte of block b at 2b
constexpr uint32_t GM_PALBLOCK_OF = 0x40A3BC;  // 64 bytes: per palette, 2 x its block, 0 none
constexpr uint32_t GM_PALBLOCK_OF_SIZE = 64;
constexpr uint32_t GM_PALBLOCK_TABLES_END =
    GM_PALBLOCK_OF + GM_PALBLOCK_OF_SIZE;           // both tables are cleared together
constexpr uint32_t GM_PALBLOCK_DEFAULTS = 0x09B9FC; // ROM: 128 bytes of colours per palette
constexpr uint32_t PALBLOCK_TRIES = 64;
constexpr uint32_t PALBLOCK_COLOURS = 32;
constexpr uint32_t PALBLOCK_BYTES = 128;
constexpr uint16_t PALBLOCK_LIST_END = 0xFFFF;

constexpr uint32_t GM_PALBLOCK_FADE_BUFFER = 0x40E8F8; // 32 longs

// The number of words of a palette list before its end word; -1 when the end is not found within
// the walk bound.
inline int32_t palblock_list_length(native_mem_t* fm, uint32_t list) {
    for (uint32_t i = 0; i < ZQ_WALK_LIMIT; i++)
        if (rd16(fm, list + 2 * i) == PALBLOCK_LIST_END) return static_cast<int32_t>(i);
    return -1;
}

// The use index the loader would take for palette n with first block f, or -1 when n has a block
// already or no block is free.
inline int32_t palblock_free_index(native_mem_t* fm, uint32_t n, uint32_t f) {
    if (rd8(fm, GM_PALBLOCK_OF + static_cast<uint32_t>(int32_t(int16_t(n)))) != 0) return -1;
    for (uint32_t j = 0; j < PALBLOCK_TRIES; j++) {
        const uint32_t i = (64 * f + 2 * j) & 0xFFFF;
        if (rd8(fm, GM_PALBLOCK_USE + i) == 0) return static_cast<int32_t>(j);
    }
    return -1;
}

// Whether a load of the list would reach a transfer: the path whose ending the hook cannot hand
// back. Blocks taken on the way are counted in, since a step stops at its first transfer.
inline bool palblock_load_transfers(native_mem_t* fm, uint32_t f, uint32_t list, uint32_t length) {
    for (uint32_t k = 0; k < length; k++)
        if (palblock_free_index(fm, rd16(fm, list + 2 * k), f) >= 0) return true;
    return false;
}

// The blend of two lists of 32 colours (A0 at full level, A1 at none) by the level in D2.w into
// the buffer at A3, then the fade buffer sent to palette RAM; A0, A1 and A3 advance by 128.
int32_t palblock_blend(native_mem_t* fm, native_regs_t* r, uint16_t sr_word);

// A palette set: every block freed, then the loader on a ROM list with no source as the last step.
// The loader's ending is the set's, which the hook cannot hand back on either path (its arguments
// stay below A7 at the list end), so the set routines are left to the interpreter and their work
// is this body's.
inline int32_t palblock_set_body(native_mem_t* fm, native_regs_t* r, uint32_t clear_return, uint32_t list,
                                 uint32_t first_block, uint32_t load_return) {
    if (zq_call(fm, r, clear_return, Zq_09B918) < 0) return -1;
    zq_push32(fm, r, list);
    zq_push32(fm, r, 0);
    zq_push16(fm, r, first_block);
    return zq_call(fm, r, load_return, Zq_09B942_body);
}

// The colour display: palette colours shown as hexadecimal glyphs in 10-byte cells.
constexpr uint32_t GM_PALBLOCK_VIEW_PALETTE = 0x40A2B4; // word
constexpr uint32_t GM_PALBLOCK_VIEW_ENTRY = 0x40A2B6;   // word
constexpr uint32_t GM_PALBLOCK_VIEW_SELECT = 0x40A2B8;  // word
constexpr uint32_t GM_PALBLOCK_DIGITS = 0x09B74E;       // ROM: 8 bytes per hex digit, the glyph first
