// Game memory and ROM tables of the between-round and attract scenes: their movers, cues and the
// title sequence.
#pragma once

#include "recompiled/zq.h"

// The display records' per-use bytes as the scene movers use them.
constexpr Field<uint32_t> SCENE_SCRIPT{20};        // long: script pointer of the script stepper
constexpr Field<uint16_t> SCENE_SCRIPT_OFFSET{24}; // word: byte offset of the current entry
constexpr Field<uint8_t> SCENE_SCRIPT_SHOWN{26};   // byte: frames shown of the current entry
constexpr Field<uint8_t> SCENE_HEADING{28};        // byte, 0-255
constexpr Field<uint16_t> SCENE_SPEED{30};         // word; the script stepper's height-step offset
constexpr Field<uint16_t> SCENE_HEIGHT_STEP{30};

constexpr uint32_t GM_SCENE_HEIGHT_TABLES = 0x0A48A8; // longs, selected by a byte offset

// ---- Pages of the scenes -------------------------------------------------------------------------

constexpr uint32_t GM_SCENE_PAGE_COLOURS = 0x40E990;
constexpr uint32_t GM_SCENE_PAGE_TITLE_COLOUR = 0x40E998;
constexpr uint32_t GM_SCENE_PAGE_COUNTDOWN = 0x40E99A;
constexpr uint32_t GM_SCENE_PAGE_SEQUENCE_PTR = 0x40E99C;
constexpr uint32_t GM_SCENE_PAGE_SELECT = 0x40E9A0;
constexpr uint32_t GM_SCENE_SCROLL_Y2_INT = 0x400298; // integer word of scroll_y[2]
constexpr uint32_t SCENE_PAGE_ENTRY_SIZE = 8;
constexpr uint16_t SCENE_PAGE_LIST_END = 0xFFFF;

inline bool scene_region_is_1(native_mem_t* fm) {
    return rd16(fm, GM_ROM_REGION_WORD) == 1;
}

// Builds display records from a page list (A1) from A2 on: flags 0x84, sprite, x and y words and
// the colour of the entry's colour index. The first entry is always written; the word -1 after an
// entry ends the list. A2 ends at the last record written and A1 at the end word. The build is a
// subroutine of the game's that pops its own return address, so only that address is left below A7.
// A list without its end word within the bound bails before anything is written.
// The number of entries of a page list, 0 when its end word is not found within the bound.
inline uint32_t scene_page_entries(native_mem_t* fm, uint32_t list) {
    for (uint32_t entries = 1; entries <= ZQ_WALK_LIMIT; ++entries)
        if (rd16(fm, list + SCENE_PAGE_ENTRY_SIZE * entries) == SCENE_PAGE_LIST_END) return entries;
    return 0;
}

inline int32_t scene_page_build(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    const uint32_t entries = scene_page_entries(fm, r->a[1]);
    if (entries == 0) return -1;
    wr32(fm, r->a[7] - 4, return_pc);
    r->a[3] = GM_SCENE_PAGE_COLOURS;
    for (uint32_t i = 0; i < entries; ++i) {
        if (i) r->a[2] += DISPLAY_RECORD_SIZE;
        const uint32_t e = r->a[1], rec = r->a[2];
        set(fm, rec, SPR_FLAGS, 0x84);
        set(fm, rec, SPR_SPRITE, rd16(fm, e));
        set(fm, rec, SPR_X_INT, rd16(fm, e + 2));
        set(fm, rec, SPR_Y_INT, rd16(fm, e + 4));
        const uint32_t index = rd16(fm, e + 6);
        zq_set_low16(&r->d[0], index);
        set(fm, rec, SPR_COLOUR, rd8(fm, GM_SCENE_PAGE_COLOURS + static_cast<uint32_t>(rd16s(fm, e + 6))));
        r->a[1] += SCENE_PAGE_ENTRY_SIZE;
    }
    return 0;
}

// A text page: its first writes, then with region word 1 a sprite-only page, otherwise the text
// printed and the page's sprites built.
struct scene_text_page_t {
    uint32_t sprites_region_1, sprites_region_1_return;
    uint32_t text, text_return;
    uint32_t sprites, sprites_return;
};
inline int32_t scene_text_page(native_mem_t* fm, native_regs_t* r, const scene_text_page_t& p) {
    if (scene_region_is_1(fm)) {
        r->a[1] = p.sprites_region_1;
        r->a[2] = GM_DISPLAY_RECORD_50;
        if (scene_page_build(fm, r, p.sprites_region_1_return) < 0) return -1;
        zq_rts(r);
        return 0;
    }
    // The sprite list is walked before the text is printed, so a bad list bails before any write.
    if (scene_page_entries(fm, p.sprites) == 0) return -1;
    constexpr uint16_t ALL = ZQ_DN(0, 7) | ZQ_AN(0, 6);
    zq_save(fm, r, ALL);
    zq_push32(fm, r, p.text);
    if (zq_call(fm, r, p.text_return, Zq_005F16) < 0) return -1;
    r->a[7] += 4;
    zq_restore(fm, r, ALL);
    r->a[1] = p.sprites;
    r->a[2] = GM_DISPLAY_RECORD_50;
    if (scene_page_build(fm, r, p.sprites_return) < 0) return -1;
    zq_rts(r);
    return 0;
}

// ---- Title sequence ------------------------------------------------------------------------------

// Slides a range of records left by a step; a record past the limit is switched off. D4.w ends at
// 0xFFFF (the loop counter) and A2 after the range.
inline void scene_slide_left(native_mem_t* fm, native_regs_t* r, uint32_t first, uint32_t count,
                             uint32_t step, int32_t limit) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rec = first + DISPLAY_RECORD_SIZE * i;
        if (get(fm, rec, SPR_FLAGS) == 0) continue;
        set(fm, rec, SPR_X, get(fm, rec, SPR_X) - step);
        if (get_signed(fm, rec, SPR_X_INT) < limit) set(fm, rec, SPR_FLAGS_AND_MISC, 0);
    }
    zq_set_low16(&r->d[4], 0xFFFF);
    r->a[2] = first + DISPLAY_RECORD_SIZE * count;
}

constexpr uint32_t GM_SCENE_SCROLL_X1_INT = 0x400280; // integer word of scroll_x[1]
constexpr uint32_t GM_TITLE_COLOURS = 0x40E978;       // 4 bytes
constexpr uint32_t GM_TITLE_WAVE_INDEX = 0x40E986;    // word, 0-3
constexpr uint32_t GM_TITLE_PATH_INDEX = 0x40E988;    // word: byte offset 0-60
constexpr uint32_t GM_TITLE_STATE = 0x40E98B;         // byte: 0 running, 1 list ended, 2 dropped
constexpr uint32_t GM_TITLE_MARKER_BITS = 0x40E98D;   // byte
constexpr uint32_t GM_TITLE_DROP_DELAY = 0x40E98E;    // word
constexpr uint8_t TITLE_FLAG_FADE_DONE = 0x02;
constexpr uint8_t TITLE_FLAG_SCROLL_OUT = 0x08;
constexpr uint32_t GM_TITLE_WAVE = 0x0A5900;     // ROM: 4 words
constexpr uint32_t GM_TITLE_PATH = 0x0A58C0;     // ROM: 16 pairs of words
constexpr Field<uint8_t> TITLE_COUNTDOWN{20};    // byte of record 51
constexpr Field<uint8_t> TITLE_BOUNCE_STATE{24}; // byte of record 50
constexpr Field<uint16_t> TITLE_FLOOR{28};       // word of record 50

constexpr uint32_t GM_TILE_SCRIPT_DELAY = 0x40E8E8;  // long
constexpr uint32_t GM_TILE_SCRIPT_PTR = 0x40E8EC;    // long
constexpr uint32_t GM_TITLE_RECORD_INDEX = 0x40E8F0; // word
constexpr uint32_t GM_TITLE_LIST_INDEX = 0x40E8F2;   // word

// The scene-descriptor set-up the scene routines start with; its bail is theirs.
inline int32_t scene_descriptor_setup(native_mem_t* fm, native_regs_t* r, uint32_t descriptor,
                                      uint32_t return_pc) {
    r->a[0] = descriptor;
    return zq_call(fm, r, return_pc, Zq_00CFE6);
}

// ---- Sparkles and orbits -------------------------------------------------------------------------

constexpr uint32_t GM_SCENE_SPARKLE_ANGLE = 0x40A3FC; // word: its high byte indexes the sine tables
constexpr uint32_t GM_SCENE_SPARKLE_TIMER = 0x40A3FE; // word
constexpr uint32_t GM_SCENE_ORBIT_ANGLE = 0x40A400;   // word: its high byte indexes the sine tables
constexpr uint32_t GM_SCENE_SINE_A = 0x005B16;        // ROM: 256 signed words by angle byte
constexpr uint32_t SCENE_EFFECT_RECORD_SIZE = 64;
constexpr uint32_t SCENE_EFFECT_RECORDS = 72;
constexpr Field<uint8_t> SCENE_SPARKLE_FADE{52};     // byte: 238 down to 0
constexpr Field<uint32_t> SCENE_SPARKLE_SPEED_X{56}; // long, 16.16
constexpr Field<uint32_t> SCENE_SPARKLE_SPEED_Y{60}; // long, 16.16
constexpr Field<uint16_t> SCENE_ORBIT_FRAME{54};     // word: index into the animation list
constexpr Field<uint32_t> SCENE_ORBIT_LIST{56};      // long: sprite words, 0 ends the list
constexpr Field<uint16_t> SCENE_ORBIT_CENTRE_X{60};  // word
constexpr Field<uint16_t> SCENE_ORBIT_CENTRE_Y{62};  // word

// A sine-table word by angle byte, times 3: the game's scale of its sparkle speeds and orbits.
inline int32_t scene_sine3(native_mem_t* fm, uint32_t table, uint32_t angle) {
    return 3 * int32_t(rd16s(fm, table + 2 * (angle & 0xFF)));
}

// ---- Title sequence: the marker, the sprite list, the bounce and the animated tile map -----------

constexpr uint32_t GM_TITLE_DELAY = 0x40E8F4;        // word
constexpr uint32_t GM_TITLE_MARKER_DELAY = 0x40E8F6; // word
constexpr uint8_t TITLE_MARKER_ALT = 0x04;           // marker bit: the second marker map
constexpr uint8_t TITLE_FLAG_FOLLOW_STOPPED = 0x04;
constexpr Field<uint32_t> TITLE_SPEED{20};       // long of record 50: 16.16, a magnitude
constexpr Field<uint8_t> TITLE_BOUNCE_COUNT{25}; // byte of record 50

// A ROM tile map copied into playfield RAM with an attribute word by the tile-map copy; its 10
// bytes of arguments are removed afterwards.
inline int32_t scene_tile_map(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t map,
                              uint32_t attribute, uint32_t destination) {
    zq_push32(fm, r, map);
    zq_push16(fm, r, attribute);
    zq_push32(fm, r, destination);
    if (zq_call(fm, r, return_pc, Zq_01B434_copy) < 0) return -1;
    r->a[7] += 10;
    return 0;
}

// The title marker: one of two marker maps by marker bit 2.
inline int32_t scene_marker_copy(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t ALT_MAP = 0x0A5A22, MAP = 0x0A5A18, DESTINATION = 0x612728, ATTRIBUTE = 136;
    const bool alt = (rd8(fm, GM_TITLE_MARKER_BITS) & TITLE_MARKER_ALT) != 0;
    return scene_tile_map(fm, r, alt ? 0x0A5898 : 0x0A58B6, alt ? ALT_MAP : MAP, ATTRIBUTE, DESTINATION);
}
