// Enemy set-up, driver and state machine: the enemy fields and globals, the ROM tables and the
// restart every enemy state ends with.
#pragma once

#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

#include <cstdint>

// actor_t fields of an enemy.
constexpr Field<uint16_t> GM_ESET_REST_Y{90}; // word

constexpr uint8_t GM_ESET_MISC_LAST = 0x10; // the last free enemy
constexpr uint8_t GM_ESET_MISC_HELD = 0x40; // held in a plorb
constexpr uint8_t GM_ESET_STATUS_NO_ANIM = 0x10;
constexpr uint8_t GM_ESET_STATUS_STATE_ANIM = 0x40;
constexpr uint8_t GM_ESET_FACING_MARKED = 0x80;
constexpr uint8_t GM_ESET_FACING_NO_FALL = 0x20;
constexpr uint8_t GM_ESET_TABLE_NOT_WAITING = 0x01; // byte +15
constexpr uint8_t GM_ESET_TABLE_KEEP_BEHAVIOUR = 0x02;

// hit_kind values.
constexpr uint16_t GM_ESET_HIT_NONE = 0;
constexpr uint16_t GM_ESET_HIT_CAUGHT = 1;
constexpr uint16_t GM_ESET_HIT_KNOCKED = 2;
constexpr uint16_t GM_ESET_HIT_FROZEN = 4;
constexpr uint16_t GM_ESET_HIT_RESTING = 5;

constexpr uint32_t GM_ESET_COLOUR_LAST = 152;
constexpr uint32_t GM_ESET_COLOUR_FLASH = 178;
constexpr uint16_t GM_ESET_CLASS_LAST = 7;
constexpr uint16_t GM_ESET_CLASS_STALLED = 0xFFFF;
constexpr uint32_t GM_ESET_DEPTH = 256;
constexpr uint32_t GM_ESET_PLACED_SPRITE = 20;
constexpr uint32_t GM_ESET_ANIM_CAUGHT = 7;
constexpr uint32_t GM_ESET_ANIM_FALL = 0;
constexpr uint32_t GM_ESET_WAITING_FRAMES = 180;
constexpr uint32_t GM_ESET_KO_SOUND_FRAMES = 32;

// Globals.
constexpr uint32_t GM_ESET_FLASH = 0x4082E8;        // long per enemy
constexpr uint32_t GM_ESET_VARIANT_LAST = 0x408343; // the last byte of enemy_variant

// ROM tables.
constexpr uint32_t GM_ESET_ROM_ROTATION_VARIANT = 0x01B646; // word
constexpr uint32_t GM_ESET_ROM_ROTATION = 0x01B648;         // word
constexpr uint32_t GM_ESET_ROM_VARIANT_KIND = 0x053078;     // byte by kind
constexpr uint32_t GM_ESET_ROM_KIND_TABLE = 0x051BD0;       // 8 bytes by kind
constexpr uint32_t GM_ESET_ROM_KIND_ANIM = 0x051BD4;
constexpr uint32_t GM_ESET_ROM_STATE_CASES = 0x01BA70; // long by hit_kind

// Cases of the behaviour-0 state routine.
constexpr uint32_t GM_ESET_CASE_DESCEND = 0x01BA8E;
constexpr uint32_t GM_ESET_CASE_CAUGHT = 0x01BAAC;
constexpr uint32_t GM_ESET_CASE_FALL = 0x01BB28;
constexpr uint32_t GM_ESET_CASE_CAUGHT_END = 0x01BACE; // the next routine of a caught enemy
constexpr uint32_t GM_ESET_CASE_FALLING = 0x01BB4A;    // the next routine of a falling enemy
constexpr uint32_t GM_ESET_CASE_FLIGHT = 0x0C0F16;
constexpr uint32_t GM_ESET_CASE_HOVER = 0x0C1280;
constexpr uint32_t GM_ESET_CASE_ANIM8 = 0x0C135A;

// Return addresses.
constexpr uint32_t GM_ESET_INIT_RETURN = 0x01B600;
constexpr uint32_t GM_ESET_FROZEN_RETURN = 0x01BAF4;
// Calls whose 68000 return address nothing reads back: a place inside the caller stands in.
constexpr uint32_t GM_ESET_PLACE_BEHAVIOUR_RETURN = 0x01B61E;
constexpr uint32_t GM_ESET_DRIVER_STEP_RETURN = 0x01B71A;
constexpr uint32_t GM_ESET_START_RETURN = 0x01B8F6;
constexpr uint32_t GM_ESET_KO_RETURN = 0x01B9B4;
constexpr uint32_t GM_ESET_PASS_RETURN = 0x01BA50;
constexpr uint32_t GM_ESET_STATE_ANIM_RETURN = 0x01BABE;
constexpr uint32_t GM_ESET_FALL_ANIM_RETURN = 0x01BB3A;
constexpr uint32_t GM_ESET_CAPTURE_COLLIDE_RETURN = 0x01BBD6;
constexpr uint32_t GM_ESET_CAPTURE_CALL_RETURN = 0x01BC3A;

struct eset_restart_returns_t {
    uint32_t init, step, behaviour;
};

// The kind initialisers a restart or a placement may call. The placement and the end of a caught
// state know only five; the fall-to-the-ground restart knows all eight.
inline const zq_target_t* eset_initialiser(uint32_t addr, bool all_eight) {
    static const zq_target_t five[] = {zq_target(0x0BD5A8, Zq_0BD5A8), zq_target(0x0BEA6C, Zq_0BEA6C),
                                       zq_target(0x0BEEE8, Zq_0BEEE8), zq_target(0x0BF25C, Zq_0BF25C),
                                       zq_target(0x0C2900, Zq_0C2900)};
    static const zq_target_t eight[] = {zq_target(0x0BD5A8, Zq_0BD5A8), zq_target(0x0BEA6C, Zq_0BEA6C),
                                        zq_target(0x0BEEE8, Zq_0BEEE8), zq_target(0x0BF25C, Zq_0BF25C),
                                        zq_target(0x0C1504, Zq_0C1504), zq_target(0x0C1C50, Zq_0C1C50),
                                        zq_target(0x0C219C, Zq_0C219C), zq_target(0x0C2900, Zq_0C2900)};
    return all_eight ? zq_find_target(addr, eight) : zq_find_target(addr, five);
}
inline int32_t eset_call_initialiser(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t addr,
                                     bool all_eight) {
    const zq_target_t* t = eset_initialiser(addr, all_eight);
    if (!t) return -1;
    return zq_call(fm, r, return_pc, t->fn);
}

// Restart of the enemy in A6: its kind's initialiser again (the long just before its behaviour
// table), then the start depth, one animation step and its start behaviour. A0 is left holding
// the behaviour table.
inline int32_t eset_restart(native_mem_t* fm, native_regs_t* r, const eset_restart_returns_t& ret,
                            bool all_eight) {
    const uint32_t enemy = r->a[6];
    r->a[0] = get(fm, enemy, ACT_BEHAVIOUR_TABLE);
    if (eset_call_initialiser(fm, r, ret.init, rd32(fm, r->a[0] - 4), all_eight) < 0) return -1;
    set(fm, enemy, SPR_DEPTH, GM_ESET_DEPTH);
    if (bhv_anim_step(fm, r, ret.step, enemy) < 0) return -1;
    return bhv_set_behaviour(fm, r, ret.behaviour, enemy, get(fm, enemy, ACT_START_BEHAVIOUR));
}

// An enemy record is in use.
inline bool eset_live(native_mem_t* fm, uint32_t enemy) {
    return (get(fm, enemy, SPR_FLAGS) & SPR_FLAG_LIVE) != 0;
}
