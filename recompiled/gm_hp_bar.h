// The hit-point bar of the large enemies: a row of playfield cells that grows half a cell at a time
// up to the hit points, shrinks after damage and has a sweep object sent along it. Its variables,
// the tile draw, the bar value, and the class method call that places the sweep object.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_HP_BAR_STATE = 0x40EF0E;       // byte: +1 when grown, +1 when emptied
constexpr uint32_t GM_HP_BAR_TIMER = 0x40EF0F;       // byte: countdown of the growth
constexpr uint32_t GM_HP_BAR_CELL = 0x40EF10;        // long: playfield address of the cell drawn
constexpr uint32_t GM_HP_BAR_HALF = 0x40EF14;        // byte: 1 while that cell shows the half image
constexpr uint32_t GM_HP_BAR_SWEEP_BUSY = 0x40EF15;  // byte
constexpr uint32_t GM_HP_BAR_COUNT = 0x40EF16;       // byte: halves drawn
constexpr uint32_t GM_HP_BAR_SWEEP_DONE = 0x40EF17;  // byte: set by the sweep object at its end
constexpr uint32_t GM_HP_BAR_SWEEP_STATE = 0x40EF18; // byte: 0 set-up, 1 running
constexpr uint32_t GM_HP_BAR_SWEEP_TIMER = 0x40EF19; // byte: frames to the next sweep object
constexpr uint32_t GM_HP_BAR_SCALE = 0x40EF1A;       // byte: shift count of the bar value

constexpr uint32_t HP_BAR_FIRST_CELL = 0x610108;
constexpr uint32_t HP_BAR_CELL_BYTES = 4;
constexpr uint32_t HP_BAR_ATTRIBUTE = 0x56;
constexpr uint32_t HP_BAR_GROW_RELOAD = 8;
constexpr uint32_t HP_BAR_SWEEP_RELOAD = 16;
constexpr uint32_t GM_ROM_HP_BAR_HALF_MAP = 0x084C22;
constexpr uint32_t GM_ROM_HP_BAR_FULL_MAP = 0x084C1E;
constexpr uint32_t GM_ROM_HP_BAR_SCALE_WORDS = 0x0D17C2;
constexpr uint32_t HP_BAR_SWEEP_METHOD = 45;
constexpr uint32_t HP_BAR_SWEEP_RETURN = 0x0D1952;
// A byte counter has 256 values and the damage loop's stop test depends on nothing else, so a loop
// that has not stopped after that many passes never would.
constexpr int HP_BAR_DAMAGE_PASS_LIMIT = 256;

// The class method call of the game (its routine lives at 0x042694 in the program): the method
// frame, the saves and the call of entry m of the ROM method table, with no argument words. Runs
// only the routine `known` at `known_addr`; any other address in the table bails before a write.
constexpr uint32_t HP_BAR_METHOD_ROW = 8;
constexpr uint32_t HP_BAR_METHOD_ROUTINES = GM_ROM_CLASS_METHOD_TABLE + 4;
constexpr uint32_t HP_BAR_METHOD_CALL_RETURN = 0x0426D6;
constexpr uint32_t HP_BAR_METHOD_FRAME_BYTES = 18; // m, y, x, parameter long, actor
constexpr uint32_t HP_BAR_METHOD_ARG_BYTES = 16;   // the caller's m, actor, y, x and count words
constexpr uint16_t HP_BAR_METHOD_SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 2) | ZQ_A6;

inline int32_t hp_bar_method_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t m,
                                  uint32_t actor, uint32_t x, uint32_t y, uint32_t known_addr,
                                  native_routine_fn known) {
    const uint32_t row = HP_BAR_METHOD_ROW * (m & 0xFFFF);
    if (rd32(fm, HP_BAR_METHOD_ROUTINES + row) != known_addr) return -1;
    zq_push16(fm, r, 0); // no argument words
    zq_push32(fm, r, x);
    zq_push32(fm, r, y);
    zq_push32(fm, r, actor);
    zq_push16(fm, r, m);
    zq_push32(fm, r, return_pc);
    const uint32_t call_a7 = r->a[7];
    zq_save(fm, r, HP_BAR_METHOD_SAVED);
    r->a[6] = actor;
    zq_set_low16(&r->d[0], m);
    r->d[1] = x;
    r->d[2] = y;
    r->a[0] = HP_BAR_METHOD_ROUTINES + row;
    r->a[1] = rd32(fm, GM_ROM_CLASS_METHOD_TABLE + row);
    r->a[2] = call_a7 + 20;
    zq_set_low16(&r->d[3], 0xFFFF);
    zq_set_low16(&r->d[4], HP_BAR_METHOD_FRAME_BYTES);
    zq_push32(fm, r, r->a[6]);
    zq_push32(fm, r, r->a[1]);
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[2]);
    zq_push16(fm, r, m);
    if (zq_call(fm, r, HP_BAR_METHOD_CALL_RETURN, known) < 0) return -1;
    r->a[7] += HP_BAR_METHOD_FRAME_BYTES;
    zq_restore(fm, r, HP_BAR_METHOD_SAVED);
    zq_rts(r);
    r->a[7] += HP_BAR_METHOD_ARG_BYTES;
    return 0;
}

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
    if (rd8(fm, GM_HP_BAR_SWEEP_DONE) != 0) wr8(fm, GM_HP_BAR_SWEEP_BUSY, 0);
    if (rd8(fm, GM_HP_BAR_SWEEP_BUSY) != 0) return 0;
    const uint32_t t = (rd8(fm, GM_HP_BAR_SWEEP_TIMER) - 1) & 0xFF;
    wr8(fm, GM_HP_BAR_SWEEP_TIMER, t);
    if (!(t & 0x80)) return 0;
    wr8(fm, GM_HP_BAR_SWEEP_TIMER, HP_BAR_SWEEP_RELOAD);
    wr8(fm, GM_HP_BAR_SWEEP_BUSY, 1);
    return hp_bar_method_call(fm, r, HP_BAR_SWEEP_RETURN, HP_BAR_SWEEP_METHOD, r->a[6], 0, 0, 0x0C8DEA,
                              Zq_0C8DEA);
}
