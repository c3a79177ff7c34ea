// The large enemy's start: the bar reset, hit points by stage, its fields and the fight's counters
// cleared, behaviour 4, the start sound and effect. The game's code then runs a palette fade from a
// frame it pushes below the return address, which the hook cannot hand back, so the routine is left
// to the interpreter (deciding so before its sound goes out); its work is Zq_0CC364_body.
#include "recompiled/large_enemy/gm_large_enemy.h"
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t BAR_RESET_RETURN = 0x0CC36A;
constexpr uint32_t HIT_POINTS_RETURN = 0x0CC36E;
constexpr uint32_t BEHAVIOUR_RETURN = 0x0CC452;
constexpr uint32_t SOUND_RETURN = 0x0CC49A;
constexpr uint32_t EFFECT_RETURN = 0x0CC4AE;
constexpr uint32_t START_SOUND = 89;
constexpr uint32_t START_EFFECT = 332;
constexpr uint32_t START_EFFECT_WORD = 0x99;
constexpr uint32_t START_BEHAVIOUR = 4;
constexpr uint32_t START_SPRITE = 20;
constexpr uint32_t START_DEPTH = 0x100;
constexpr uint32_t START_HITBOX = 0x3033;
constexpr uint32_t START_PERIOD = 320;
constexpr uint32_t BURST_STEP = 3;
constexpr uint32_t EEF4_START = 60;
// The palette fade's frame: 96 colours from the data at 0x0CC4E0 into palette RAM 0x446A80.
constexpr uint32_t FADE_SOURCE = 0x0CC4E0;
constexpr uint32_t FADE_COLOURS = 0x60;
constexpr uint32_t FADE_WORD = 4;
} // namespace

int32_t Zq_0CC364_body(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];

    zq_push32(fm, r, BAR_RESET_RETURN);
    wr8(fm, GM_HP_BAR_SCALE, 5);
    wr8(fm, GM_HP_BAR_STATE, 0);
    wr8(fm, GM_HP_BAR_TIMER, 0);
    wr32(fm, GM_HP_BAR_CELL, GM_LARGE_BAR_FIRST_CELL);
    wr8(fm, GM_HP_BAR_HALF, 0);
    wr8(fm, GM_HP_BAR_COUNT, 0);
    r->a[7] += 4;

    zq_push32(fm, r, HIT_POINTS_RETURN);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    const uint32_t h = rd16(fm, GM_LARGE_STAGE_HP + 2 * static_cast<uint32_t>(rd16s(fm, GM_STAGE_AREA)));
    wr16(fm, GM_LARGE_HP_MAX, h);
    wr16(fm, GM_LARGE_HP_HALF, h >> 1);
    wr16(fm, GM_LARGE_HP_QUARTER, h >> 2);
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    r->a[7] += 4;

    wr16(fm, GM_BOSS_HIT_POINTS, h);
    wr8(fm, GM_HP_BAR_SCALE, 0);
    set(fm, e, SPR_MISC, get(fm, e, SPR_MISC) & 0x7F);
    set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) | 0x40);
    set(fm, e, SPR_FACING, get(fm, e, SPR_FACING) | 0x80);
    wr8(fm, GM_LARGE_BURST_TIMER, 0);
    wr16(fm, GM_LARGE_BURST_THRESHOLD, 0);
    wr16(fm, GM_LARGE_STATE_TIMER, 0);
    wr16(fm, GM_LARGE_CALM_COUNTER, 0);
    wr8(fm, GM_SHOT_SPREAD_LEVEL, 0);
    wr16(fm, GM_LARGE_SHOT_TIMER, 0);
    set(fm, e, LARGE_HIT_POINTS, 0);
    set(fm, e, LARGE_DIRECTION, 0);
    set(fm, e, LARGE_BYTE_99, 0);
    set(fm, e, LARGE_COUNTDOWN, 0);
    set(fm, e, LARGE_WORD_102, 0);
    set(fm, e, LARGE_X_VELOCITY, 0);
    set(fm, e, LARGE_Y_VELOCITY, 0);
    for (uint32_t a = field_addr(e, LARGE_STATE); a <= field_addr(e, LARGE_SUB_0); a++) wr8(fm, a, 0);
    set(fm, e, ACT_FLAGS2, 0);
    set(fm, e, LARGE_CONTACTS, 0);
    set(fm, e, LARGE_SUB_2, 0);

    wr8(fm, GM_ROUND_EVENT_FLAG, 1);
    set(fm, e, SPR_SPRITE, START_SPRITE);
    set(fm, e, SPR_ATTR, 0);
    set(fm, e, SPR_DEPTH, START_DEPTH);
    set(fm, e, SPR_COLOUR, LARGE_COLOUR_NORMAL);
    set(fm, e, ACT_HITBOX_WORD, START_HITBOX);
    // A mirrored start faces left and circles the other way.
    const bool left = (get(fm, e, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
    set(fm, e, LARGE_DIRECTION, left ? 0x80 : 0);
    set(fm, e, LARGE_TURN, left ? 0 : 1);
    set(fm, e, LARGE_BYTE_99, 0);
    set(fm, e, LARGE_HIT_POINTS, rd16(fm, GM_LARGE_HP_MAX));
    set(fm, e, ACT_PERIOD_B, START_PERIOD);
    set(fm, e, LARGE_COUNTDOWN, get(fm, e, ACT_PERIOD_B));
    set(fm, e, LARGE_STATE, 0);
    set(fm, e, LARGE_BLINK, 0);
    wr16(fm, GM_LARGE_BURST_THRESHOLD, get(fm, e, LARGE_HIT_POINTS) - BURST_STEP);

    zq_push32(fm, r, e);
    zq_push16(fm, r, START_BEHAVIOUR);
    if (zq_call(fm, r, BEHAVIOUR_RETURN, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;
    set(fm, e, ACT_HITBOX_WORD, START_HITBOX);
    wr32(fm, GM_LARGE_LIVES_COPY, rd32(fm, GM_PLAYER_LIVES));
    wr8(fm, GM_LARGE_BYTE_EEF4, EEF4_START);

    if (gm_gated_sound(fm, r, SOUND_RETURN, START_SOUND) < 0) return -1;

    if (effect_allocate(fm, r, EFFECT_RETURN, START_EFFECT, 0, 0))
        set(fm, r->a[3], OBJ_EFFECT_PARAM, START_EFFECT_WORD);

    zq_push32(fm, r, FADE_SOURCE);
    zq_push32(fm, r, GM_PALETTE_EFFECT_FADE);
    zq_push16(fm, r, FADE_COLOURS);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, FADE_WORD);
    return 0;
}

int32_t Zq_0CC364(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
