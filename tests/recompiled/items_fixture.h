// Shared set-up of the item and effect routine tables: an item record in the effect pool, its
// item-table entry, the pool filled or emptied, and the checks that the kept registers held.
#pragma once

#include "recompiled/items_effects/gm_items.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace items_fix {

using namespace recfix;

// An item in the middle of the pool, so a walk from either end shows.
constexpr uint32_t ITEM = GM_EFFECT_POOL + 10 * OBJECT_SIZE;
constexpr uint32_t POOL_BYTES = GM_EFFECT_COUNT * OBJECT_SIZE;

// Every register but A5 and A7 holds a value of its own, A4 the item.
inline void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
    m.regs.a[4] = ITEM;
}

// A live item record: flags, effect code, kind, effect flags and timer.
inline Record item(Machine& m, uint32_t code, uint32_t kind = 0, uint32_t eflags = 0, uint32_t timer = 0) {
    Record r(m, ITEM);
    r.b(SPR_FLAGS, 0x88).w(OBJ_EFFECT_CODE, code).b(OBJ_EFFECT_KIND, kind).b(OBJ_EFFECT_FLAGS, eflags);
    r.w(OBJ_EFFECT_TIMER, timer);
    return r;
}

inline void entry(Machine& m, uint32_t code, uint32_t animated, uint32_t score, uint32_t look,
                  uint32_t type) {
    m.rom_words(items_entry(code), {animated, score, look, type});
}

// Every record of the pool live but those listed.
inline void pool_full_but(Machine& m, std::initializer_list<uint32_t> free_records) {
    for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) {
        bool is_free = false;
        for (uint32_t f : free_records) is_free = is_free || f == i;
        if (!is_free) m.ram8(GM_EFFECT_POOL + OBJECT_SIZE * i, 0x80);
    }
}

// The scratch stack below the entry A7 that calls and saves use.
inline ram_range_t stack(const Machine& m, uint32_t bytes = 0x100) {
    return {m.entry.a[7] - bytes, bytes};
}

inline ::testing::AssertionResult kept_except(const Machine& m, std::initializer_list<int> changed) {
    static constexpr int ALL[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};
    for (int n : ALL) {
        bool skip = false;
        for (int c : changed) skip = skip || c == n;
        if (skip) continue;
        ::testing::AssertionResult k = m.kept({n});
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

} // namespace items_fix
