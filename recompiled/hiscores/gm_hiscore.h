// The high-score table: six entries in game RAM, best first, each with its score, the area and
// stage reached, an eight-letter name, a colour, the player's stage word and the game variant.
#pragma once

#include "recompiled/zq.h"

constexpr uint32_t GM_HISCORE_ENTRIES = 6;
constexpr uint32_t GM_HISCORE_AREA = 0x40ED8C;            // 6 words: area reached
constexpr uint32_t GM_HISCORE_AREA_STAGE = 0x40ED98;      // 6 words: stage reached within the area
constexpr uint32_t GM_HISCORE_NAME_LIMIT = 0x40EDBC;      // word: letters a name may have
constexpr uint32_t GM_HISCORE_ENTRY_SLOT = 0x40EDC8;      // byte per player: entry 1-6 to name, 0 none
constexpr uint32_t GM_HISCORE_NAME = 0x40EDCC;            // 6 x 8 bytes: letter codes
constexpr uint32_t GM_HISCORE_COLOUR = 0x40EDFC;          // 6 bytes: colour index 0-15
constexpr uint32_t GM_HISCORE_NEW_PLAYER = 0x40EE02;      // 6 bytes: 1/2 made now by player 0/1, 0 older
constexpr uint32_t GM_HISCORE_VARIANT = 0x40EE08;         // 6 bytes: bit 0 of the game variant
constexpr uint32_t GM_HISCORE_RANKING_PLAYERS = 0x4082A2; // byte: bit p set for each player ranked
constexpr uint32_t GM_HISCORE_LATE_AREA = 0x4080FA;       // word: area used past the last area
constexpr uint32_t GM_HISCORE_LATE_STAGE = 0x4080FC;      // word: stage + 1 used with it
constexpr uint32_t GM_HISCORE_AREA_LIMIT = 20;            // areas above this are stored from the late words

// Region defaults, all in program ROM.
constexpr uint32_t GM_HISCORE_DEFAULT_NAMES = 0x0B54FC;  // 4 longs: per region, 6 x 8 name bytes
constexpr uint32_t GM_HISCORE_DEFAULT_SCORE = 0x0B550C;  // 6 longs
constexpr uint32_t GM_HISCORE_DEFAULT_LIMIT = 0x0B552C;  // 4 words: per region name length limit
constexpr uint32_t GM_HISCORE_DEFAULT_AREA = 0x0B5534;   // 6 words
constexpr uint32_t GM_HISCORE_DEFAULT_STAGE = 0x0B5544;  // 6 words
constexpr uint32_t GM_HISCORE_DEFAULT_COLOUR = 0x0B5554; // 6 bytes

constexpr uint32_t GM_HISCORE_SHIFT_RETURN = 0x0B5EA8; // after the shift call in the ranking
constexpr uint32_t GM_RANKING_SCENE = 0x04A4EC; // ROM scene descriptor of the ranking and name-entry screens

// The first name letter of a fresh entry: the cursor letter the name entry starts on.
constexpr uint8_t GM_HISCORE_FRESH_LETTER = 0x22;

// Copies entry `from` over entry `to` in every field.
inline void hiscore_copy_entry(native_mem_t* fm, uint32_t to, uint32_t from) {
    wr32(fm, GM_HISCORE_SCORE + 4 * to, rd32(fm, GM_HISCORE_SCORE + 4 * from));
    wr16(fm, GM_HISCORE_AREA + 2 * to, rd16(fm, GM_HISCORE_AREA + 2 * from));
    wr16(fm, GM_HISCORE_AREA_STAGE + 2 * to, rd16(fm, GM_HISCORE_AREA_STAGE + 2 * from));
    wr32(fm, GM_HISCORE_NAME + 8 * to, rd32(fm, GM_HISCORE_NAME + 8 * from));
    wr32(fm, GM_HISCORE_NAME + 8 * to + 4, rd32(fm, GM_HISCORE_NAME + 8 * from + 4));
    wr8(fm, GM_HISCORE_COLOUR + to, rd8(fm, GM_HISCORE_COLOUR + from));
    wr8(fm, GM_HISCORE_NEW_PLAYER + to, rd8(fm, GM_HISCORE_NEW_PLAYER + from));
    wr16(fm, GM_HISCORE_STAGE + 2 * to, rd16(fm, GM_HISCORE_STAGE + 2 * from));
    wr8(fm, GM_HISCORE_VARIANT + to, rd8(fm, GM_HISCORE_VARIANT + from));
}

// Makes entry k free by moving the entries from k on one place down; entry 5 falls off. D0.w is k;
// a k above 4 moves nothing.
inline void hiscore_shift_down(native_mem_t* fm, native_regs_t* r) {
    const int32_t k = static_cast<int16_t>(r->d[0] & 0xFFFF);
    zq_set_low16(&r->d[2], static_cast<uint32_t>(k));
    // The count is a word: 4 - k taken modulo 16 bits, negative when k is above 4.
    const uint32_t count = (4u - static_cast<uint32_t>(k)) & 0xFFFF;
    if ((count & 0x8000) != 0) {
        zq_set_low16(&r->d[1], count);
        return;
    }
    for (int32_t i = 5; i > k; i--)
        hiscore_copy_entry(fm, static_cast<uint32_t>(i), static_cast<uint32_t>(i - 1));
    zq_set_low16(&r->d[1], 0xFFFF);
}

// Drawing an entry into its display record: sprite cells of 10 bytes (long sprite, word +6,
// colour byte +9).
constexpr uint32_t GM_HISCORE_RECORDS = 0x0B670C;            // 6 longs: display record of entry n
constexpr uint32_t GM_HISCORE_LETTER_SPRITES = 0x0B55DC;     // longs by letter code
constexpr uint32_t GM_HISCORE_COLOUR_SPRITES = 0x0B56DC;     // longs by colour index
constexpr uint32_t GM_HISCORE_AREA_SPRITES = 0x0B571C;       // two longs per area
constexpr uint32_t GM_HISCORE_STAGE_SPRITES = 0x0B57D4;      // two longs per stage
constexpr uint32_t GM_HISCORE_DIGIT_COLOURS = 0x0B589C;      // words by colour index
constexpr uint32_t GM_HISCORE_NAME_COLOURS = 0x0B585C;       // words by colour index
constexpr uint32_t GM_HISCORE_SPRITE_COLOURS = 0x0B587C;     // words by colour index
constexpr uint32_t GM_HISCORE_STAGE_WORD_SPRITES = 0x0B672C; // longs, stage word 0-9
constexpr uint32_t GM_HISCORE_AREA_COLOURS = 0x0B682A;       // 4 bytes by variant (+2 if no area)
constexpr uint32_t GM_HISCORE_DIGIT_SPRITES = 0x0062AC;      // digit table of the number cells
constexpr uint32_t GM_HISCORE_CURSOR_COLOUR = 44;            // colour of a letter under the cursor
constexpr uint32_t GM_HISCORE_LAST_PLAIN_LETTER = 31;        // codes above are cursor letters
constexpr uint32_t GM_HISCORE_STAGE_BUMP_AREA = 17;          // areas above show the next stage

// Cell offsets in a record.
constexpr Field<uint32_t> GM_HISCORE_CELL_AREA{2};
constexpr Field<uint32_t> GM_HISCORE_CELL_STAGE{22};
constexpr Field<uint32_t> GM_HISCORE_CELL_COLOUR{42};
constexpr uint32_t GM_HISCORE_CELL_NAME = 52;
constexpr uint32_t GM_HISCORE_CELL_SCORE = 132;
constexpr Field<uint32_t> GM_HISCORE_CELL_STAGE_WORD{232};
constexpr uint32_t GM_HISCORE_SCORE_DIGITS = 10;

// A table index taken from a word register as the game's indexed reads take it: sign-extended.
inline uint32_t hiscore_index(uint32_t base, uint32_t reg, uint32_t scale) {
    const int32_t i = static_cast<int16_t>(reg & 0xFFFF);
    return base + static_cast<uint32_t>(i) * scale;
}
