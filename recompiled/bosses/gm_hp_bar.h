// The hit-point bar of the large enemies: a row of playfield cells that grows half a cell at a time
// up to the hit points, shrinks after damage and has a sweep object sent along it. Its variables,
// the tile draw, the bar value, and the class method call that places the sweep object.
#pragma once

#include "recompiled/plorbs_shots/gm_class_method.h"
#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_HP_BAR_SWEEP_BUSY = 0x40EF15;  // byte
constexpr uint32_t GM_HP_BAR_SWEEP_STATE = 0x40EF18; // byte: 0 set-up, 1 running
constexpr uint32_t GM_HP_BAR_SWEEP_TIMER = 0x40EF19; // byte: frames to the next sweep object

constexpr uint32_t HP_BAR_FIRST_CELL = 0x610108;
constexpr uint32_t HP_BAR_CELL_BYTES = 4;
constexpr uint32_t HP_BAR_ATTRIBUTE = 0x56;
constexpr uint32_t HP_BAR_GROW_RELOAD = 8;
constexpr uint32_t HP_BAR_SWEEP_RELOAD = 16;
constexpr uint32_t GM_ROM_HP_BAR_HALF_MAP = 0x084C22;
constexpr uint32_t GM_ROM_HP_BAR_FULL_MAP = 0x084C1E;
constexpr uint32_t HP_BAR_SWEEP_METHOD = 45;
constexpr uint32_t HP_BAR_SWEEP_RETURN = 0x0D1952;
// A byte counter has 256 values and the damage loop's stop test depends on nothing else, so a loop
// that has not stopped after that many passes never would.
constexpr int HP_BAR_DAMAGE_PASS_LIMIT = 256;

// The sweep object is placed by the class method call; of the method routines only the sweep's own
// runs natively.
inline constexpr zq_target_t HP_BAR_SWEEP_METHODS[] = {zq_target(0x0C8DEA, Zq_0C8DEA)};

// The bar value of a count of halves: the count (the byte zero-extended, so after a decrement of 0
// it is the word 0xFFFF) shifted left by D4 as LSL.W does it, modulo 64.
inline uint32_t hp_bar_value(native_regs_t* r, uint32_t count_word) {
    return zq_lsl<16>(r, count_word, r->d[4]);
}

// A cell of the bar: the tile map drawn at A0 = the cell, A1 = the map, with the attribute word.
inline int32_t hp_bar_copy(native_mem_t* fm, native_regs_t* r, uint32_t cell, uint32_t map,
                           uint32_t return_pc) {
    r->a[0] = cell;
    r->a[1] = map;
    zq_push32(fm, r, map);
    zq_push16(fm, r, HP_BAR_ATTRIBUTE);
    zq_push32(fm, r, cell);
    if (zq_call(fm, r, return_pc, Zq_01B434_copy) < 0) return -1;
    r->a[7] += 10;
    return 0;
}

inline void hp_bar_flip_half(native_mem_t* fm) {
    wr8(fm, GM_HP_BAR_HALF, rd8(fm, GM_HP_BAR_HALF) ^ 1);
}

// Sweep state 0: the first sweep object leaves on the next run.
inline void hp_bar_sweep_setup(native_mem_t* fm) {
    wr8(fm, GM_HP_BAR_SWEEP_TIMER, 0);
    wr8(fm, GM_HP_BAR_SWEEP_BUSY, 0);
    wr8(fm, GM_HP_BAR_SWEEP_STATE, rd8(fm, GM_HP_BAR_SWEEP_STATE) + 1);
}

// Sweep state 1: a new sweep object every 17 frames once the last one has reached the bar's end,
// placed by method 45 of the actor at A6. Every register is as it was.
inline int32_t hp_bar_sweep_run(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_BAR_SWEEP_DONE) != 0) wr8(fm, GM_HP_BAR_SWEEP_BUSY, 0);
    if (rd8(fm, GM_HP_BAR_SWEEP_BUSY) != 0) return 0;
    const uint32_t t = (rd8(fm, GM_HP_BAR_SWEEP_TIMER) - 1) & 0xFF;
    wr8(fm, GM_HP_BAR_SWEEP_TIMER, t);
    if (!(t & 0x80)) return 0;
    wr8(fm, GM_HP_BAR_SWEEP_TIMER, HP_BAR_SWEEP_RELOAD);
    wr8(fm, GM_HP_BAR_SWEEP_BUSY, 1);
    return class_method_call(fm, r, HP_BAR_SWEEP_RETURN, HP_BAR_SWEEP_METHOD, r->a[6], 0, 0,
                             HP_BAR_SWEEP_METHODS);
}
