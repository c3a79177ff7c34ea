// One scene's two-sprite sequence and its walker spawns: the RAM it keeps, its ROM tables, and the
// enemy set-up that the spawn list and its own routine share.
#pragma once

#include "recompiled/zq.h"

constexpr uint32_t SCN_SEQUENCE_TIMER = 0x40EF1C; // word
constexpr uint32_t SCN_SEQUENCE_STEP = 0x40EF1E;  // byte
constexpr uint32_t SCN_SEQUENCE_END = 0x40EF1F;   // byte
constexpr uint32_t SCN_SPAWN_WORD_A = 0x40EF20;   // words set by the first spawn call
constexpr uint32_t SCN_SPAWN_WORD_B = 0x40EF22;
constexpr uint32_t SCN_SPAWN_DONE = 0x40EF26; // byte

constexpr uint32_t SCN_DURATIONS = 0x0D1FAA;                                   // signed words by step
constexpr uint32_t SCN_SPRITES = 0x0D1FD2, SCN_SPRITES_REGION1 = 0x0D1FBA;     // 4-byte entries
constexpr uint32_t SCN_POSITIONS = 0x0D201A, SCN_POSITIONS_REGION1 = 0x0D1FEA; // 8-byte entries
constexpr uint32_t SCN_SPAWN_POSITIONS = 0x0D204A;                             // x, y words

constexpr uint32_t SCN_WALKER_ANIMS = 0x0BD46C;
constexpr uint32_t SCN_WALKER_BEHAVIOURS = 0x0BD458;
constexpr uint32_t SCN_WALKER_INIT_LONG = 0x0BD454;
constexpr uint32_t SCN_INIT_RETURN = 0x0D1F8C;

// The enemy set-up of the record at A0, compiled into the spawn list as well: a fresh walker
// record, then the walker's initialiser with A6 = the record.
inline int32_t scn_enemy_set_up(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t saved = ZQ_DN(0, 5) | ZQ_AN(0, 3);
    zq_save(fm, r, saved);
    const uint32_t e = r->a[0];
    set(fm, e, SPR_HEAD, 0);
    set(fm, e, SPR_FLAGS, 0x8E);
    set(fm, e, SPR_SPRITE, 20);
    set(fm, e, SPR_ATTR, 0);
    set(fm, e, SPR_COLOUR, 0);
    set(fm, e, SPR_DEPTH, 0x100);
    set(fm, e, SPR_FACING, get(fm, e, SPR_FACING) | SPR_FACING_DIRECTION);
    set(fm, e, ACT_KIND, 0);
    r->a[2] = SCN_WALKER_BEHAVIOURS;
    r->a[3] = rd32(fm, SCN_WALKER_INIT_LONG);
    set(fm, e, ACT_ANIM_TABLE, SCN_WALKER_ANIMS);
    set(fm, e, ACT_BEHAVIOUR_TABLE, SCN_WALKER_BEHAVIOURS);
    zq_save(fm, r, ZQ_A0 | ZQ_A6);
    r->a[6] = e;
    if (zq_call(fm, r, SCN_INIT_RETURN, Zq_0BD5A8) < 0) return -1;
    zq_restore(fm, r, ZQ_A0 | ZQ_A6);
    set(fm, e, ACT_START_BEHAVIOUR, get(fm, e, ACT_BEHAVIOUR_NUMBER));
    set(fm, e, ACT_HIT_KIND, 0);
    set(fm, e, ACT_VSPEED, 0);
    zq_restore(fm, r, saved);
    return 0;
}
