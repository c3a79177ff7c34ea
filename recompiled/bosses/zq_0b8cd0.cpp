// Start of the boss fight: the hit-point bar reset, the boss's look and hit points, its behaviour,
// the opening effects, the targeting start and the boss palette queued for the next frame.
#include "recompiled/bosses/gm_boss.h"

namespace {
// Each RETURN constant is the return address of one nested call; this one goes with the bar reset,
// which is done in line.
constexpr uint32_t BAR_RESET_RETURN = 0x0B8CD6;
constexpr uint32_t BAR_RESET_SCALE = 5;
constexpr uint32_t BEHAVIOUR_RETURN = 0x0B8D32;
constexpr uint32_t BOSS_BEHAVIOUR = 4;
constexpr uint32_t FIRST_EFFECT_RETURN = 0x0B8D48;
constexpr uint32_t FIRST_EFFECT_X = 160, FIRST_EFFECT_Y = 48;
constexpr uint32_t FIRST_EFFECT_DEPTH = 256;
constexpr uint32_t FIRST_EFFECT_TIMER = 6, FIRST_EFFECT_TIMER_OTHER = 12;
constexpr uint32_t TARGET_START_RETURN = 0x0B8DAC;
constexpr uint32_t TARGET_RELOAD = 600;
constexpr uint32_t FADE_RETURN = 0x0B8DC8;
constexpr uint32_t FADE_SERVICE = 0x1F;
constexpr uint32_t FADE_COUNT = 96;
constexpr uint32_t FADE_STEP = 4;
// Two longs and four words: 4 + 4 + 2 + 3 * 2 = 16 bytes, the amount taken off the stack after the
// fade call.
constexpr uint32_t FADE_PARAM_BYTES = 16;
constexpr uint32_t LAST_EFFECT_RETURN = 0x0B8DE0;
constexpr uint32_t LAST_EFFECT = 332;
constexpr uint32_t LAST_EFFECT_TIMER = 168;
} // namespace

// A6 holds the boss's record throughout. A nested call that returns below 0 ends the method at
// once with -1: the writes made so far stay, and zq_rts is not reached.
int32_t Zq_0B8CD0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    // The return address is written just below the stack pointer while A7 itself stays put, since
    // no real call follows.
    wr32(fm, r->a[7] - 4, BAR_RESET_RETURN);
    wr8(fm, GM_HP_BAR_SCALE, BAR_RESET_SCALE);
    wr8(fm, GM_HP_BAR_STATE, 0);
    wr8(fm, GM_HP_BAR_TIMER, 0);
    // The cell pointer goes back to the first cell together with a zero half flag and count, so
    // the bar grows from empty.
    wr32(fm, GM_HP_BAR_CELL, HP_BAR_FIRST_CELL);
    wr8(fm, GM_HP_BAR_HALF, 0);
    wr8(fm, GM_HP_BAR_COUNT, 0);
    wr8(fm, GM_HP_BAR_SCALE, 0);

    set(fm, boss, SPR_MISC, get(fm, boss, SPR_MISC) | BOSS_MISC_START);
    set(fm, boss, SPR_FACING, BOSS_FACING_START);
    set(fm, boss, SPR_TABLE_BYTE, 0);
    wr8(fm, GM_ROUND_EVENT_FLAG, 1);
    set(fm, boss, ACT_HITBOX_WORD, BOSS_HITBOX);
    set(fm, boss, SPR_SPRITE, BOSS_SPRITE);
    set(fm, boss, SPR_COLOUR, BOSS_COLOUR_START);
    // This copy must match the record's colour: the drop saves it before changing colour, and the
    // landing restores from that save.
    wr8(fm, GM_BOSS_COLOUR, BOSS_COLOUR_START);
    set(fm, boss, SPR_ATTR, 0);
    wr16(fm, GM_BOSS_DEPTH, BOSS_DEPTH_VALUE);
    set(fm, boss, SPR_DEPTH, BOSS_DEPTH_VALUE);
    set(fm, boss, BOSS_HIT_COUNT, BOSS_START_HIT_POINTS);
    wr16(fm, GM_BOSS_HIT_POINTS, BOSS_START_HIT_POINTS);

    // The caller removes its own arguments after the call: a long and a word, 6 bytes.
    zq_push32(fm, r, boss);
    zq_push16(fm, r, BOSS_BEHAVIOUR);
    if (zq_call(fm, r, BEHAVIOUR_RETURN, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;

    bool made = false;
    if (boss_effect(fm, r, BOSS_EFFECT_SPARK, FIRST_EFFECT_X, FIRST_EFFECT_Y, FIRST_EFFECT_RETURN, &made) < 0)
        return -1;
    // A3 is used as the effect's record only when one was made; otherwise the set-up simply goes
    // on.
    if (made) {
        set(fm, r->a[3], SPR_DEPTH, FIRST_EFFECT_DEPTH);
        set(fm, r->a[3], BOSS_EFFECT_WORD, FIRST_EFFECT_TIMER);
        // Only the low two bits count: 1 keeps the timer at 6, while 0, 2 and 3 replace it with
        // 12.
        r->d[0] = rd16(fm, GM_ROM_REGION_WORD) & 3;
        if (r->d[0] != 1) set(fm, r->a[3], BOSS_EFFECT_WORD, FIRST_EFFECT_TIMER_OTHER);
    }

    wr16(fm, GM_PLAYER_PANEL_TIMER, 0);
    wr16(fm, GM_PLAYER_PANEL_TIMER + 2, 0);
    wr16(fm, GM_BOSS_PIECE_COUNT, 0);
    wr16(fm, GM_BOSS_WORD_EE34, 0);
    set(fm, boss, BOSS_BYTE_114, 0);
    wr8(fm, GM_BOSS_FLAGS, 0);
    wr8(fm, GM_BOSS_PATTERN_SET, 0);
    wr8(fm, GM_BOSS_DIRECTION, 128);
    set(fm, boss, BOSS_FLASH, 0xFFFF);

    wr16(fm, GM_TARGET_SWITCH_RELOAD, TARGET_RELOAD);
    // The OR keeps the byte's other flags, and both writes come before the targeting start runs.
    wr8(fm, GM_TARGET_SWITCH_FLAGS, rd8(fm, GM_TARGET_SWITCH_FLAGS) | TARGET_FLAG_TIMED);
    if (zq_call(fm, r, TARGET_START_RETURN, Zq_0B08B4) < 0) return -1;

    // Pushing moves downward, so in memory the three steps come first, then the count, the effect
    // address and the palette.
    zq_push32(fm, r, GM_ROM_BOSS_PALETTE);
    zq_push32(fm, r, GM_PALETTE_EFFECT_FADE);
    zq_push16(fm, r, FADE_COUNT);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, FADE_STEP);
    if (aline_call(fm, r, FADE_RETURN, r->sr, FADE_SERVICE, ALINE_D0_WHOLE, Zq_0ED85C) < 0) return -1;
    r->a[7] += FADE_PARAM_BYTES;

    if (boss_effect(fm, r, LAST_EFFECT, 0, 0, LAST_EFFECT_RETURN, &made) < 0) return -1;
    if (made) set(fm, r->a[3], BOSS_EFFECT_WORD, LAST_EFFECT_TIMER);
    zq_rts(r);
    return 0;
}
