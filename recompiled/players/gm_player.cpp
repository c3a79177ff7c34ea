// The steps the player routines share, compiled once for all of them.
#include "recompiled/players/gm_player.h"

// With the gate closed nothing is pushed and the result is 0, so a silent call counts as success.
// Otherwise the code word is the only argument and is removed after the call.
int32_t player_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code, uint32_t p) {
    if (!gm_demo_sound_gate_open(fm)) return 0;
    zq_push16(fm, r, (p & 0xFFFF) != 0 ? code + GM_SOUND_CODE_PLAYER_STEP : code);
    if (zq_call(fm, r, return_pc, Zq_0F42E6) < 0) return -1;
    r->a[7] += 2;
    return 0;
}

// The counter's address is the routine's one long argument. On success A7 is back at its entry
// value; on -1 the argument is still on the stack, so callers pass the -1 up and don't go on.
int32_t player_stat_byte(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at) {
    zq_push32(fm, r, at);
    if (zq_call(fm, r, return_pc, Zq_005FC6) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

int32_t player_stat_word(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t at) {
    zq_push32(fm, r, at);
    if (zq_call(fm, r, return_pc, Zq_005FA6) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// The actor goes on as a long and the behaviour number as a word, hence the 6 bytes removed
// afterwards.
int32_t player_set_behaviour(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                             uint32_t n) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, n);
    if (zq_call(fm, r, return_pc, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

int32_t player_start_anim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                          uint32_t n) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, n);
    if (zq_call(fm, r, return_pc, Zq_01B308) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

int32_t player_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor) {
    zq_push32(fm, r, actor);
    if (zq_call(fm, r, return_pc, Zq_01B34E) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// Each timer word has its reload two bytes after it: +0 takes +2, and +4 takes +6.
void player_timers_reload(native_mem_t* fm) {
    wr16(fm, GM_PLAYER_TIMER, rd16(fm, GM_PLAYER_TIMER + 2));
    wr16(fm, GM_PLAYER_TIMER + 4, rd16(fm, GM_PLAYER_TIMER + 6));
}

uint32_t player_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a, uint32_t b) {
    zq_push32(fm, r, a);
    zq_push32(fm, r, b);
    // This zero word is the result slot. It is read back from the top of the stack before the 10
    // bytes, two longs and this word, are dropped.
    zq_push16(fm, r, 0);
    (void)zq_call(fm, r, return_pc, Zq_016ADE); // the collision test never bails
    const uint32_t result = rd16(fm, r->a[7]);
    r->a[7] += 10;
    return result;
}

// The routine's work is done in place, yet its arguments, return address and saved registers still
// go on the stack, so stack memory looks as after a real call. Outside a running game only this
// frame work happens.
void player_award(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t points, uint32_t p) {
    zq_push16(fm, r, p);
    zq_push32(fm, r, points);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t n = p & 0xFFFF;
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        const uint32_t at = GM_PLAYER_SCORE + 4 * static_cast<uint32_t>(static_cast<int16_t>(n));
        uint32_t s = rd32(fm, at) + points;
        // The sum is capped before it is stored or compared: 99,999,950 plus 100 is kept as
        // 99,999,999, and the top score can't take a larger value from here.
        if (s >= PLAYER_SCORE_MAX) s = PLAYER_SCORE_MAX;
        wr32(fm, at, s);
        const uint32_t stage_at = GM_PLAYER_STAGE + 2 * static_cast<uint32_t>(static_cast<int16_t>(n));
        const uint32_t top = rd32(fm, GM_TOP_SCORE);
        if (s > top) {
            wr32(fm, GM_TOP_SCORE, s);
            wr16(fm, GM_TOP_SCORE_STAGE, rd16(fm, stage_at));
        } else if (s == top) {
            const uint32_t stage = rd16(fm, stage_at);
            // D2 is not among the saved registers, so after a tie its low word still holds the
            // stage when the routine ends.
            zq_set_low16(&r->d[2], stage);
            if (static_cast<int16_t>(stage) >= rd16s(fm, GM_TOP_SCORE_STAGE)) {
                wr32(fm, GM_TOP_SCORE, s);
                wr16(fm, GM_TOP_SCORE_STAGE, stage);
            }
        }
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    // The 10 bytes are the return address, the points long and the player word; no separate return
    // is run.
    r->a[7] += 10;
}

// The return address is pushed here and taken off by the closing return, so the caller has nothing
// to remove.
void player_mark_specials(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    for (uint32_t i = 0; i < PLAYER_MARKED_SPECIALS; i++) {
        const uint32_t rec = GM_SPECIAL_POOL + OBJECT_SIZE * i;
        // Records that aren't live are left untouched, so a slot filled later does not inherit
        // these marks from this pass.
        if (!(get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        set(fm, rec, PLAYER_SPECIAL_HELD, 0);
        set(fm, rec, PLAYER_SPECIAL_DONE, 1);
        set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | 0x80);
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
}

void player_entry_clears(native_mem_t* fm, uint32_t p) {
    // The item bits are rows of eight bytes with one column per player: player 1 clears offsets 1,
    // 9, 17 and 25.
    for (uint32_t row = 0; row < PLAYER_ITEM_BITS_ROWS; row++)
        wr8(fm, GM_PLAYER_ITEM_BITS + p + PLAYER_ROW_STRIDE * row, 0);
    wr8(fm, GM_PLAYER_ITEM_FLAGS + p, 0);
    // Only this player's bit goes; for player 1 the mask removes 0x02 and keeps the other bits.
    wr8(fm, GM_ROUND_PLAYER_BITS, rd8(fm, GM_ROUND_PLAYER_BITS) & ~(1u << (p & 7)));
}

// Arguments go on in reverse, source first and the three factors last. They take 4 + 4 + 2 + 6 =
// 16 bytes, removed only on success.
int32_t player_colour_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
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

// Destinations lie 256 bytes apart per player and sources 128 bytes per character, which is 32
// colours of 4 bytes. Player 1 with character 2 copies from offset 256 of the ROM table to offset
// 256 of the player palettes. The final 8 bytes are the return address and the two argument words.
int32_t player_palette(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
                       int32_t character, uint32_t p) {
    zq_push16(fm, r, p);
    zq_push16(fm, r, static_cast<uint32_t>(character));
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t dest = GM_PALETTE_PLAYERS + 256 * (p & 0xFFFF);
    const uint32_t source = player_index(GM_ROM_PLAYER_PALETTES, character, 128);
    if (player_colour_copy(fm, r, PLAYER_PALETTE_RETURN, sr_word, PLAYER_PALETTE_COLOURS, dest, source) < 0)
        return -1;
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    r->a[7] += 8;
    return 0;
}

int32_t player_entry_effect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p) {
    // Areas count from 1 and the tables from 0. Area 3 reads its code at offset 4 and, for player
    // 1, its position at 2 * 8 + 4 = 20.
    const int32_t area = rd16s(fm, GM_STAGE_AREA) - 1;
    uint32_t code = rd16(fm, player_index(PLAYER_ROM_EFFECT_CODE, area, 2));
    // The alternate code replaces the table's only when both the area and the flag match; the
    // position still comes from the table.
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

int32_t player_jump_start(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec,
                          uint32_t direction) {
    // The speed is looked up by the record's class before the behaviour call, so nothing that call
    // does can affect which entry is used.
    const uint32_t speed = rd32(fm, player_index(GM_ROM_CLASS_JUMP_SPEED, get_signed(fm, rec, ACT_CLASS), 4));
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_RUN_AGAIN);
    set(fm, rec, ACT_VSPEED, speed);
    // A failure here leaves the speed and misc bit written but the jump height and directions
    // unset. On success the height is taken from the record's Y as it stands after this call.
    if (player_set_behaviour(fm, r, return_pc, rec, PLAYER_BEHAVIOUR_JUMP) < 0) return -1;
    set(fm, rec, ACT_JUMP_HEIGHT, get(fm, rec, SPR_Y_INT));
    set(fm, rec, ACT_JUMP_DIR, direction);
    set(fm, rec, ACT_STEER, direction);
    set(fm, rec, ACT_CURVE_INDEX, 0);
    return player_set_behaviour(fm, r, return_pc, rec, PLAYER_BEHAVIOUR_JUMP);
}

bool player_fire_request(native_mem_t* fm, uint32_t input, uint32_t p) {
    if (get(fm, input, INCH_PRESSED) & INPUT_FIRE) return true;
    return (get(fm, input, INCH_RELEASED) & INPUT_FIRE) && rd8(fm, GM_BUTTON_HOLD_LONG + p) != 0;
}

// What is put back is the constant PLAYER_HITBOX, not the word found on entry, so a different box
// set earlier does not survive this test. The box has to be in place before the test, which gets
// only the record addresses.
uint32_t player_box_touch(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t player,
                          uint32_t other, uint16_t box) {
    set(fm, player, ACT_HITBOX_WORD, box);
    const uint32_t result = player_touch(fm, r, return_pc, player, other);
    set(fm, player, ACT_HITBOX_WORD, PLAYER_HITBOX);
    zq_set_low16(&r->d[3], result);
    return result;
}

// The OR sets the top two bits of each plorb's push byte and keeps the lower six.
void player_clear_push_marks(native_mem_t* fm) {
    for (uint32_t m = 0; m < GM_PLORB_COUNT; m++) {
        const uint32_t plorb = gm_object(GM_PLORB_FIRST + m);
        set(fm, plorb, OBJ_PUSH, get(fm, plorb, OBJ_PUSH) | PLORB_PUSH_NONE);
    }
}

// The order matters on failure: the hit is counted and tagged first, so a -1 from the counter or
// the sound returns with those written but the timers and specials untouched.
int32_t player_hit_tail(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p, uint32_t stat) {
    // The count is a byte and wraps from 255 to 0.
    wr8(fm, PLAYER_HITS + p, rd8(fm, PLAYER_HITS + p) + 1);
    wr16(fm, GM_ENEMY_ROUND_TAG + 2 * p, rd16(fm, GM_ROUND_COUNTER));
    // A zero address means this hit has no statistics counter.
    if (stat != 0 && player_stat_byte(fm, r, return_pc, stat) < 0) return -1;
    if (player_sound(fm, r, return_pc, PLAYER_SOUND_HIT, p) < 0) return -1;
    player_timers_reload(fm);
    player_mark_specials(fm, r, return_pc);
    return 0;
}

int32_t shot_plain(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint16_t saved = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A3;
    zq_save(fm, r, saved);
    // The allocator gets the pool, the record size and the count, then a zero long as its result
    // slot. Popping that long gives the record, and the other 8 bytes are removed after it.
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, OBJECT_SIZE);
    zq_push16(fm, r, SHOT_POOL_COUNT);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, SHOT_PLAIN, Zq_0174FE) < 0) return -1;
    const uint32_t s = zq_pop32(fm, r);
    r->a[7] += 8;
    // Zero means no record was found: the shot is silently dropped and the routine still returns
    // normally.
    if (s != 0) {
        set(fm, s, SPR_HEAD, 0);
        set(fm, s, SPR_FLAGS, SHOT_FLAGS);
        set(fm, s, SPR_SPRITE, 0);
        set(fm, s, SPR_COLOUR, 0);
        set(fm, s, SPR_ATTR, 0);
        set(fm, s, SPR_DEPTH, SHOT_DEPTH);
        set(fm, s, SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
        set(fm, s, OBJ_HITBOX_WORD, SHOT_HITBOX);
        set(fm, s, OBJ_MOVE_KIND, 0);
        set(fm, s, OBJ_ROUTINE, a.l(14));
        set(fm, s, OBJ_KIND, a.w(4));
        set(fm, s, OBJ_CONTACT_BITS, SHOT_PLAIN_CONTACT_BITS);
        set(fm, s, SHOT_OBJ_WORD_38, 0);
        const uint32_t owner = a.w(22);
        zq_set_low16(&r->d[0], owner);
        set(fm, s, OBJ_OWNER, owner);
        const bool left = (get(fm, a.l(18), SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
        set(fm, s, OBJ_FLIGHT_SPEED, left ? 0u - SHOT_SPEED : SHOT_SPEED);
        if (left) set(fm, s, SPR_FACING, SPR_FACING_DIRECTION);
        set(fm, s, SHOT_OBJ_LONG_40, 0);
        set(fm, s, SPR_X, a.l(10));
        set(fm, s, SPR_Y, a.l(6));
        set(fm, s, OBJ_SCRIPT, SHOT_SCRIPT);
        set(fm, s, OBJ_FRAME_INDEX, 0xFFFF);
        set(fm, s, OBJ_FRAME_DELAY, 0);
        // The animation step runs last, once the script, frame index and delay are in the record.
        zq_push32(fm, r, s);
        if (zq_call(fm, r, SHOT_PLAIN, Zq_0431AE) < 0) return -1;
        r->a[7] += 4;
    }
    zq_restore(fm, r, saved);
    zq_rts(r);
    return 0;
}

namespace {

// The plain shot as a creation target of the dispatch.
int32_t shot_plain_entry(native_mem_t* fm, native_regs_t* r) {
    return shot_plain(fm, r);
}

} // namespace

int32_t shot_dispatch(native_mem_t* fm, native_regs_t* r) {
    // These are the only creation routines that can be called from here, each paired with its game
    // address.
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
    // Both tables have 8-byte entries indexed by the signed kind, so kind 3 reads at offset 24 in
    // each.
    r->a[1] = rd32(fm, player_index(GM_ROM_CLASS_METHOD_TABLE, k, 8));
    const uint32_t create = rd32(fm, player_index(SHOT_ROM_CREATE, k, 8));
    // An address not in the list ends with -1 before any argument is pushed, though the registers
    // are already saved on the stack.
    if (!zq_find_target(create, creators)) return -1;
    const uint32_t n = a.w(18);
    // The words are copied last to first so they keep their order in the new frame. With n = 3 the
    // offsets read are 24, 22 and 20.
    for (uint32_t i = n; i > 0; i--) zq_push16(fm, r, a.w(20 + 2 * static_cast<int32_t>(i - 1)));
    zq_push32(fm, r, r->a[6]);
    zq_push32(fm, r, r->a[1]);
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[2]);
    zq_push16(fm, r, kind);
    zq_set_low16(&r->d[0], kind);
    if (zq_call_indirect(fm, r, SHOT_CREATE_RETURN, create, creators) < 0) return -1;
    // Four longs and the kind word make 18 bytes, plus two for each parameter word. The count
    // itself is not passed on.
    r->a[7] += 18 + 2 * n;
    const uint32_t param = r->a[1];
    zq_restore(fm, r, saved);
    r->a[1] = param;
    zq_rts(r);
    return 0;
}

int32_t shot_fire(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t kind, uint32_t shooter,
                  uint32_t y, uint32_t x, std::initializer_list<uint32_t> words) {
    const uint32_t n = static_cast<uint32_t>(words.size());
    // Walking backwards leaves the first word at the lowest address, just above the count, where
    // the dispatch reads it at +20. An empty list pushes only the count, 0.
    for (auto it = words.end(); it != words.begin();) zq_push16(fm, r, *--it);
    zq_push16(fm, r, n);
    zq_push32(fm, r, x);
    zq_push32(fm, r, y);
    zq_push32(fm, r, shooter);
    zq_push16(fm, r, kind);
    zq_push32(fm, r, return_pc);
    if (shot_dispatch(fm, r) < 0) return -1;
    // The dispatch has already popped the return address, so 16 bytes remain: count 2, x, y and
    // shooter 12, kind 2, plus the words.
    r->a[7] += 16 + 2 * n;
    return 0;
}

int32_t player_packed(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t value,
                      uint32_t pairs) {
    zq_push16(fm, r, pairs);
    zq_push32(fm, r, value);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D2 | ZQ_A6);
    // The digits go to a shared buffer first, then each step packs the two at 2 * i. With pairs =
    // 2, four digits become two queued bytes, from offsets 0 and 2. The buffer is overwritten by
    // the next value, so each one must be queued before another is converted.
    if (ser_digits(fm, r, return_pc, value, 2 * pairs) < 0) return -1;
    for (uint32_t i = 0; i < pairs; i++)
        if (ser_queue(fm, r, return_pc, ser_pack(fm, GM_SERIAL_DIGITS + 2 * i)) < 0) return -1;
    zq_restore(fm, r, ZQ_D2 | ZQ_A6);
    // The return address is 4 bytes and the arguments, a long and a word, are 6.
    r->a[7] += 4 + 6;
    return 0;
}

int32_t player_game_over_report(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t p) {
    // The whole register set is copied so that putting it back also drops the frame pushed below,
    // with no separate clean-up. On a -1 the copy is not put back and A7 stays lowered.
    const native_regs_t kept = *r;
    zq_push16(fm, r, p << 8);
    zq_push32(fm, r, rd32(fm, GM_PLAYER_SCORE + 4 * p));
    zq_push16(fm, r, rd16(fm, GM_ROUND_COUNTER));
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_DN(0, 7) | ZQ_AN(0, 6));
    // The player number is ORed into the header byte. The queue order is the message order:
    // header, score, round, end byte.
    if (ser_queue(fm, r, return_pc, GM_SERIAL_GAME_OVER | p) < 0) return -1;
    if (player_packed(fm, r, return_pc, rd32(fm, GM_PLAYER_SCORE + 4 * p), PLAYER_SCORE_PAIRS) < 0) return -1;
    const uint32_t round = static_cast<uint32_t>(rd16s(fm, GM_ROUND_COUNTER));
    if (player_packed(fm, r, return_pc, round, PLAYER_ROUND_PAIRS) < 0) return -1;
    if (ser_queue(fm, r, return_pc, GM_SERIAL_END) < 0) return -1;
    *r = kept;
    return 0;
}

int32_t player_life_lost(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t rec) {
    const uint32_t p = player_number(fm, rec) & 0xFF;
    // The test below uses the count from before the decrement. Going from 1 to 0 is an ordinary
    // loss; a player already at 0 wraps to 255 and is out.
    const uint32_t lives = rd8(fm, GM_PLAYER_LIVES + p);
    wr8(fm, GM_PLAYER_LIVES + p, lives - 1);
    if (lives == 0) {
        wr16(fm, GM_GAMEOVER_AREA + 2 * p, rd16(fm, GM_STAGE_AREA));
        wr16(fm, GM_GAMEOVER_STAGE + 2 * p, rd16(fm, GM_STAGE_NUMBER));
        wr32(fm, GM_PLAY_TIME + 4 * p, 0);
        // The report reads the score from RAM, so it has to go out before the re-entry below. If
        // it fails, the lives, game-over stage and play time are already written but the player's
        // state is not.
        if (player_game_over_report(fm, r, return_pc, p) < 0) return -1;
        wr8(fm, PLAYER_GAME_OVER_FLAG, PLAYER_GAME_OVER);
        set(fm, rec, SPR_SPRITE, 0);
        wr8(fm, GM_BONUS_SIGNAL_ENABLE, 0);
        // One settings bit picks both the panel word and the player state from their ROM pairs, so
        // the two always match.
        const bool entry_option = (rd16(fm, GM_GAME_SETTINGS) & PLAYER_ENTRY_OPTION_BIT) != 0;
        wr16(fm, GM_PANEL_STATE + 2 * p,
             rd16(fm, entry_option ? PLAYER_ROM_PANEL_OVER_ENTRY : PLAYER_ROM_PANEL_OVER));
        wr8(fm, GM_PLAYER_STATE + p,
            rd8(fm, entry_option ? PLAYER_ROM_STATE_OVER_ENTRY : PLAYER_ROM_STATE_OVER));
        // Only the high half of D1 changes, to all ones or zero according to the option; the low
        // half is kept.
        r->d[1] = (r->d[1] & 0xFFFF) | (entry_option ? 0xFFFF0000u : 0);
    }
    const uint32_t a6 = r->a[6];
    // The re-entry takes the player's record in A6. The caller's A6 comes back before the music
    // call, but not when the re-entry fails.
    r->a[6] = rec;
    if (zq_call(fm, r, return_pc, Zq_0177BC) < 0) return -1;
    r->a[6] = a6;
    return zq_call(fm, r, return_pc, Zq_017A26);
}
