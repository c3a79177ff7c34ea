// The players' records and variables, and the small pieces the player routines share: the gated
// player sound, scoring, the timer reload, the special-object marking, the entry clears, the player
// palette and entry effect, calls of the actor machinery and the shot dispatch.
#pragma once

#include "recompiled/gm_serial.h"
#include "recompiled/zq.h"

#include <cstdint>
#include <initializer_list>

// ---- Player record fields beyond the shared actor layout ---------------------------------------------
constexpr uint32_t PLAYER_HITBOX_WORD = 24; // box byte and move-box byte together
constexpr uint16_t PLAYER_HITBOX = 0x191F;
constexpr uint32_t PLAYER_FRAME_SEQ = 94;    // byte, and the byte after it
constexpr uint32_t PLAYER_REST_DIST = 96;    // long: squared distance of the walk to the rest point
constexpr uint32_t PLAYER_DIST_CLASS = 100;  // word 0-3
constexpr uint32_t PLAYER_WALK_A = 102;      // word: first walk index
constexpr uint32_t PLAYER_SHOT_KIND = 108;   // signed word; -1 cannot fire
constexpr uint32_t PLAYER_WALK_B = 110;      // word: second walk index
constexpr uint32_t PLAYER_KO_WORD = 78;      // word of the record in A6 that picks a knock-out's bonus
constexpr uint32_t ENEMY_TAKE_WAIT = 96;     // signed word: a marked enemy can be taken at 0 or less
constexpr uint8_t PLAYER_FLAGS_START = 0x84; // live, visible
constexpr uint8_t PLAYER_FLAG_FIRE_POSE = 0x40;
constexpr uint8_t PLAYER_MISC_UNHITTABLE = 0x80;
constexpr uint8_t PLAYER_MISC_RUN_AGAIN = 0x20;
constexpr uint8_t PLAYER_STATUS_SEQUENCE = 0x40;
constexpr uint8_t ENEMY_FACING_MARKED = 0x80;
constexpr uint8_t ENEMY_FACING_TAKEN = 0x02;
constexpr uint8_t ENEMY_MISC_UNTESTED = 0xC0;
constexpr uint8_t ENEMY_MISC_CALM = 0x10;

// Input record bytes and bits.
constexpr uint32_t INPUT_NOW = 0;
constexpr uint32_t INPUT_PRESSED = 2;
constexpr uint32_t INPUT_RELEASED = 3;
constexpr uint8_t INPUT_UP = 0x01;
constexpr uint8_t INPUT_DOWN = 0x02;
constexpr uint8_t INPUT_LEFT = 0x04;
constexpr uint8_t INPUT_RIGHT = 0x08;
constexpr uint8_t INPUT_FIRE = 0x10;
constexpr uint8_t INPUT_JUMP = 0x20;

// ---- Game RAM ----------------------------------------------------------------------------------------
constexpr uint32_t PLAYER_PANEL_STATE = 0x408184; // 2 words
constexpr uint32_t PLAYER_ABILITY = 0x40824E;     // + p + 8r, rows 0-3; row 3 the speed level
constexpr uint32_t PLAYER_ITEM_BITS_ROWS = 4;
constexpr uint32_t PLAYER_ROW_STRIDE = 8;
constexpr uint32_t PLAYER_IDLE = 0x40826A;
constexpr uint32_t PLAYER_BLINK = 0x40826E;
constexpr uint32_t PLAYER_HITS = 0x40827A;
constexpr uint32_t PLAYER_SPECIAL_SHOTS = 0x408282;
constexpr uint32_t PLAYER_SHOT_PATTERN = 0x408286;
constexpr uint32_t PLAYER_HIT_GUARD = 0x40829E;
constexpr uint32_t PLAYER_STAGE = 0x408242; // 2 words
constexpr uint32_t PLAYER_BURST_COUNT = 0x408224;
constexpr uint32_t PLAYER_BURST_PREV = 0x408228;
constexpr uint32_t PLAYER_KO_COUNT = 0x40822C;
constexpr uint32_t PLAYER_KO_TALLY = 0x40848F;
constexpr uint32_t PLAYER_BUTTON_HOLD_LONG = 0x40A1E8;
constexpr uint32_t PLAYER_GAMEOVER_AREA = 0x40EDB0;
constexpr uint32_t PLAYER_GAMEOVER_STAGE = 0x40EDB4;
constexpr uint32_t PLAYER_TIMERS = 0x4081B8; // countdown, reload, countdown, reload
constexpr uint32_t PLAYER_FREEZE_TIMER = 0x4081B0;
constexpr uint32_t PLAYER_ROUND_TIMER = 0x4081B4;
constexpr uint32_t PLAYER_ROUND_TIMER_RELOAD = 0x4081B6;
constexpr uint32_t PLAYER_ROUND_FRAMES = 0x4081E4;
constexpr uint32_t PLAYER_TAKER = 0x4081E0;
constexpr uint32_t PLAYER_ROUND_OVER = 0x4081F6;
constexpr uint32_t PLAYER_ENEMY_HOLD = 0x4081F9;
constexpr uint32_t PLAYER_GAME_OVER_FLAG = 0x408200;
constexpr uint32_t PLAYER_FIRE_LOCK = 0x408202;
constexpr uint32_t PLAYER_SHOT_KEEP = 0x408203;
constexpr uint32_t PLAYER_FIXED_ABILITY = 0x40820B;
constexpr uint32_t PLAYER_STAGE_MUSIC_FLAG = 0x40820C;
constexpr uint32_t PLAYER_PUSH_LIMIT = 0x408158;
constexpr uint32_t PLAYER_PLORB_LO_TIMER = 0x408432;
constexpr uint32_t PLAYER_PLORB_HI_TIMER = 0x40844A;
constexpr uint32_t PLAYER_TAKE_PAUSE = 0x40A0D2;
constexpr uint32_t PLAYER_STAT_WALK = 0x40EA68; // word
constexpr uint32_t PLAYER_STAT_SHOTS = 0x40EA6F;
constexpr uint32_t PLAYER_STAT_BURSTS = 0x40EA70;
constexpr uint32_t PLAYER_STAT_JUMPS = 0x40EA71;
constexpr uint32_t PLAYER_STAT_SPECIAL_HITS = 0x40EA83;
constexpr uint32_t PLAYER_GAMEOVER_BYTE = 0x40EA64;
constexpr uint32_t PLAYER_FALL_BYTE = 0x40EA66;
constexpr uint32_t PLAYER_FROZEN = 0x40ECE5;
constexpr uint32_t PLAYER_FLASH_BIT = 0x400003; // bit 0 alternates the flash colours
constexpr uint32_t PLAYER_ROUND_PARAM_1 = 0x4081EC;
constexpr uint8_t PLAYER_LIVES_MASK = 0x0C; // bits 2-3 of EEPROM word 10
constexpr uint32_t PLAYER_EEPROM_WORD_10 = 0x4001B4;
constexpr uint32_t PLAYER_SCORE_MAX = 99999999;

// ---- ROM tables --------------------------------------------------------------------------------------
constexpr uint32_t PLAYER_ROM_SETUP_POS = 0x01772A; // + 4p: x, y words
constexpr uint32_t PLAYER_ROM_SETUP_INPUT = 0x017732;
constexpr uint32_t PLAYER_ROM_SETUP_COLOUR = 0x01773A;
constexpr uint32_t PLAYER_ROM_BEHAVIOUR_BLOCK = 0x01773C; // + 8c
constexpr uint32_t PLAYER_ROM_ANIM_TABLE = 0x017740;      // + 8c
constexpr uint32_t PLAYER_ROM_SHOT_KIND = 0x01779C;       // + 2c
constexpr uint32_t PLAYER_ROM_START_POS = 0x017860;       // + 4p
constexpr uint32_t PLAYER_ROM_START_INPUT = 0x0179BC;     // + 4p
constexpr uint32_t PLAYER_ROM_START_COLOUR = 0x0179C4;
constexpr uint32_t PLAYER_ROM_PANEL_IDLE = 0x017618;
constexpr uint32_t PLAYER_ROM_PANEL_CREDITS = 0x01761A;
constexpr uint32_t PLAYER_ROM_PALETTE = 0x01988C; // + 128c
constexpr uint32_t PLAYER_ROM_BONUS = 0x01A08C;   // + 4c
constexpr uint32_t PLAYER_ROM_HOLD_PATTERN = 0x0195DC;
constexpr uint32_t PLAYER_ROM_FLASH_DEST = 0x0195EC;   // + 4p
constexpr uint32_t PLAYER_ROM_FLASH_OFFSET = 0x0196F4; // + 2c
constexpr uint32_t PLAYER_ROM_FLASH_NORMAL = 0x0195F4; // + 16c
constexpr uint32_t PLAYER_ROM_FLASH_LIT = 0x0195FC;    // + 16c
constexpr uint32_t PLAYER_ROM_EFFECT_CODE = 0x0AA14E;  // + 2(area - 1)
constexpr uint32_t PLAYER_ROM_EFFECT_POS = 0x0AA17E;   // + 8(area - 1) + 4p
constexpr uint32_t PLAYER_ROM_WALK_STEP = 0x01BD00;    // + 4 speed
constexpr uint32_t PLAYER_ROM_FALL_STEP = 0x01BD44;    // + 4 speed
constexpr uint32_t PLAYER_ROM_REST_POINT = 0x01A9C0;   // + 8p: x long, y long
constexpr uint32_t PLAYER_ROM_PUSH_SCRIPT = 0x01AB60;  // + 4c
constexpr uint32_t PLAYER_ROM_JUMP_SPEED = 0x01BD68;   // + 4 class
constexpr uint32_t PLAYER_ROM_WALK_SCRIPTS = 0x018590; // + 32c + 4 speed
constexpr uint32_t PLAYER_ROM_BEHAVIOUR_ANIM = 0x01BE98;
constexpr uint32_t PLAYER_ROM_BEHAVIOUR_MOVE = 0x01BEA2;
constexpr uint16_t PLAYER_EFFECT_ALT = 246;
constexpr uint32_t PLAYER_ALT_AREA = 16;

constexpr uint32_t PLAYER_PALETTE_DEST = 0x445000; // + 256p
constexpr uint32_t PLAYER_PALETTE_COLOURS = 32;
constexpr uint32_t PLAYER_COPY_FACTOR = 4;
constexpr uint32_t PLAYER_PALETTE_RETURN = 0x019882;
constexpr uint32_t PLAYER_SVC_DEFERRED_COPY = 0x1F;

constexpr uint8_t PLAYER_BLINK_START = 120;
constexpr uint8_t PLAYER_BLINK_REENTRY = 180;

// ---- Small pieces ------------------------------------------------------------------------------------

constexpr uint32_t player_record(uint32_t p) {
    return GM_PLAYER_TABLE + ACTOR_SIZE * p;
}
inline bool player_in_play(native_mem_t* fm, uint32_t p) {
    return rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY;
}
inline uint32_t player_number(native_mem_t* fm, uint32_t rec) {
    return rd16(fm, rec + ACT_PLAYER_INDEX);
}
// The character index: the two walk indexes added as signed words.
inline int32_t player_character(native_mem_t* fm, uint32_t rec) {
    return static_cast<int16_t>(rd16(fm, rec + PLAYER_WALK_B) + rd16(fm, rec + PLAYER_WALK_A));
}
// An address base + k * index with the index a signed 16-bit value.
inline uint32_t player_index(uint32_t base, int32_t index, int32_t k) {
    return base + static_cast<uint32_t>(static_cast<int16_t>(index * k));
}
inline uint32_t player_speed(native_mem_t* fm, uint32_t p) {
    return rd8(fm, PLAYER_ABILITY + 3 * PLAYER_ROW_STRIDE + p);
}

// The demo-sound gate that every player sound and music request passes.
inline bool player_gate(native_mem_t* fm) {
    return rd8(fm, GM_DEMO_SOUND_OFF) == 0 || rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING;
}
// A player's sound: player 2's code is player 1's plus 32.
inline int32_t player_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code,
                            uint32_t p) {
    if (!player_gate(fm)) return 0;
    zq_push16(fm, r, (p & 0xFFFF) != 0 ? code + GM_SOUND_CODE_PLAYER_STEP : code);
    if (zq_call(fm, r, return_pc, Zq_0F42E6) < 0) return -1;
    r->a[7] += 2;
    return 0;
}
// Statistics counters through the game's counting routines.
inline int32_t player_stat_byte(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at) {
    zq_push32(fm, r, at);
    if (zq_call(fm, r, return_pc, Zq_005FC6) < 0) return -1;
    r->a[7] += 4;
    return 0;
}
inline int32_t player_stat_word(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at) {
    zq_push32(fm, r, at);
    if (zq_call(fm, r, return_pc, Zq_005FA6) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// Actor machinery: set behaviour, start animation, animation step.
inline int32_t player_set_behaviour(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                                    uint32_t n) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, n);
    if (zq_call(fm, r, return_pc, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;
    return 0;
}
inline int32_t player_start_anim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                                 uint32_t n) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, n);
    if (zq_call(fm, r, return_pc, Zq_01B308) < 0) return -1;
    r->a[7] += 6;
    return 0;
}
inline int32_t player_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor) {
    zq_push32(fm, r, actor);
    if (zq_call(fm, r, return_pc, Zq_01B34E) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// Both player timers restart from their reloads.
inline void player_timers_reload(native_mem_t* fm) {
    wr16(fm, PLAYER_TIMERS, rd16(fm, PLAYER_TIMERS + 2));
    wr16(fm, PLAYER_TIMERS + 4, rd16(fm, PLAYER_TIMERS + 6));
}

// The collision test with the player as record A: the result word.
inline uint32_t player_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a, uint32_t b) {
    zq_push32(fm, r, a);
    zq_push32(fm, r, b);
    zq_push16(fm, r, 0);
    (void)zq_call(fm, r, return_pc, Zq_016ADE); // the collision test never bails
    const uint32_t result = rd16(fm, r->a[7]);
    r->a[7] += 10;
    return result;
}

// Scoring: only during a game; the score stops at 99,999,999 and a new or equal top score takes
// the player's stage word (an equal one only when that word is not lower). Saves D0-D1 and removes
// its own arguments with the return address.
inline void player_award(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t points,
                         uint32_t p) {
    zq_push16(fm, r, p);
    zq_push32(fm, r, points);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t n = p & 0xFFFF;
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        const uint32_t at = GM_PLAYER_SCORE + 4 * static_cast<uint32_t>(static_cast<int16_t>(n));
        uint32_t s = rd32(fm, at) + points;
        if (s >= PLAYER_SCORE_MAX) s = PLAYER_SCORE_MAX;
        wr32(fm, at, s);
        const uint32_t stage_at = PLAYER_STAGE + 2 * static_cast<uint32_t>(static_cast<int16_t>(n));
        const uint32_t top = rd32(fm, GM_TOP_SCORE);
        if (s > top) {
            wr32(fm, GM_TOP_SCORE, s);
            wr16(fm, GM_TOP_SCORE_STAGE, rd16(fm, stage_at));
        } else if (s == top) {
            const uint32_t stage = rd16(fm, stage_at);
            zq_set_low16(&r->d[2], stage);
            if (static_cast<int16_t>(stage) >= rd16s(fm, GM_TOP_SCORE_STAGE)) {
                wr32(fm, GM_TOP_SCORE, s);
                wr16(fm, GM_TOP_SCORE_STAGE, stage);
            }
        }
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    r->a[7] += 10;
}

// Special-object marking: the live records among the first four of the special pool are put out of
// play for the contact tests. A subroutine that saves D0/A0.
constexpr uint32_t PLAYER_MARKED_SPECIALS = 4;
constexpr uint32_t PLAYER_SPECIAL_HELD = 54;
constexpr uint32_t PLAYER_SPECIAL_DONE = 49;
constexpr uint32_t PLAYER_SPECIAL_HIT = 48;
inline void player_mark_specials(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    for (uint32_t i = 0; i < PLAYER_MARKED_SPECIALS; i++) {
        const uint32_t rec = GM_SPECIAL_POOL + OBJECT_SIZE * i;
        if (!(rd8(fm, rec + SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        wr8(fm, rec + PLAYER_SPECIAL_HELD, 0);
        wr8(fm, rec + PLAYER_SPECIAL_DONE, 1);
        wr8(fm, rec + SPR_MISC, rd8(fm, rec + SPR_MISC) | 0x80);
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
}

// What a player entering the round starts without.
inline void player_entry_clears(native_mem_t* fm, uint32_t p) {
    for (uint32_t row = 0; row < PLAYER_ITEM_BITS_ROWS; row++)
        wr8(fm, GM_PLAYER_ITEM_BITS + p + PLAYER_ROW_STRIDE * row, 0);
    wr8(fm, GM_PLAYER_ITEM_FLAGS + p, 0);
    wr8(fm, GM_ROUND_PLAYER_BITS, rd8(fm, GM_ROUND_PLAYER_BITS) & ~(1u << (p & 7)));
}

// A two-byte-factor colour copy through the deferred-copy service: factor words, the count, the
// destination and the source as the service takes them, in one service frame.
inline int32_t player_colour_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
                                  uint32_t count, uint32_t dest, uint32_t source) {
    zq_push32(fm, r, source);
    zq_push32(fm, r, dest);
    zq_push16(fm, r, count);
    zq_push16(fm, r, PLAYER_COPY_FACTOR);
    zq_push16(fm, r, PLAYER_COPY_FACTOR);
    zq_push16(fm, r, PLAYER_COPY_FACTOR);
    if (aline_call(fm, r, return_pc, sr_word, PLAYER_SVC_DEFERRED_COPY, ALINE_D0_LOW | ALINE_A0_PC,
                   Zq_0ED85C) < 0)
        return -1;
    r->a[7] += 16;
    return 0;
}

// The player palette: a subroutine taking the character and player words that saves D0-D1.
inline int32_t player_palette(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
                              int32_t character, uint32_t p) {
    zq_push16(fm, r, p);
    zq_push16(fm, r, static_cast<uint32_t>(character));
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t dest = PLAYER_PALETTE_DEST + 256 * (p & 0xFFFF);
    const uint32_t source = player_index(PLAYER_ROM_PALETTE, character, 128);
    if (player_colour_copy(fm, r, PLAYER_PALETTE_RETURN, sr_word, PLAYER_PALETTE_COLOURS, dest, source) < 0)
        return -1;
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    r->a[7] += 8;
    return 0;
}

// The entry effect at the player's entry point of the stage area; its result is not used.
inline int32_t player_entry_effect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p) {
    const int32_t area = rd16s(fm, GM_STAGE_AREA) - 1;
    uint32_t code = rd16(fm, player_index(PLAYER_ROM_EFFECT_CODE, area, 2));
    if (rd16(fm, GM_STAGE_AREA) == PLAYER_ALT_AREA && rd8(fm, GM_STAGE_ALT_FLAG) != 0)
        code = PLAYER_EFFECT_ALT;
    const uint32_t pos = player_index(PLAYER_ROM_EFFECT_POS, area, 8) + 4 * (p & 0xFFFF);
    zq_push16(fm, r, code);
    zq_push16(fm, r, rd16(fm, pos));
    zq_push16(fm, r, rd16(fm, pos + 2));
    if (zq_call(fm, r, return_pc, Zq_0AFC24) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

// The jump start the control step and the plorb bounce carry compiled in: the launch speed of the
// class, behaviour 2 twice around the set-up.
constexpr uint32_t PLAYER_BEHAVIOUR_JUMP = 2;
inline int32_t player_jump_start(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec,
                                 uint32_t direction) {
    const uint32_t speed = rd32(fm, player_index(PLAYER_ROM_JUMP_SPEED, rd16s(fm, rec + ACT_CLASS), 4));
    wr8(fm, rec + SPR_MISC, rd8(fm, rec + SPR_MISC) | PLAYER_MISC_RUN_AGAIN);
    set(fm, rec, ACT_VSPEED, speed);
    if (player_set_behaviour(fm, r, return_pc, rec, PLAYER_BEHAVIOUR_JUMP) < 0) return -1;
    set(fm, rec, ACT_JUMP_HEIGHT, rd16(fm, rec + SPR_Y_INT));
    set(fm, rec, ACT_JUMP_DIR, direction);
    set(fm, rec, ACT_STEER, direction);
    set(fm, rec, ACT_CURVE_INDEX, 0);
    return player_set_behaviour(fm, r, return_pc, rec, PLAYER_BEHAVIOUR_JUMP);
}

// (now bit 3) - (now bit 2): 1, 0 or -1 as a byte.
inline uint32_t player_direction(uint32_t now) {
    return ((now & INPUT_RIGHT) ? 1u : 0u) - ((now & INPUT_LEFT) ? 1u : 0u);
}

// A fire request: fire pressed, or released after a long hold.
inline bool player_fire_request(native_mem_t* fm, uint32_t input, uint32_t p) {
    if (rd8(fm, input + INPUT_PRESSED) & INPUT_FIRE) return true;
    return (rd8(fm, input + INPUT_RELEASED) & INPUT_FIRE) && rd8(fm, PLAYER_BUTTON_HOLD_LONG + p) != 0;
}

// Re-entry, the stage music and the calm-down count, reached from the life-lost paths.
constexpr uint32_t PLAYER_BEHAVIOUR_WALK = 1;
constexpr uint32_t PLAYER_BEHAVIOUR_SEQUENCE = 0;

// ---- Contacts ----------------------------------------------------------------------------------------
constexpr uint16_t PLAYER_BOX_ENEMY = 0x2E00;
constexpr uint16_t PLAYER_BOX_LAND = 0x1A00;
constexpr uint16_t PLAYER_BOX_BURST = 0x2900;
constexpr uint16_t PLAYER_BOX_PUSH = 0x2A00;
constexpr uint32_t PLORB_PUSH = 42; // bits 6-7 direction (3 none), bits 4-5 the pushing player
constexpr uint32_t PLORB_STATE_BYTE = 43;
constexpr uint32_t PLORB_OWNER = 21;
constexpr uint8_t PLORB_PUSH_NONE = 0xC0;
constexpr uint8_t PLORB_STATE_BURST = 4;

// The collision test with a temporary player box: the box word goes into the player's hit-box
// word for the test and the player's own box comes back after it. The result stays in D3.w.
inline uint32_t player_box_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t player,
                                 uint32_t other, uint16_t box) {
    wr16(fm, player + PLAYER_HITBOX_WORD, box);
    const uint32_t result = player_touch(fm, r, return_pc, player, other);
    wr16(fm, player + PLAYER_HITBOX_WORD, PLAYER_HITBOX);
    zq_set_low16(&r->d[3], result);
    return result;
}

// The plorbs' push marks: no plorb is being pushed.
inline void player_clear_push_marks(native_mem_t* fm) {
    for (uint32_t m = 0; m < GM_PLORB_COUNT; m++) {
        const uint32_t at = gm_object(GM_PLORB_FIRST + m) + PLORB_PUSH;
        wr8(fm, at, rd8(fm, at) | PLORB_PUSH_NONE);
    }
}

// A hit on player p: counted, tagged with the round, sound 16, both timers restarted and the
// special objects marked.
constexpr uint32_t PLAYER_SOUND_HIT = 16;
inline int32_t player_hit_tail(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p,
                               uint32_t stat) {
    wr8(fm, PLAYER_HITS + p, rd8(fm, PLAYER_HITS + p) + 1);
    wr16(fm, GM_ENEMY_ROUND_TAG + 2 * p, rd16(fm, GM_ROUND_COUNTER));
    if (stat != 0 && player_stat_byte(fm, r, return_pc, stat) < 0) return -1;
    if (player_sound(fm, r, return_pc, PLAYER_SOUND_HIT, p) < 0) return -1;
    player_timers_reload(fm);
    player_mark_specials(fm, r, return_pc);
    return 0;
}

// ---- Shots -------------------------------------------------------------------------------------------
constexpr uint32_t SHOT_ROM_PARAM = 0x0426DE;  // + 8k: long passed to the creation routine
constexpr uint32_t SHOT_ROM_CREATE = 0x0426E2; // + 8k: creation routine
constexpr uint32_t SHOT_CREATE_RETURN = 0x0426D6;
constexpr uint32_t SHOT_PLAIN = 0x0B1314;
constexpr uint32_t SHOT_SCRIPT = 0x0B2A8C;
constexpr uint32_t SHOT_OBJ_KIND = 20;         // byte
constexpr uint32_t SHOT_OBJ_OWNER = 21;        // byte
constexpr uint32_t SHOT_OBJ_CONTACT_BITS = 34; // byte: player case bits 0-2, enemy case 3-5
constexpr uint32_t SHOT_OBJ_WORD_38 = 38;
constexpr uint32_t SHOT_OBJ_LONG_40 = 40;
constexpr uint32_t SHOT_OBJ_FLIGHT_SPEED = 44;
constexpr uint32_t SHOT_OBJ_ROUTINE = 52;
constexpr uint8_t SHOT_FLAGS = 0x8C;
constexpr uint16_t SHOT_DEPTH = 0xFE00;
constexpr uint16_t SHOT_HITBOX = 0x1212;
constexpr uint8_t SHOT_CONTACT_BITS = 8; // no player case, enemy case 1
constexpr uint32_t SHOT_SPEED = 0x40000;
constexpr uint32_t SHOT_POOL_COUNT = 43; // the allocator looks at one record more, the last plorb

// The plain shot: a shot-pool record flying from the given point in the shooter's direction, with
// one animation step. Its stack is the creation routines': +4 kind, +6 y, +10 x, +14 parameter
// long, +18 shooter, +22 first parameter word. Saves D0-D1/A0/A3.
inline int32_t shot_plain(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint16_t saved = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A3;
    zq_save(fm, r, saved);
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, OBJECT_SIZE);
    zq_push16(fm, r, SHOT_POOL_COUNT);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, SHOT_PLAIN, Zq_0174FE) < 0) return -1;
    const uint32_t s = zq_pop32(fm, r);
    r->a[7] += 8;
    if (s != 0) {
        wr32(fm, s + SPR_FLAGS, 0);
        wr8(fm, s + SPR_FLAGS, SHOT_FLAGS);
        wr16(fm, s + SPR_SPRITE, 0);
        wr8(fm, s + SPR_COLOUR, 0);
        wr16(fm, s + SPR_ATTR, 0);
        wr16(fm, s + SPR_DEPTH, SHOT_DEPTH);
        wr8(fm, s + SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
        wr16(fm, s + OBJ_HITBOX, SHOT_HITBOX);
        wr16(fm, s + OBJ_MOVE_KIND, 0);
        wr32(fm, s + SHOT_OBJ_ROUTINE, a.l(14));
        wr8(fm, s + SHOT_OBJ_KIND, a.w(4));
        wr8(fm, s + SHOT_OBJ_CONTACT_BITS, SHOT_CONTACT_BITS);
        wr16(fm, s + SHOT_OBJ_WORD_38, 0);
        const uint32_t owner = a.w(22);
        zq_set_low16(&r->d[0], owner);
        wr8(fm, s + SHOT_OBJ_OWNER, owner);
        const bool left = (rd8(fm, a.l(18) + SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
        wr32(fm, s + SHOT_OBJ_FLIGHT_SPEED, left ? 0u - SHOT_SPEED : SHOT_SPEED);
        if (left) wr8(fm, s + SPR_FACING, SPR_FACING_DIRECTION);
        wr32(fm, s + SHOT_OBJ_LONG_40, 0);
        wr32(fm, s + SPR_X, a.l(10));
        wr32(fm, s + SPR_Y, a.l(6));
        wr32(fm, s + OBJ_SCRIPT, SHOT_SCRIPT);
        wr16(fm, s + OBJ_FRAME_INDEX, 0xFFFF);
        wr16(fm, s + OBJ_FRAME_DELAY, 0);
        zq_push32(fm, r, s);
        if (zq_call(fm, r, SHOT_PLAIN, Zq_0431AE) < 0) return -1;
        r->a[7] += 4;
    }
    zq_restore(fm, r, saved);
    zq_rts(r);
    return 0;
}
inline int32_t shot_plain_entry(native_mem_t* fm, native_regs_t* r) {
    return shot_plain(fm, r);
}

// Shot dispatch: a shot of kind k through the kind's creation routine. Stack: +4 kind, +6 shooter,
// +10 y, +14 x, +18 word count n, +20 the n parameter words. Pops only its return address; A1 ends
// with the kind's parameter long.
inline int32_t shot_dispatch(native_mem_t* fm, native_regs_t* r) {
    static constexpr zq_target_t creators[] = {zq_target(0x042B4E, Zq_042B4E), zq_target(0x043BFE, Zq_043BFE),
                                               zq_target(SHOT_PLAIN, shot_plain_entry)};
    const ZqArgs a(fm, r);
    const uint16_t saved = ZQ_DN(0, 4) | ZQ_A0 | ZQ_A2 | ZQ_A6;
    zq_save(fm, r, saved);
    const uint32_t kind = a.w(4);
    const int32_t k = static_cast<int16_t>(kind);
    r->a[6] = a.l(6);
    r->d[1] = a.l(14);
    r->d[2] = a.l(10);
    r->a[1] = rd32(fm, player_index(SHOT_ROM_PARAM, k, 8));
    const uint32_t create = rd32(fm, player_index(SHOT_ROM_CREATE, k, 8));
    if (!zq_find_target(create, creators)) return -1;
    const uint32_t n = a.w(18);
    for (uint32_t i = n; i > 0; i--) zq_push16(fm, r, a.w(20 + 2 * static_cast<int32_t>(i - 1)));
    zq_push32(fm, r, r->a[6]);
    zq_push32(fm, r, r->a[1]);
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[2]);
    zq_push16(fm, r, kind);
    zq_set_low16(&r->d[0], kind);
    if (zq_call_indirect(fm, r, SHOT_CREATE_RETURN, create, creators) < 0) return -1;
    r->a[7] += 18 + 2 * n;
    const uint32_t param = r->a[1];
    zq_restore(fm, r, saved);
    r->a[1] = param;
    zq_rts(r);
    return 0;
}

// A call of the dispatch: the words, the count, x, y, shooter and kind pushed as the game does;
// the caller's 16 + 2n bytes removed after it.
inline int32_t shot_fire(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t kind,
                         uint32_t shooter, uint32_t y, uint32_t x, std::initializer_list<uint32_t> words) {
    const uint32_t n = static_cast<uint32_t>(words.size());
    for (auto it = words.end(); it != words.begin();) zq_push16(fm, r, *--it);
    zq_push16(fm, r, n);
    zq_push32(fm, r, x);
    zq_push32(fm, r, y);
    zq_push32(fm, r, shooter);
    zq_push16(fm, r, kind);
    zq_push32(fm, r, return_pc);
    if (shot_dispatch(fm, r) < 0) return -1;
    r->a[7] += 16 + 2 * n;
    return 0;
}

// ---- Sequences, falling and lives ----------------------------------------------------------------------
constexpr uint32_t PLAYER_CLASS_FROZEN = 6;
constexpr uint8_t PLAYER_GAME_OVER = 3;
constexpr uint32_t PLAYER_ROM_PANEL_OVER_ENTRY = 0x019058;
constexpr uint32_t PLAYER_ROM_PANEL_OVER = 0x01905A;
constexpr uint32_t PLAYER_ROM_STATE_OVER_ENTRY = 0x01905C;
constexpr uint32_t PLAYER_ROM_STATE_OVER = 0x01905D;
constexpr uint16_t PLAYER_ENTRY_OPTION_BIT = 0x2000;
constexpr uint32_t PLAYER_SCORE_PAIRS = 5; // ten digits
constexpr uint32_t PLAYER_ROUND_PAIRS = 2; // four digits

// A value as 2n decimal digits through the digit routine, packed two to a byte into the serial
// ring; a full ring drops bytes. Keeps D2 and its frame pointer.
inline int32_t player_packed(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t value,
                             uint32_t pairs) {
    zq_push16(fm, r, pairs);
    zq_push32(fm, r, value);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D2 | ZQ_A6);
    if (ser_digits(fm, r, return_pc, value, 2 * pairs) < 0) return -1;
    for (uint32_t i = 0; i < pairs; i++)
        if (ser_queue(fm, r, return_pc, ser_pack(fm, GM_SERIAL_DIGITS + 2 * i)) < 0) return -1;
    zq_restore(fm, r, ZQ_D2 | ZQ_A6);
    r->a[7] += 4 + 6;
    return 0;
}

// The game-over report on the serial line: the header with the player, the score in ten digits,
// the round counter in four, the end byte. Registers are kept.
inline int32_t player_game_over_report(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p) {
    const native_regs_t kept = *r;
    zq_push16(fm, r, p << 8);
    zq_push32(fm, r, rd32(fm, GM_PLAYER_SCORE + 4 * p));
    zq_push16(fm, r, rd16(fm, GM_ROUND_COUNTER));
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_DN(0, 7) | ZQ_AN(0, 6));
    if (ser_queue(fm, r, return_pc, GM_SERIAL_GAME_OVER | p) < 0) return -1;
    if (player_packed(fm, r, return_pc, rd32(fm, GM_PLAYER_SCORE + 4 * p), PLAYER_SCORE_PAIRS) < 0) return -1;
    const uint32_t round = static_cast<uint32_t>(rd16s(fm, GM_ROUND_COUNTER));
    if (player_packed(fm, r, return_pc, round, PLAYER_ROUND_PAIRS) < 0) return -1;
    if (ser_queue(fm, r, return_pc, GM_SERIAL_END) < 0) return -1;
    *r = kept;
    return 0;
}

// A life lost: a player who had none left is out with the report sent; then the re-entry (which
// also runs after game over, with 255 lives) and the stage music.
inline int32_t player_life_lost(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec) {
    const uint32_t p = player_number(fm, rec) & 0xFF;
    const uint32_t lives = rd8(fm, GM_PLAYER_LIVES + p);
    wr8(fm, GM_PLAYER_LIVES + p, lives - 1);
    if (lives == 0) {
        wr16(fm, PLAYER_GAMEOVER_AREA + 2 * p, rd16(fm, GM_STAGE_AREA));
        wr16(fm, PLAYER_GAMEOVER_STAGE + 2 * p, rd16(fm, GM_STAGE_NUMBER));
        wr32(fm, GM_PLAY_TIME + 4 * p, 0);
        if (player_game_over_report(fm, r, return_pc, p) < 0) return -1;
        wr8(fm, PLAYER_GAME_OVER_FLAG, PLAYER_GAME_OVER);
        wr16(fm, rec + SPR_SPRITE, 0);
        wr8(fm, PLAYER_GAMEOVER_BYTE, 0);
        const bool entry_option = (rd16(fm, GM_GAME_SETTINGS) & PLAYER_ENTRY_OPTION_BIT) != 0;
        wr16(fm, PLAYER_PANEL_STATE + 2 * p,
             rd16(fm, entry_option ? PLAYER_ROM_PANEL_OVER_ENTRY : PLAYER_ROM_PANEL_OVER));
        wr8(fm, GM_PLAYER_STATE + p,
            rd8(fm, entry_option ? PLAYER_ROM_STATE_OVER_ENTRY : PLAYER_ROM_STATE_OVER));
        r->d[1] = (r->d[1] & 0xFFFF) | (entry_option ? 0xFFFF0000u : 0);
    }
    const uint32_t a6 = r->a[6];
    r->a[6] = rec;
    if (zq_call(fm, r, return_pc, Zq_0177BC) < 0) return -1;
    r->a[6] = a6;
    return zq_call(fm, r, return_pc, Zq_017A26);
}
