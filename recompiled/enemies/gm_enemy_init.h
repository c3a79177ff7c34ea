// The enemy kind initialisers: one scheme (the kind lookup, the start values, the period step and
// the first behaviour) with per-kind hit boxes and state bytes.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_ENEMY_DEPTH_COUNTER = 0x40EE7A;
constexpr uint32_t GM_PERIOD_CURSOR_A = 0x40EEC8;
constexpr uint32_t GM_PERIOD_CURSOR_B = 0x40EEC9;
constexpr uint32_t GM_ROM_PERIOD_TABLE_A = 0x0C94F4; // into +122
constexpr uint32_t GM_ROM_PERIOD_TABLE_B = 0x0C951E; // into +120
constexpr uint32_t GM_ROM_PERIOD_CUTS = 0x0C956A;
constexpr int32_t GM_PERIOD_LAST_INDEX = 20;
constexpr uint32_t GM_ENEMY_START_SPRITE = 20;

struct enemy_init_t {
    uint32_t slot;      // kind slot in enemy_variant
    uint32_t hitbox;    // the two hit-box bytes at +24
    uint32_t behaviour; // first behaviour number
    uint32_t long_l;    // the long pushed with the slot word
    uint32_t lookup_return, period_return, behaviour_return;
    bool saves_d1;
    bool periods_after; // the period step follows the behaviour call instead of preceding it
    // Per-kind state written with the period step and after the behaviour call; b is bit 1 of the
    // record's flags, p120/p122 the period words just written.
    void (*with_periods)(native_mem_t* fm, uint32_t a6, uint32_t b, uint32_t p120, uint32_t p122);
    int32_t (*after_behaviour)(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t b);
};

// One period step: the two cursors take the next entries of their tables, wrapping to entry 0
// past index 20 or at an entry whose low byte has bit 7 set. Returns the words written to +120 and
// +122. The 68000 code's call saves D0-D2 below its return address.
inline void gm_period_step(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t return_pc,
                           uint32_t* p120, uint32_t* p122) {
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, ZQ_DN(0, 2));
    zq_restore(fm, r, ZQ_DN(0, 2));
    r->a[7] += 4;
    auto take = [&](uint32_t cursor, uint32_t table, uint32_t* next) {
        uint32_t index = cursor;
        *next = (cursor + 1) & 0xFF;
        if (static_cast<int8_t>(cursor) > GM_PERIOD_LAST_INDEX) {
            index = 0;
            *next = 1;
        }
        uint32_t word = rd16(fm, table + 2 * index);
        if (word & 0x80) {
            word = rd16(fm, table);
            *next = 1;
        }
        return word;
    };
    const uint32_t i = rd8(fm, GM_PERIOD_CURSOR_A), j = rd8(fm, GM_PERIOD_CURSOR_B);
    uint32_t ni = 0, nj = 0;
    *p122 = take(i, GM_ROM_PERIOD_TABLE_A, &ni);
    set(fm, a6, ACT_PERIOD_A, *p122);
    *p120 = take(j, GM_ROM_PERIOD_TABLE_B, &nj);
    set(fm, a6, ACT_PERIOD_B, *p120);
    wr8(fm, GM_PERIOD_CURSOR_A, ni);
    wr8(fm, GM_PERIOD_CURSOR_B, nj);
}

inline void gm_clear_bytes(native_mem_t* fm, uint32_t from, uint32_t to_inclusive) {
    for (uint32_t a = from; a <= to_inclusive; a++) wr8(fm, a, 0);
}
// The bytes of a record from the first field's first byte to the last field's last byte.
template <class T, class U>
void gm_clear_bytes(native_mem_t* fm, uint32_t record, Field<T> first, Field<U> last) {
    gm_clear_bytes(fm, field_addr(record, first), field_addr(record, last) + field_width(last) - 1);
}

// The kind lookup of kind slot `slot` (`long_l` and the slot word pushed, the lookup's return
// address `lookup_return` with D0-D2 and A0 saved below it) and, for a kind, the start values every
// kind gets: the kind, the start sprite, attr and colour 0, the next depth and `hitbox`. A slot
// without a kind is freed. Returns the kind (0: the slot was freed), or -1 where the lookup bails.
int32_t gm_enemy_start(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t slot, uint32_t long_l,
                       uint32_t lookup_return, uint32_t hitbox);

inline int32_t gm_enemy_init(native_mem_t* fm, native_regs_t* r, const enemy_init_t& k) {
    const uint32_t a6 = r->a[6];
    const uint16_t kept = k.saves_d1 ? uint16_t(ZQ_D0 | ZQ_D1) : uint16_t(ZQ_D0);
    zq_save(fm, r, kept);
    const int32_t kind = gm_enemy_start(fm, r, a6, k.slot, k.long_l, k.lookup_return, k.hitbox);
    if (kind < 0) return -1;
    if (kind != 0) {
        uint32_t p120 = 0, p122 = 0;
        if (!k.periods_after) gm_period_step(fm, r, a6, k.period_return, &p120, &p122);
        const uint32_t b = (get(fm, a6, SPR_FLAGS) >> 1) & 1;
        if (k.with_periods) k.with_periods(fm, a6, b, p120, p122);
        zq_push32(fm, r, a6);
        zq_push16(fm, r, k.behaviour);
        if (zq_call(fm, r, k.behaviour_return, Zq_01BE54) < 0) return -1;
        r->a[7] += 6;
        if (k.periods_after) gm_period_step(fm, r, a6, k.period_return, &p120, &p122);
        if (k.after_behaviour && k.after_behaviour(fm, r, a6, b) < 0) return -1;
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
