// The ranking screen between games: the six high-score entries with a title object and six entry
// objects, shown for 600 frames unless a player's input cuts it short in a game.
#pragma once

#include "recompiled/hiscores/gm_hiscore.h"
#include "recompiled/mover_walls/gm_record_pools.h"

constexpr uint32_t GM_RANKING_TIMER = 0x40EDBA; // word: frames left
constexpr uint32_t GM_RANKING_FRAMES = 600;
constexpr uint32_t GM_RANKING_INPUT_FROM = 570;               // inputs count only below this
constexpr uint32_t GM_RANKING_REPEAT = GM_INPUT_PLAYER_1 + 4; // repeat byte of each player's input record

// The objects: a title and one per entry, each entry object pointing at its entry's display record.
constexpr uint32_t GM_RANKING_TITLE_EFFECT = 264;
constexpr uint32_t GM_RANKING_TITLE_X = 160;
constexpr uint32_t GM_RANKING_TITLE_Y = 40;
constexpr uint32_t GM_RANKING_TITLE_WORD = 5;
constexpr uint32_t GM_RANKING_ENTRY_EFFECT = 306;
constexpr uint32_t GM_RANKING_ENTRY_ROWS = 0x0B6620;    // 8-byte rows (x, y, long) read downwards
constexpr Field<uint32_t> GM_RANKING_OBJECT_RECORD{40}; // long: the display record of the object
constexpr Field<uint16_t> GM_RANKING_OBJECT_WORD{44};   // word of the title object
constexpr Field<uint32_t> GM_RANKING_OBJECT_LONG{44};   // long of an entry object

// The effect clear: 71 of the pool's 72 records; the last one keeps its contents, as in the game.
constexpr uint32_t GM_RANKING_CLEARED_RECORDS = 71;
constexpr uint32_t GM_RANKING_RECORD_BYTES = 64;

// The screen reset: two line-RAM sections, of which 224 words are set and masked.
constexpr uint32_t GM_RANKING_SECTION_FILLED = 0x201;
constexpr uint32_t GM_RANKING_SECTION_MASKED = 0x202;
constexpr uint32_t GM_RANKING_SECTION_WORDS = 224;
constexpr uint32_t GM_RANKING_SECTION_MASK = 0xFE00;

// The screens' routines push a word 2 on the way out.
constexpr uint32_t GM_RANKING_PUSHED_WORD = 2;

// The block clear of the effect pool, with the stack words the game pushes; the block clear pops
// its return address and the caller its 8 bytes of arguments.
inline int32_t ranking_clear_effects(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, GM_EFFECT_POOL);
    zq_push16(fm, r, GM_RANKING_RECORD_BYTES);
    zq_push16(fm, r, GM_RANKING_CLEARED_RECORDS);
    if (zq_call(fm, r, return_pc, Zq_01754C) < 0) return -1;
    r->a[7] += 8;
    return 0;
}
