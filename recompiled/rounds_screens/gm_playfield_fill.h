// Playfield, text and line RAM as the screen set-ups fill them: the four playfield areas and their
// cells, the tile-map copy every screen draws with, the line-RAM sections and the text layer.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

// Four playfields of 8 KB; a cell is an attribute word and a tile word, 64 cells to a 256-byte row.
constexpr uint32_t PF_AREA_BYTES = 0x2000;
constexpr uint32_t PF_AREA_0 = GM_PLAYFIELD_RAM;
constexpr uint32_t PF_AREA_1 = GM_PLAYFIELD_RAM + PF_AREA_BYTES;
constexpr uint32_t PF_AREA_2 = GM_PLAYFIELD_RAM + 2 * PF_AREA_BYTES;
constexpr uint32_t PF_AREA_3 = GM_PLAYFIELD_RAM + 3 * PF_AREA_BYTES;
constexpr uint32_t PF_CELL_BYTES = 4;
constexpr uint32_t PF_ROW_BYTES = 256;

// A tile map in ROM: width - 1, height - 1, then the tile words row by row. The copy adds this to
// the caller's attribute; bit 14 of the sum draws the rows right to left.
constexpr uint32_t PF_MAP_TILES = 2;
constexpr uint32_t PF_ATTRIBUTE_BIAS = 0x400;
constexpr uint32_t PF_ATTRIBUTE_MIRRORED = 0x4000;
// A null source clears this much from the destination instead.
constexpr uint32_t PF_MAP_CLEAR_BYTES = 8192;

// A list of tile maps: a word n, then n + 1 entries of a source long, an attribute word and a
// destination long.
constexpr Field<uint32_t> PF_LIST_SOURCE{0};
constexpr Field<uint16_t> PF_LIST_ATTRIBUTE{4};
constexpr Field<uint32_t> PF_LIST_DESTINATION{6};
constexpr uint32_t PF_LIST_ENTRY_BYTES = 10;

// Text RAM: 8 KB of attribute words; a fill puts tile 0 in every cell with the attribute above
// the tile bits.
constexpr uint32_t PF_TEXT_BYTES = 0x2000;
constexpr uint32_t PF_TEXT_ATTRIBUTE_SHIFT = 9;

// Line RAM sections: the row word handed to the address service, read at GM_ROM_FLIP_ROW_WORD + 2 x
// screen_flip as a signed word (0x0064D2 when flipped), and the 224 lines of one section.
constexpr uint32_t PF_SECTION_LINES = 224;
constexpr uint32_t PF_SECTION_LINE_COUNT = PF_SECTION_LINES - 1; // D1 of the fills
constexpr uint32_t PF_SECTION_PRIORITY = 0x200;
constexpr uint8_t PF_SECTION_PRIORITY_HIGH = 0xA2;
constexpr uint32_t PF_SECTION_CLEARED = 0x602;
// Runs of a section fill end at a count of 0; no real list comes near these bounds.
constexpr int PF_RUN_LIMIT = 1024;
constexpr uint32_t PF_RUN_WORDS_LIMIT = 0x10000;
constexpr int PF_PROGRAM_LIMIT = 1024;

inline uint32_t pf_row_word(native_mem_t* fm) {
    const int32_t flip = rd16s(fm, GM_SCREEN_FLIP);
    return rd16(fm, GM_ROM_FLIP_ROW_WORD + static_cast<uint32_t>(2 * flip));
}

// The tile-map copy as its callers make it: source, attribute and destination pushed (the
// destination on top), the copy, the 10 bytes dropped.
inline int32_t pf_copy_map(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t source,
                           uint32_t attribute, uint32_t destination) {
    zq_push32(fm, r, source);
    zq_push16(fm, r, attribute);
    zq_push32(fm, r, destination);
    if (zq_call(fm, r, return_pc, Zq_01B434_copy) < 0) return -1;
    r->a[7] += 10;
    return 0;
}

// The tile maps of a list (a word n, then n + 1 entries), each through the copy.
inline int32_t pf_copy_list(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t list) {
    const uint32_t n = rd16(fm, list);
    uint32_t entry = list + 2;
    for (uint32_t i = 0; i <= n; i++, entry += PF_LIST_ENTRY_BYTES) {
        if (pf_copy_map(fm, r, return_pc, get(fm, entry, PF_LIST_SOURCE), get(fm, entry, PF_LIST_ATTRIBUTE),
                        get(fm, entry, PF_LIST_DESTINATION)) < 0)
            return -1;
    }
    zq_set_low16(&r->d[0], 0xFFFF); // the DBF counter, run out
    r->a[0] = entry;
    return 0;
}

// Zero longs from `from` up, as the clears write them.
inline void pf_clear(native_mem_t* fm, uint32_t from, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; i += 4) wr32(fm, from + i, 0);
}

// One playfield area cleared as a subroutine of its own: D0 and A0 saved around the clear.
inline void pf_clear_area(native_mem_t* fm, native_regs_t* r, uint32_t area) {
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    pf_clear(fm, area, PF_AREA_BYTES);
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
}

// The line-RAM address of a section's first line: the section word and the row word pushed (the
// row word on top), the address service, the two words dropped. D0 holds the address after it.
inline int32_t pf_section_address(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t section,
                                  uint16_t sr_word, uint32_t* address) {
    zq_push16(fm, r, section);
    zq_push16(fm, r, pf_row_word(fm));
    zq_set_low16(&r->d[1], PF_SECTION_LINE_COUNT);
    if (aline_call(fm, r, return_pc, sr_word, 0x38, ALINE_D0_WHOLE, Zq_0EE180) < 0) return -1;
    r->a[7] += 4;
    *address = r->d[0];
    return 0;
}
// The frame's SR of the fills that stack the row word's flags: the record's high byte, N and Z of
// the row word.
inline uint16_t pf_row_sr(native_mem_t* fm, const native_regs_t* r) {
    const uint32_t row = pf_row_word(fm);
    return static_cast<uint16_t>((r->sr & 0xFF00) | ((row & 0x8000) ? CC_N : 0) | (row == 0 ? CC_Z : 0));
}
