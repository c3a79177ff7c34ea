// Actor animation and behaviour: the fields, ROM tables and shared helpers of the animation
// script, the five behaviour states, their motion and the frame-routine call.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint8_t GM_BHV_MISC_AGAIN = 0x20;   // run the motion once more in this frame
constexpr uint8_t GM_BHV_TABLE_SKIP_Y = 0x04; // byte +15: skip the next walk y step
constexpr uint16_t GM_BHV_CLASS_FAST = 7;     // a class whose delays are halved
constexpr uint32_t GM_BHV_FALL_MOVE_KIND = 3;

// Behaviour numbers the routines set themselves.
constexpr uint32_t GM_BHV_WALK = 1;
constexpr uint32_t GM_BHV_JUMP = 2;
constexpr uint32_t GM_BHV_FALL = 3;
// Animation numbers the routines start themselves.
constexpr uint32_t GM_BHV_ANIM_WALK = 1;
constexpr uint32_t GM_BHV_ANIM_DESCENT = 3;
constexpr uint32_t GM_BHV_ANIM_CEILING = 4;

// ROM tables.
constexpr uint32_t GM_BHV_ROM_FOLLOW_UP = 0x01B37C;  // longs by follow-up code
constexpr uint32_t GM_BHV_FOLLOW_UP_NEXT = 0x01B380; // the one follow-up: go on after the marker
constexpr uint32_t GM_BHV_ROM_TRANSITION = 0x01C11E;
constexpr uint32_t GM_BHV_ROM_MOTION = 0x01C042;
constexpr uint32_t GM_BHV_ROM_WALK_Y = 0x01BD24;
constexpr uint32_t GM_BHV_ROM_GRAVITY = 0x01BDD0;
constexpr uint32_t GM_BHV_ROM_CURVE_LISTS = 0x01C1E6;
constexpr uint32_t GM_BHV_ROM_JUMP_H = 0x01BE14;
constexpr uint32_t GM_BHV_ROM_JUMP_H_CURVE = 0x01C61A;
constexpr uint32_t GM_BHV_ROM_STEERING = 0x01BFC2;
constexpr uint32_t GM_BHV_WALK_SCRIPT_A = 0x01A260; // the two walk scripts of the player tables
constexpr uint32_t GM_BHV_WALK_SCRIPT_B = 0x01A378;

// Cases of the transition, motion and steering tables.
constexpr uint32_t GM_BHV_TRANS_FALL_UNLESS_LANDED = 0x01C06A;
constexpr uint32_t GM_BHV_TRANS_LAND = 0x01C086;
constexpr uint32_t GM_BHV_TRANS_LAND_OR_CEILING = 0x01C0B6;
constexpr uint32_t GM_BHV_TRANS_NONE = 0x01C116;
constexpr uint32_t GM_BHV_MOTION_WALK = 0x01BEDC;
constexpr uint32_t GM_BHV_MOTION_HOOK = 0x01C01E;
constexpr uint32_t GM_BHV_MOTION_JUMP = 0x01BEFA;
constexpr uint32_t GM_BHV_STEER_LEFT = 0x01C002;
constexpr uint32_t GM_BHV_STEER_LEFT_HALF = 0x01C008;
constexpr uint32_t GM_BHV_STEER_RIGHT = 0x01C010;
constexpr uint32_t GM_BHV_STEER_RIGHT_HALF = 0x01C016;
constexpr uint32_t GM_BHV_STEER_NONE = 0x01C032;

// Return addresses of the calls inside the step and the jump start.
constexpr uint32_t GM_BHV_TRANSITION_RETURN = 0x01BEBA;
constexpr uint32_t GM_BHV_HOOK_RETURN = 0x01C02E;
constexpr uint32_t GM_BHV_HOOK_RETURN_JUMP = 0x01BF8E;
constexpr uint32_t GM_BHV_JUMP_SETUP_RETURN = 0x01C154;
constexpr uint32_t GM_BHV_JUMP_SETUP_BEHAVIOUR_RETURN = 0x01C1C4;
constexpr uint32_t GM_BHV_JUMP_SECOND_RETURN = 0x01C162;
// Calls whose 68000 return address nothing reads back (it lies in the stack window below the
// caller's frame): a place inside the calling routine stands in.
constexpr uint32_t GM_BHV_SET_ANIM_RETURN = 0x01BE7A;
constexpr uint32_t GM_BHV_TRANS_CALL_RETURN = 0x01C07E;

// Player speed levels, one byte per player (the fourth row of the ability levels).
constexpr uint32_t GM_BHV_PLAYER_SPEED_LEVEL = 0x408266;

// A table entry by a word index: the 68000 code scales the word and indexes with it as a signed
// word, so a class of -1 reads the long just before the table.
inline uint32_t bhv_index4(uint32_t table, uint32_t word) {
    return table + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>((word * 4) & 0xFFFF)));
}
inline uint32_t bhv_index2(uint32_t table, uint32_t word) {
    return table + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>((word * 2) & 0xFFFF)));
}

// Start animation and set behaviour as their callers push them: the actor long, then the word.
inline int32_t bhv_start_anim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                              uint32_t anim) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, anim);
    if (zq_call(fm, r, return_pc, Zq_01B308) < 0) return -1;
    r->a[7] += 6;
    return 0;
}
inline int32_t bhv_set_behaviour(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                                 uint32_t number) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, number);
    if (zq_call(fm, r, return_pc, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;
    return 0;
}
inline int32_t bhv_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor) {
    zq_push32(fm, r, actor);
    if (zq_call(fm, r, return_pc, Zq_01B34E) < 0) return -1;
    r->a[7] += 4;
    return 0;
}
