// The small steps that several enemy kinds' frame routines are built from: walking, the height
// relation to the target player, turn counting, aiming and firing through class methods, and
// jumping. Two groups of kinds keep the same state at different offsets; the class method call and
// the jump start by a class table are shared with the chaser and the charging walker.
#pragma once

#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/plorbs_shots/gm_class_method.h"
#include "recompiled/zq.h"

#include <cstdint>

// Fields of actor_t these steps read besides the shared ones.
constexpr Field<uint16_t> ESTEPS_PERIOD_COUNT{96}; // word: the period countdown, reloaded from +122
constexpr Field<uint8_t> ESTEPS_FIRE_REQUEST{99};  // byte: the first kind's shooter asks to fire
constexpr Field<uint8_t> ESTEPS_TURN_COUNTER{100}; // byte: the second group's turning kind: direction counter
constexpr Field<uint8_t> ESTEPS_TURN_DOWN{103};    // byte: and its step down
constexpr Field<uint8_t> ESTEPS_SHOT_COUNT{115};   // byte: shots left while the second group aims
constexpr uint8_t ESTEPS_MISC_WALL_RIGHT = 0x04;   // misc: touched a wall on the right
constexpr uint8_t ESTEPS_MISC_WALL_LEFT = 0x08;    // misc: touched a wall on the left
constexpr uint8_t ESTEPS_MISC_WALLS = ESTEPS_MISC_WALL_RIGHT | ESTEPS_MISC_WALL_LEFT;
constexpr uint8_t ESTEPS_STATUS_ANIM_ENDED = 0x80;
constexpr uint8_t ESTEPS_STATUS_NO_RECORD = 0x20; // no free shot record was found
constexpr uint32_t ESTEPS_TURN_LIMIT = 30;        // turns before a turn-around jump
constexpr uint32_t ESTEPS_TURN_AROUND = 3;        // the jump state of a turn-around
constexpr uint32_t ESTEPS_AIM_REACH = 64;         // pixels, on both axes

// The offsets one group of kinds keeps its walking state at.
struct esteps_group_t {
    Field<uint8_t> direction;  // non-zero: walking toward smaller x
    Field<uint8_t> turns;      // turn counter
    Field<uint8_t> jump_state; // jump / motion state
    Field<uint8_t> relation;   // 0 target above, 1 below, 2 level
    Field<uint8_t> toggle;     // turn toggle of the period
    Field<uint8_t> aim;        // 1 while aiming
    Field<uint8_t> jump_request;
};
constexpr esteps_group_t ESTEPS_GROUP_A = {104, 108, 102, 111, 105, 109, 112};
constexpr esteps_group_t ESTEPS_GROUP_B = {102, 106, 100, 113, 103, 107, 114};

// |a - b| of two signed words, as the game takes it: the difference to 16 bits, then negated when
// negative (so 0x8000 stays 0x8000).
inline uint32_t esteps_abs16(uint32_t a, uint32_t b) {
    const uint32_t d = (a - b) & 0xFFFF;
    return (d & 0x8000) ? (0u - d) & 0xFFFF : d;
}
inline bool esteps_le16(uint32_t v, int32_t limit) {
    return static_cast<int16_t>(v & 0xFFFF) <= limit;
}

// A word counted down by one: true when it went below 0.
inline bool esteps_count_down16(native_mem_t* fm, uint32_t record, Field<uint16_t> f) {
    const uint32_t v = (get(fm, record, f) - 1) & 0xFFFF;
    set(fm, record, f, v);
    return (v & 0x8000) != 0;
}
inline bool esteps_count_down8(native_mem_t* fm, uint32_t record, Field<uint8_t> f) {
    const uint32_t v = (get(fm, record, f) - 1) & 0xFF;
    set(fm, record, f, v);
    return (v & 0x80) != 0;
}
inline void esteps_bits8(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint8_t bits_on,
                         uint8_t bits_off) {
    set(fm, record, f, (get(fm, record, f) & ~bits_off) | bits_on);
}

// One step along x by the speed in D5: toward smaller x when `left`, with facing bit 0 following.
inline void esteps_walk(native_mem_t* fm, native_regs_t* r, uint32_t a6, bool left) {
    const uint32_t x = get(fm, a6, SPR_X);
    set(fm, a6, SPR_X, left ? x - r->d[5] : x + r->d[5]);
    esteps_bits8(fm, a6, SPR_FACING, left ? SPR_FACING_DIRECTION : 0, left ? 0 : SPR_FACING_DIRECTION);
}

// Starting an animation script: both script longs and a zero delay.
inline void esteps_start_anim(native_mem_t* fm, uint32_t a6, uint32_t script) {
    set(fm, a6, ACT_ANIM_SCRIPT, script);
    set(fm, a6, ACT_ANIM_CURSOR, script);
    set(fm, a6, ACT_ANIM_DELAY, 0);
}

// ---- The jump start by a class table ---------------------------------------------------------------
// The game has two copies of it: the one at 0x01C132 with the hop speeds and its twin at 0x01C16C
// with the launch speeds; each runs the jump-start core and then enters behaviour 2 a second time.
constexpr uint32_t GM_ESTEPS_CORE_BEHAVIOUR_RETURN = 0x01C1C4; // inside the core
struct esteps_jump_t {
    uint32_t table;         // speed longs by class
    uint32_t core_return;   // after the call of the core
    uint32_t second_return; // after the second behaviour call
};
constexpr esteps_jump_t ESTEPS_JUMP_HOP = {GM_ROM_CLASS_JUMP_SPEED, 0x01C154, 0x01C162};
constexpr esteps_jump_t ESTEPS_JUMP_ARC = {GM_ROM_CLASS_JUMP_SPEED_B, 0x01C18E, 0x01C19C};

// The core, with the speed long at +4, the direction word at +8 and the actor long at +10: the
// actor leaves the ground at that vertical speed under behaviour 2, steering by the direction.
inline int32_t esteps_jump_core(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t saved = ZQ_D0 | ZQ_A6;
    zq_save(fm, r, saved);
    const uint32_t speed = a.l(4), direction = a.w(8), actor = a.l(10);
    r->a[6] = actor;
    esteps_bits8(fm, actor, SPR_MISC, GM_BHV_MISC_AGAIN, 0);
    set(fm, actor, ACT_VSPEED, speed);
    if (bhv_set_behaviour(fm, r, GM_ESTEPS_CORE_BEHAVIOUR_RETURN, actor, GM_BHV_JUMP) < 0) return -1;
    set(fm, actor, ACT_JUMP_HEIGHT, get(fm, actor, SPR_Y_INT));
    set(fm, actor, ACT_JUMP_DIR, direction);
    set(fm, actor, ACT_STEER, direction);
    set(fm, actor, ACT_CURVE_INDEX, 0);
    zq_restore(fm, r, saved);
    zq_rts(r);
    return 0;
}
// Calls the core as the game's callers do: speed, direction and actor pushed, 10 bytes removed.
inline int32_t esteps_call_core(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor,
                                uint32_t direction, uint32_t speed) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, direction);
    zq_push32(fm, r, speed);
    if (zq_call(fm, r, return_pc, esteps_jump_core) < 0) return -1;
    r->a[7] += 10;
    return 0;
}
// The whole jump start, called with the actor long and the direction word and `return_pc`; D0, D1
// and A6 are kept.
inline int32_t esteps_jump(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, const esteps_jump_t& j,
                           uint32_t actor, uint32_t direction) {
    zq_push32(fm, r, actor);
    zq_push16(fm, r, direction);
    zq_push32(fm, r, return_pc);
    constexpr uint16_t saved = ZQ_D0 | ZQ_D1 | ZQ_A6;
    zq_save(fm, r, saved);
    r->a[6] = actor;
    r->d[1] = rd32(fm, bhv_index4(j.table, get(fm, actor, ACT_CLASS)));
    if (esteps_call_core(fm, r, j.core_return, actor, direction, r->d[1]) < 0) return -1;
    if (bhv_set_behaviour(fm, r, j.second_return, actor, GM_BHV_JUMP) < 0) return -1;
    zq_restore(fm, r, saved);
    zq_rts(r);
    r->a[7] += 6;
    return 0;
}
// The steering direction word of a walker: -1 toward smaller x, else 1.
inline uint32_t esteps_direction_word(native_mem_t* fm, uint32_t a6, Field<uint8_t> direction) {
    return get(fm, a6, direction) != 0 ? 0xFFFF : 1;
}

// ---- The stage-map cell reader ------------------------------------------------------------------------
// Cell (column, row) of stage_map: the index column + 36 * row taken as a signed word.
constexpr uint32_t GM_ESTEPS_MAP_BASE_DISP = 0xAD8; // stage_map = A5 - 0xAD8
inline uint32_t esteps_cell_address(uint32_t column, uint32_t row) {
    const uint32_t index = (column + GM_STAGE_MAP_ROW_BYTES * row) & 0xFFFF;
    return GM_STAGE_MAP + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index)));
}
// The game's reader with its 68000 frame: column, row, a result word and the map base pushed, the
// reader saving D0 and A0 below its return address; the result word goes into D0's low word.
inline uint32_t esteps_map_cell(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t column,
                                uint32_t row) {
    zq_push16(fm, r, column);
    zq_push16(fm, r, row);
    zq_push16(fm, r, 0);
    zq_push32(fm, r, GM_A5 - GM_ESTEPS_MAP_BASE_DISP);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    const ZqArgs a(fm, r->a[7] + 8);
    const uint32_t cell = rd8(fm, esteps_cell_address(column, row));
    a.set_w(8, cell);
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    r->a[7] += 4;
    zq_set_low16(&r->d[0], rd16(fm, r->a[7]));
    r->a[7] += 6;
    return cell;
}

// ---- Schemes of the two groups ------------------------------------------------------------------------

// The height relation to the target (actor_t.target): A0 = the target, D0's low word = the target's
// y word minus the own one. Level clears the turn counter and the jump state; lower clears the jump
// state. The period countdown then runs; when it runs out it is reloaded from +122 (also into D1's
// low word), the jump state is cleared and the turn toggle flips.
inline void esteps_relation(native_mem_t* fm, native_regs_t* r, const esteps_group_t& g) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, ACT_TARGET);
    const uint32_t d = (get(fm, r->a[0], SPR_Y_INT) - get(fm, a6, SPR_Y_INT)) & 0xFFFF;
    zq_set_low16(&r->d[0], d);
    uint32_t relation = 0;
    if (d == 0) {
        set(fm, a6, g.turns, 0);
        set(fm, a6, g.jump_state, 0);
        relation = 2;
    } else if (!(d & 0x8000)) {
        set(fm, a6, g.jump_state, 0);
        relation = 1;
    }
    set(fm, a6, g.relation, relation);
    if (esteps_count_down16(fm, a6, ESTEPS_PERIOD_COUNT)) {
        const uint32_t reload = get(fm, a6, ACT_PERIOD_A);
        set(fm, a6, ESTEPS_PERIOD_COUNT, reload);
        zq_set_low16(&r->d[1], reload);
        set(fm, a6, g.jump_state, 0);
        set(fm, a6, g.toggle, get(fm, a6, g.toggle) ^ 1);
    }
}

// After 30 turns with no jump pending: a turn-around jump.
inline void esteps_turn_limit(native_mem_t* fm, uint32_t a6, Field<uint8_t> jump_state,
                              Field<uint8_t> turns) {
    if (get(fm, a6, jump_state) == 0 && get(fm, a6, turns) == ESTEPS_TURN_LIMIT) {
        set(fm, a6, turns, 0);
        set(fm, a6, jump_state, ESTEPS_TURN_AROUND);
    }
}

// The aiming distance test against the target in A0: within 64 pixels vertically, and when level
// more than 64 away horizontally, with the enemy's animation not at its end. D0 and D1's low words
// are left as dy and dx.
inline bool esteps_in_reach(native_mem_t* fm, native_regs_t* r, uint32_t a6) {
    const uint32_t t = r->a[0];
    const uint32_t dy = esteps_abs16(get(fm, a6, SPR_Y_INT), get(fm, t, SPR_Y_INT));
    const uint32_t dx = esteps_abs16(get(fm, a6, SPR_X_INT), get(fm, t, SPR_X_INT));
    zq_set_low16(&r->d[0], dy);
    zq_set_low16(&r->d[1], dx);
    return esteps_le16(dy, ESTEPS_AIM_REACH) && (dy != 0 || !esteps_le16(dx, ESTEPS_AIM_REACH)) &&
           !(get(fm, a6, SPR_STATUS) & ESTEPS_STATUS_ANIM_ENDED);
}

// A pending jump request: the launch by the arc speeds, steering toward the walking direction.
inline int32_t esteps_requested_jump(native_mem_t* fm, native_regs_t* r, uint32_t return_pc,
                                     Field<uint8_t> request, Field<uint8_t> direction) {
    const uint32_t a6 = r->a[6];
    if (esteps_jump(fm, r, return_pc, ESTEPS_JUMP_ARC, a6, esteps_direction_word(fm, a6, direction)) < 0)
        return -1;
    set(fm, a6, request, 0);
    return 0;
}
