// The steps the boss fight's state routines share, compiled once for all of them.
#include "recompiled/bosses/gm_boss.h"

// Moves the boss through a frame of walking, climbing, aiming, falling or landing, working
// directly on the record at A6 and the emulated registers and stack. A step changes the record,
// writes the following state's address to the slot at A4 when the state changes, and ends in the
// per-frame work. Walking runs from its entry to a step and, at the step limit, to the decision
// between climbing and aiming. Colour, direction, move mode and next state are shared through game
// RAM, so they must be set before the step that reads them. A result of -1 is passed up so that
// the interpreter takes over.
void boss_pattern(native_mem_t* fm, uint32_t boss, uint32_t script) {
    set(fm, boss, ACT_ANIM_SCRIPT, script);
    set(fm, boss, ACT_ANIM_CURSOR, script);
    set(fm, boss, ACT_ANIM_DELAY, 0);
}

// The current index and actor are kept as the previous ones before anything changes. With index 0
// saved, player 1 is tried first; if that player is in play, the index becomes 1 and D0 is 1.
void boss_target_choice(native_mem_t* fm, native_regs_t* r) {
    const uint32_t i = rd8(fm, GM_TARGET_NEXT_INDEX);
    wr8(fm, GM_TARGET_PREV_INDEX, i);
    wr32(fm, GM_TARGET_PREV_ACTOR, rd32(fm, GM_TARGET_ACTOR));
    const uint32_t other = (i ^ 1) & 0xFF;
    wr8(fm, GM_TARGET_NEXT_INDEX, other);
    if (rd8(fm, GM_PLAYER_STATE + other) == GM_PLAYER_IN_PLAY) {
        r->d[0] = other;
        wr32(fm, GM_TARGET_ACTOR, rd32(fm, GM_ROM_PLAYER_ACTORS + 4 * other));
    } else if (rd8(fm, GM_PLAYER_STATE + i) == GM_PLAYER_IN_PLAY) {
        wr8(fm, GM_TARGET_NEXT_INDEX, i);
        r->d[0] = i;
        wr32(fm, GM_TARGET_ACTOR, rd32(fm, GM_ROM_PLAYER_ACTORS + 4 * i));
    } else {
        // With nobody in play the index byte stays flipped while D0 holds the old index, so the
        // next choice begins with the player this one tried second.
        r->d[0] = i;
        wr32(fm, GM_TARGET_ACTOR, GM_TARGET_NONE);
    }
}

void boss_target_choice_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    wr32(fm, r->a[7] - 4, return_pc);
    boss_target_choice(fm, r);
}

// D0 and A0 are saved because the target choice leaves an index in D0. One stack slot serves the
// three calls in turn, each overwriting the return address of the one before.
void boss_target_bookkeeping(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    const uint32_t slot = r->a[7] - 4;
    wr32(fm, slot, BOSS_TARGET_PREV_RETURN);
    gm_target_previous_test(fm, r);
    wr32(fm, slot, BOSS_TARGET_SWITCH_RETURN);
    // A7 has to stand on the slot here, because a target choice writes its own return address at
    // A7 - 4 and would otherwise overwrite this one.
    r->a[7] = slot;
    // Bits 2 and 3 of the flags: 1 means the timed switch alone, while 2 and 3 both have bit 3
    // set, so an immediate switch wins over the timer.
    const uint32_t k = (rd8(fm, GM_TARGET_SWITCH_FLAGS) >> 2) & 3;
    if (k == 1) {
        const uint32_t n = rd16(fm, GM_TARGET_SWITCH_COUNT);
        wr16(fm, GM_TARGET_SWITCH_COUNT, n - 1);
        // The test uses the count from before the decrement, so a reload of 2 is seen as 2, 1, 0
        // and the choice falls on the third frame. The 0xFFFF just stored is then replaced by the
        // reload.
        if (n == 0) {
            boss_target_choice_call(fm, r, BOSS_TARGET_TIMED_RETURN);
            wr16(fm, GM_TARGET_SWITCH_COUNT, rd16(fm, GM_TARGET_SWITCH_RELOAD));
        }
    } else if (k >= 2) {
        wr8(fm, GM_TARGET_SWITCH_FLAGS, rd8(fm, GM_TARGET_SWITCH_FLAGS) & ~uint32_t(TARGET_FLAG_SWITCH_NOW));
        boss_target_choice_call(fm, r, BOSS_TARGET_ROTATE_RETURN);
    }
    wr32(fm, slot, BOSS_TARGET_BITS_RETURN);
    gm_target_bits(fm, r);
    r->a[7] = slot + 4;
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
}

// Repeats the bail conditions of boss_frame_body without writing anything. The two must be changed
// together, or a caller that asks here first will still bail after its sound request.
bool boss_frame_bails(native_mem_t* fm, uint32_t boss, BossFrame version) {
    const uint32_t state = rd8(fm, GM_HP_BAR_STATE);
    if (state != 0 && state != 2) return true;
    if (!(get(fm, boss, SPR_FACING) & SPR_FACING_HIT)) return false;
    if (version != BossFrame::handles_hits) return true;
    const uint32_t o = get(fm, boss, BOSS_HIT_COUNT);
    if (o == 11 || o == 21 || o == 31) return rd8(fm, GM_ROUND_SETTING) == 0;
    // The count is judged after the hit as a signed word: 2 leaves 1 and goes on, 1 leaves 0 and
    // bails, and 0 wraps to -1 and bails too.
    return static_cast<int16_t>(o - 1) <= 0;
}

// The order matters: target, bar, flash, then the hit. A hit therefore starts its flash after this
// frame's flash step has run, and the colour changes from the next frame on.
int32_t boss_frame_body(native_mem_t* fm, native_regs_t* r, BossFrame version) {
    const uint32_t boss = r->a[6];
    if (version == BossFrame::handles_hits || version == BossFrame::own_bookkeeping) {
        if (zq_call(fm, r, BOSS_FRAME_TARGET_RETURN, Zq_0B08D0) < 0) return -1;
    } else {
        zq_push32(fm, r, BOSS_FRAME_TARGET_RETURN);
        boss_target_bookkeeping(fm, r);
        // Pops the return address pushed just above, since the compiled-in bookkeeping leaves the
        // stack as it found it.
        zq_rts(r);
    }

    zq_push32(fm, r, BOSS_FRAME_BAR_RETURN);
    zq_save(fm, r, BOSS_BAR_SAVED);
    // D0 and D5 belong to the saved set, so this load reaches the bar routine and is undone by the
    // restore after it.
    if (version == BossFrame::copy_with_bar_load) {
        const uint32_t b = rd8(fm, GM_HP_BAR_SCALE);
        r->d[0] = b;
        zq_set_low16(&r->d[5], rd16(fm, GM_ROM_HP_BAR_SCALE_WORDS + 2 * b));
    }
    zq_set_low16(&r->d[4], rd8(fm, GM_HP_BAR_SCALE));
    r->d[0] = rd8(fm, GM_HP_BAR_STATE);
    if (r->d[0] == 0) {
        zq_push32(fm, r, BOSS_BAR_DISPATCH_RETURN);
        if (Zq_0D17D4(fm, r) < 0) return -1;
    } else if (r->d[0] == 2) {
        zq_push32(fm, r, BOSS_BAR_DISPATCH_RETURN);
        if (Zq_0D18D6(fm, r) < 0) return -1;
    } else {
        return -1; // state 1 is the interpreted fight code's to handle
    }
    zq_restore(fm, r, BOSS_BAR_SAVED);
    zq_rts(r);

    // A hit stores 4, so the next four frames see 4, 3, 2, 1 and show the flash colour. From then
    // on the count stays 0 and the normal colour is written each frame; a negative count leaves
    // the colour alone.
    const int32_t w = static_cast<int16_t>(get(fm, boss, BOSS_FLASH));
    if (w > 0) {
        set(fm, boss, SPR_COLOUR, BOSS_FLASH_COLOUR);
        set(fm, boss, BOSS_FLASH, static_cast<uint32_t>(w - 1));
    } else if (w == 0) {
        set(fm, boss, SPR_COLOUR, rd8(fm, GM_BOSS_COLOUR));
    }

    // The hit bit is cleared before the hit is handled, so one contact is counted once; the test
    // below uses the value read before the clear.
    const uint32_t facing = get(fm, boss, SPR_FACING);
    set(fm, boss, SPR_FACING, facing & ~uint32_t(SPR_FACING_HIT));
    if (facing & SPR_FACING_HIT) {
        if (version != BossFrame::handles_hits) return -1;
        const uint32_t o = get(fm, boss, BOSS_HIT_COUNT);
        // Both the game's hit points and the boss's own count go down, but the thresholds below
        // are judged by the boss's own count.
        wr16(fm, GM_BOSS_HIT_POINTS, rd16(fm, GM_BOSS_HIT_POINTS) - 1);
        set(fm, boss, BOSS_HIT_COUNT, o - 1);
        // These are the hits that bring the count to 10, 20 and 30. The flag set here makes
        // boss_step_end bail on a later step.
        if (o == 11 || o == 21 || o == 31) {
            wr8(fm, GM_BOSS_FLAGS, rd8(fm, GM_BOSS_FLAGS) | BOSS_FLAG_PHASE_HIT);
            if (rd8(fm, GM_ROUND_SETTING) == 0) return -1;
        } else {
            // The hit that ends the fight is the game program's own code.
            if (static_cast<int16_t>(o - 1) <= 0) return -1;
            // The hit from 10 to 9 selects pattern set 1, used by later movement set-ups. The
            // saved colour is changed as well, or boss_attack_end would bring the earlier colour
            // back.
            if (o - 1 == 9) {
                wr8(fm, GM_BOSS_PATTERN_SET, 1);
                wr8(fm, GM_BOSS_COLOUR, BOSS_COLOUR_LATE);
                wr8(fm, GM_BOSS_SAVED_COLOUR, BOSS_COLOUR_LATE);
            }
        }
        set(fm, boss, BOSS_FLASH, BOSS_FLASH_FRAMES);
    }
    zq_rts(r);
    return 0;
}

// Only pushes the address; the zq_rts at the end of the body pops it, so the stack is level again
// on success.
int32_t boss_frame(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, BossFrame version) {
    zq_push32(fm, r, return_pc);
    return boss_frame_body(fm, r, version);
}

bool boss_search_player(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 2; i-- > 0;) {
        zq_set_low16(&r->d[0], i);
        // Bits 0 and 1 of the flags each shut out one player, in the same byte whose bits 2 and 3
        // drive the target switch.
        if (rd8(fm, GM_PLAYER_STATE + i) == GM_PLAYER_IN_PLAY &&
            !(rd8(fm, GM_TARGET_SWITCH_FLAGS) & (1u << i)))
            return true;
    }
    zq_set_low16(&r->d[0], 0xFFFF);
    return false;
}

int32_t boss_effect(native_mem_t* fm, native_regs_t* r, uint32_t code, uint32_t x, uint32_t y,
                    uint32_t return_pc, bool* made) {
    zq_push16(fm, r, code);
    zq_push16(fm, r, x);
    zq_push16(fm, r, y);
    if (zq_call(fm, r, return_pc, Zq_0AFC24) < 0) return -1;
    // Drops the three argument words. The allocator's answer is still in the carry flag, so
    // nothing that changes the flags may come before it is read.
    r->a[7] += 6;
    *made = !zq_c(r);
    return 0;
}

int32_t boss_burst(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    for (uint32_t n = BOSS_BURST_EFFECTS; n-- > 0;) {
        zq_set_low16(&r->d[7], n);
        // Only the low word of the sum is used, so a table word can be a negative offset: 160 +
        // 0xFFF0 gives 0x10090, which is x 144.
        const uint32_t x = get(fm, boss, SPR_X_INT) + rd16(fm, GM_ROM_BOSS_BURST_X + 2 * n);
        zq_set_low16(&r->d[0], rd16(fm, GM_ROM_BOSS_BURST_Y + 2 * n));
        const uint32_t y = get(fm, boss, SPR_Y_INT) - (r->d[0] & 0xFFFF);
        zq_set_low16(&r->d[5], x);
        zq_set_low16(&r->d[1], y);
        bool made = false;
        if (boss_effect(fm, r, BOSS_EFFECT_SPARK, x, y, 0x0B9E36, &made) < 0) return -1;
        // With no record made, A3 must not be written through; the remaining effects are still
        // tried.
        if (!made) continue;
        set(fm, r->a[3], BOSS_EFFECT_WORD, BOSS_BURST_WORD);
        // With a base depth of 900, n = 7 gets 893 and n = 0 gets 900.
        zq_set_low16(&r->d[0], rd16(fm, GM_BOSS_DEPTH) - n);
        set(fm, r->a[3], SPR_DEPTH, r->d[0]);
    }
    zq_set_low16(&r->d[7], 0xFFFF);
    return 0;
}

int32_t boss_burst_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    if (boss_burst(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}

// The state that follows was stored when the attack was prepared: the drop start by the walking
// step, or the walking entry by the walk decision.
int32_t boss_attack_end(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_BOSS_COLOUR, rd8(fm, GM_BOSS_SAVED_COLOUR));
    if (boss_burst_call(fm, r) < 0) return -1;
    wr32(fm, r->a[4], rd32(fm, GM_BOSS_NEXT_STATE));
    return 0;
}

void boss_gravity(native_mem_t* fm, uint32_t record, Field<uint32_t> speed) {
    set(fm, record, speed, get(fm, record, speed) + BOSS_GRAVITY);
    const Field<int16_t> integer{speed.off}; // the speed's integer word, as the cap compares it
    // Because the fraction survives the cap, a long fall runs from 0x00040000 up to 0x0004F000,
    // then reaches 0x00050000 and is set back to 0x00040000. The compare is signed, so an upward
    // speed is not touched.
    if (get(fm, record, integer) > BOSS_FALL_CAP) set(fm, record, integer, BOSS_FALL_CAP);
}

void boss_shake(native_mem_t* fm, uint32_t boss) {
    const uint32_t v = rd16(fm, GM_BOSS_SHAKE_SCROLL);
    // The parity comes from the low byte of the counter, so the counter must go down between
    // shakes; otherwise the scroll would drift one way instead of swinging back.
    wr16(fm, GM_BOSS_SHAKE_SCROLL, (get(fm, boss, BOSS_COUNTER_LO) & 1) ? v + 2 : v - 2);
}

bool boss_count_down(native_mem_t* fm, uint32_t boss, Field<uint16_t> counter) {
    // The old value decides: a counter of 19 gives true nineteen times, and the next call returns
    // false and leaves 0xFFFF.
    const uint32_t v = get(fm, boss, counter);
    set(fm, boss, counter, v - 1);
    return v != 0;
}

int32_t boss_movement_setup(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    const uint32_t pattern_set = rd8(fm, GM_BOSS_PATTERN_SET);
    // Eight sets of four modes: set 1 with mode 1 gives index 5, the long at offset 20. The move
    // mode and pattern set must be stored before this runs.
    const uint32_t index = ((pattern_set << 2) & 0x1F) | (rd8(fm, GM_BOSS_MOVE_MODE) & 3);
    r->d[0] = rd32(fm, GM_ROM_BOSS_PATTERNS + 4 * index);
    boss_pattern(fm, boss, r->d[0]);
    const uint32_t dir = rd8(fm, GM_BOSS_DIRECTION);
    zq_set_low16(&r->d[0], dir);
    uint32_t facing = get(fm, boss, SPR_FACING) & ~uint32_t(SPR_FACING_DIRECTION);
    // Directions 0 to 63 and 192 to 255 set the bit, 64 to 191 clear it: 0 - 64 is 0xC0 in the low
    // byte, with the top bit on, while 191 - 64 is 127.
    if ((dir - 64) & 0x80) facing |= SPR_FACING_DIRECTION;
    set(fm, boss, SPR_FACING, facing);
    zq_set_low16(&r->d[1], rd16(fm, GM_ROM_BOSS_SPEEDS + 2 * (pattern_set & 7)));
    zq_push16(fm, r, dir);
    zq_push16(fm, r, r->d[1]);
    // Two zero longs make room for the results. Afterwards the y velocity is on top and the x
    // velocity above it in memory; with the two argument words that makes the 12 bytes dropped.
    zq_push32(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, BOSS_SETUP_VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
    set(fm, boss, BOSS_VX, rd32(fm, r->a[7] + 4));
    set(fm, boss, BOSS_VY, rd32(fm, r->a[7]));
    r->a[7] += 12;
    return 0;
}

int32_t boss_movement_setup_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    if (boss_movement_setup(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}

int32_t boss_direction_to(native_mem_t* fm, native_regs_t* r, uint32_t target, uint32_t return_pc,
                          uint32_t* direction_word) {
    const uint32_t boss = r->a[6];
    zq_push32(fm, r, get(fm, target, SPR_X));
    zq_push32(fm, r, get(fm, target, SPR_Y));
    zq_push32(fm, r, get(fm, boss, SPR_X));
    zq_push32(fm, r, get(fm, boss, SPR_Y));
    // A word and a long are reserved below the four coordinates. The direction comes back in the
    // word, 4 bytes above A7, and all 22 bytes are then dropped.
    zq_push16(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, return_pc, Zq_0BDC16) < 0) return -1;
    *direction_word = rd16(fm, r->a[7] + 4);
    r->a[7] += 22;
    return 0;
}

// On success this also returns from the state routine that called it, so nothing may be popped
// after it.
int32_t boss_step_end(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_BOSS_FLAGS) & BOSS_FLAG_PHASE_HIT) return -1; // the phase change is interpreted
    if (boss_frame(fm, r, BOSS_WALK_FRAME_RETURN, BossFrame::copy_with_bar_load) < 0) return -1;
    zq_rts(r);
    return 0;
}

int32_t boss_climb_up(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    set(fm, boss, SPR_Y, get(fm, boss, SPR_Y) - BOSS_CLIMB_STEP);
    return boss_step_end(fm, r);
}

int32_t boss_walk_decision(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    const uint32_t target = rd32(fm, GM_TARGET_ACTOR);
    const uint32_t bx = get(fm, boss, SPR_X_INT), by = get(fm, boss, SPR_Y_INT);
    // The test for no target comes first, because the others read the target's record. The side
    // test relies on wrap-around: x 80 gives 0xFFFF and x 240 gives 159, both over 158, while x
    // 239 gives 158 and fails.
    if (target != GM_TARGET_NONE && !(get(fm, target, SPR_MISC) & ACT_MISC_NOT_TARGETABLE) &&
        static_cast<int16_t>(get(fm, target, SPR_Y_INT)) <= static_cast<int16_t>(by) &&
        ((bx - BOSS_CLIMB_EDGE) & 0xFFFF) > BOSS_CLIMB_MIDDLE) {
        // The mode is part of the pattern index, so it has to be set before the movement set-up.
        wr8(fm, GM_BOSS_MOVE_MODE, 1);
        if (boss_movement_setup_call(fm, r, BOSS_CLIMB_SETUP_RETURN) < 0) return -1;
        wr32(fm, r->a[4], BOSS_STATE_CLIMB);
        // The first climbing step, built for the climb itself only.
        if (get(fm, boss, SPR_STATUS) & BOSS_STATUS_CLIMB_STOP) return -1;
        // The difference is unsigned: a target 20 pixels above gives 65516 and the climb goes on,
        // while one at the same height gives 0 and bails.
        const uint32_t diff = (get(fm, target, SPR_Y_INT) - by) & 0xFFFF;
        zq_set_low16(&r->d[0], diff);
        if (diff <= BOSS_CLIMB_LEVEL) return -1;
        return boss_climb_up(fm, r);
    }
    wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER);
    set(fm, boss, SPR_STATUS, get(fm, boss, SPR_STATUS) & ~uint32_t(SPR_STATUS_SCRIPT_END));
    r->a[0] = target;
    if (target != GM_TARGET_NONE) {
        uint32_t word = 0;
        if (boss_direction_to(fm, r, target, BOSS_AIM_DIRECTION_RETURN, &word) < 0) return -1;
        // The direction is the high byte of the word: 0x4000 leaves 0x40 in D0's low byte. It
        // shares the counter word with the aim's frame count, so together they replace the walking
        // step count.
        r->d[0] = ((r->d[0] & 0xFFFF0000u) | word) >> 8;
        set(fm, boss, BOSS_AIM_COUNT, BOSS_AIM_FRAMES);
        set(fm, boss, BOSS_COUNTER_LO, r->d[0]);
        const uint32_t rank = rd16(fm, GM_RANK_LEVEL) & 31;
        zq_set_low16(&r->d[0], rank);
        wr16(fm, GM_BOSS_RANK_PARAM, rd16(fm, GM_ROM_BOSS_RANK_WORDS + 2 * rank));
        const uint32_t tx = get(fm, target, SPR_X_INT);
        zq_set_low16(&r->d[0], tx);
        uint32_t facing = get(fm, boss, SPR_FACING) & ~uint32_t(SPR_FACING_DIRECTION);
        if (static_cast<int16_t>(bx) < static_cast<int16_t>(tx)) facing |= SPR_FACING_DIRECTION;
        set(fm, boss, SPR_FACING, facing);
    }
    boss_pattern(fm, boss, BOSS_SCRIPT_AIM);
    wr32(fm, r->a[4], BOSS_STATE_AIM);
    if (boss_frame(fm, r, BOSS_AIM_FRAME_RETURN, BossFrame::copy_with_bar_load) < 0) return -1;
    // Without a target the byte holds the step count's high byte, which the aiming state is not
    // built for when it is 0.
    const uint32_t b = get(fm, boss, BOSS_AIM_COUNT);
    set(fm, boss, BOSS_AIM_COUNT, b - 1);
    if (b == 0) return -1;
    zq_rts(r);
    return 0;
}

// The drop check comes before any movement, and a drop ends the step without moving or counting. A
// turn is applied before the x step, so the boss already moves the new way in this frame.
int32_t boss_walk_step(native_mem_t* fm, native_regs_t* r, BossWalk how) {
    const uint32_t boss = r->a[6];
    r->a[1] = rd32(fm, GM_TARGET_ACTOR);
    if (r->a[1] != GM_TARGET_NONE) {
        const uint32_t ty = get(fm, r->a[1], SPR_Y_INT);
        if (static_cast<int16_t>(ty) < BOSS_DROP_TARGET_FLOOR) {
            // The boss must be more than 8 pixels above the target: for a target at y 200 the
            // limit is 192, so the boss passes at 191 but not at 192.
            const uint32_t above = (ty - BOSS_DROP_ABOVE) & 0xFFFF;
            zq_set_low16(&r->d[0], above);
            if (static_cast<int16_t>(get(fm, boss, SPR_Y_INT)) < static_cast<int16_t>(above)) {
                const uint32_t tx = get(fm, r->a[1], SPR_X_INT), bx = get(fm, boss, SPR_X_INT);
                const uint32_t dx = (tx >= bx ? tx - bx : bx - tx) & 0xFFFF;
                zq_set_low16(&r->d[0], dx);
                if (dx < BOSS_DROP_REACH) {
                    wr32(fm, GM_BOSS_NEXT_STATE, BOSS_STATE_DROP_START);
                    boss_pattern(fm, boss, BOSS_SCRIPT_ATTACK);
                    // Kept for boss_attack_end, which puts this colour back when the attack is
                    // over.
                    wr8(fm, GM_BOSS_SAVED_COLOUR, rd8(fm, GM_BOSS_COLOUR));
                    wr32(fm, r->a[4], BOSS_STATE_ATTACK);
                    if (boss_frame(fm, r, BOSS_DROP_FRAME_RETURN, BossFrame::copy_with_bar_load) < 0)
                        return -1;
                    // A pattern that has ended already would burst at once: not built here.
                    if (get(fm, boss, SPR_STATUS) & SPR_STATUS_SCRIPT_END) return -1;
                    zq_rts(r);
                    return 0;
                }
            }
        } else {
            zq_set_low16(&r->d[0], ty);
        }
    }
    if (get(fm, boss, SPR_MISC) & BOSS_MISC_TURN) {
        if (how == BossWalk::limit_turn_bail) return -1;
        // Half a turn in byte arithmetic: 64 becomes 192 and 192 becomes 64. The set-up that
        // follows recomputes the velocity and facing from it.
        wr8(fm, GM_BOSS_DIRECTION, rd8(fm, GM_BOSS_DIRECTION) - 128);
        if (boss_movement_setup_call(fm, r, BOSS_TURN_SETUP_RETURN) < 0) return -1;
    }
    r->d[0] = get(fm, boss, BOSS_VX);
    set(fm, boss, SPR_X, get(fm, boss, SPR_X) + r->d[0]);
    const uint32_t count = (get(fm, boss, BOSS_COUNTER) + 1) & 0xFFFF;
    set(fm, boss, BOSS_COUNTER, count);
    zq_set_low16(&r->d[0], count);
    const uint32_t limit = rd16(fm, GM_ROM_BOSS_STEP_LIMITS + 2 * (rd8(fm, GM_BOSS_PATTERN_SET) & 7));
    zq_set_low16(&r->d[1], limit);
    // At the limit the boss has already moved and the new count is stored; below it the step ends
    // with the per-frame work.
    if (static_cast<int16_t>(count) >= static_cast<int16_t>(limit)) {
        if (how != BossWalk::full) return -1;
        return boss_walk_decision(fm, r);
    }
    return boss_step_end(fm, r);
}

int32_t boss_walk_enter(native_mem_t* fm, native_regs_t* r, BossWalk how) {
    const uint32_t boss = r->a[6];
    set(fm, boss, BOSS_BYTE_114, get(fm, boss, BOSS_BYTE_114) & 0xFE);
    set(fm, boss, SPR_MISC, get(fm, boss, SPR_MISC) & 0x7F);
    set(fm, boss, SPR_STATUS, get(fm, boss, SPR_STATUS) & ~uint32_t(BOSS_STATUS_BIT4));
    set(fm, boss, ACT_MOVE_KIND, BOSS_WALK_MOVE_KIND);
    set(fm, boss, BOSS_FLASH, 0);
    boss_pattern(fm, boss, BOSS_SCRIPT_WALK);
    set(fm, boss, SPR_COLOUR, rd8(fm, GM_BOSS_COLOUR));
    set(fm, boss, BOSS_COUNTER, 0);
    wr8(fm, GM_BOSS_MOVE_MODE, 0);
    if (boss_movement_setup_call(fm, r, BOSS_ENTER_SETUP_RETURN) < 0) return -1;
    // The slot is set before the first step runs, because that step may start a drop and put the
    // attack state there instead.
    wr32(fm, r->a[4], BOSS_STATE_WALK);
    return boss_walk_step(fm, r, how);
}

int32_t boss_fall_step(native_mem_t* fm, native_regs_t* r, BossFrame version) {
    const uint32_t boss = r->a[6];
    if (!(get(fm, boss, SPR_STATUS) & SPR_STATUS_LANDED)) {
        // The speed grows before it is applied, so a fall from rest moves 1/16 pixel in its first
        // frame.
        boss_gravity(fm, boss, BOSS_VY);
        set(fm, boss, SPR_Y, get(fm, boss, SPR_Y) + get(fm, boss, BOSS_VY));
        if (boss_frame(fm, r, BOSS_FALL_FRAME_RETURN, version) < 0) return -1;
        zq_rts(r);
        return 0;
    }
    // The per-frame work below bails on the state it finds now; deciding before the sound keeps the
    // interpreter from requesting it a second time.
    if (boss_frame_bails(fm, boss, version)) return -1;
    if (gm_gated_sound(fm, r, BOSS_LANDING_SOUND_RETURN, BOSS_LANDING_SOUND) < 0) return -1;
    set(fm, boss, BOSS_COUNTER, BOSS_SHAKE_FRAMES);
    // The scroll value is saved before the first shake changes it.
    wr16(fm, GM_BOSS_SCROLL_SAVE, rd16(fm, GM_BOSS_SHAKE_SCROLL));
    wr32(fm, r->a[4], BOSS_STATE_SHAKE);
    if (boss_frame(fm, r, BOSS_SHAKE_FRAME_RETURN, version) < 0) return -1;
    // The counter was just set to 19, so it becomes 18 here and the first shake sees an even byte
    // and subtracts 2.
    if (!boss_count_down(fm, boss, BOSS_COUNTER)) return -1;
    boss_shake(fm, boss);
    zq_rts(r);
    return 0;
}

uint32_t boss_shot_record(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, OBJECT_SIZE);
    zq_push16(fm, r, BOSS_RECORD_COUNT);
    zq_push32(fm, r, 0);
    (void)zq_call(fm, r, BOSS_RECORD_INNER_RETURN, Zq_0174FE); // the pool allocator never bails
    // The result long is on top of the stack, over the count, the size and the pool address: 12
    // bytes in all. They must be dropped before zq_rts can find the return address.
    const uint32_t rec = rd32(fm, r->a[7]);
    r->a[3] = rec;
    r->a[7] += 12;
    zq_rts(r);
    // The flag is set last, so that it is what the caller finds together with A3.
    zq_cc_put(r, CC_C, rec == 0 ? CC_C : 0);
    return rec;
}

void boss_record_head(native_mem_t* fm, uint32_t rec, const ZqArgs& frame) {
    // The whole head long is written first, as the status bit is then added to what the record
    // holds. The bounce count ends at 0, which still allows one bounce.
    wr32(fm, rec, BOSS_SHOT_HEAD);
    set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) | BOSS_SHOT_BIT6);
    set(fm, rec, OBJ_HITBOX_WORD, BOSS_SHOT_HITBOX);
    set(fm, rec, OBJ_MOVE_KIND, 0);
    set(fm, rec, OBJ_ROUTINE, frame.l(14));
    set(fm, rec, OBJ_KIND, frame.w(4));
    set(fm, rec, SPR_ATTR, 0);
    set(fm, rec, SPR_DEPTH, BOSS_SHOT_DEPTH);
    set(fm, rec, BOSS_SHOT_BOUNCES, 0);
}

void boss_shot_move(native_mem_t* fm, native_regs_t* r) {
    const uint32_t s = r->a[6];
    boss_gravity(fm, s, BOSS_SHOT_VY);
    set(fm, s, SPR_X, get(fm, s, SPR_X) + get(fm, s, BOSS_SHOT_VX));
    r->d[0] = get(fm, s, BOSS_SHOT_VY);
    set(fm, s, SPR_Y, get(fm, s, SPR_Y) + r->d[0]);
    const uint32_t bounces = get(fm, s, BOSS_SHOT_BOUNCES);
    // The sign bit of the count ends the bouncing: 0 allows this bounce and becomes 0xFF, after
    // which the shot falls through the floor line.
    if (static_cast<int16_t>(get(fm, s, SPR_Y_INT)) > static_cast<int16_t>(BOSS_SHOT_FLOOR) &&
        !(bounces & 0x80)) {
        set(fm, s, BOSS_SHOT_BOUNCES, bounces - 1);
        set(fm, s, SPR_Y, BOSS_SHOT_FLOOR_LONG);
        // The speed is reversed without loss: 0x00040000 becomes 0xFFFC0000, 4 pixels a frame
        // upward.
        r->d[0] = 0u - r->d[0];
        set(fm, s, BOSS_SHOT_VY, r->d[0]);
    }
    const int16_t x = static_cast<int16_t>(get(fm, s, SPR_X_INT));
    // The limits themselves still count as inside: x -16 and 336 and y 300 keep the record, one
    // pixel further frees it.
    if (x < BOSS_SHOT_LEFT || x > BOSS_SHOT_RIGHT ||
        static_cast<int16_t>(get(fm, s, SPR_Y_INT)) > BOSS_SHOT_BOTTOM) {
        set(fm, s, OBJ_CONTACT_BITS, 0);
        set(fm, s, SPR_HEAD, 0);
    }
}
