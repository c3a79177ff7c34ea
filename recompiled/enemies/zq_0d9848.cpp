// The charging walker's initialiser (kind slot 5): the enemy kind scheme with the kind's own state.
// Its period step differs from the other kinds': the second table is indexed by the first word's
// high byte with the second cursor, a quirk of the game kept as it is.
#include "recompiled/enemies/gm_charging_walker.h"
#include "recompiled/enemies/gm_enemy_init.h"

namespace {

constexpr uint32_t SLOT = 5;
constexpr uint32_t HITBOX = 0x7F81;
constexpr uint32_t LONG_L = 0x0D99BA;
constexpr uint32_t LOOKUP_RETURN = 0x0D985A;
constexpr uint32_t PERIOD_RETURN = 0x0D98A8;
constexpr uint32_t BEHAVIOUR_RETURN = 0x0D99B0;
constexpr uint32_t FIRST_STATE = 96, LAST_STATE = 113;
constexpr uint8_t HOP_START = 64; // +101
constexpr Field<uint8_t> HOP_START_AT{101};

// One period entry: entry `index` of `table` unless the cursor is past the last index or the
// entry ends the table, in which case entry 0 and a next cursor of 1.
uint32_t period_entry(native_mem_t* fm, uint32_t table, uint32_t cursor, uint32_t index, uint32_t* next) {
    *next = (cursor + 1) & 0xFF;
    uint32_t address = table + static_cast<uint32_t>(2 * static_cast<int32_t>(static_cast<int16_t>(index)));
    if (static_cast<int8_t>(cursor) > GM_PERIOD_LAST_INDEX) {
        address = table;
        *next = 1;
    }
    uint32_t word = rd16(fm, address);
    if (word & 0x80) {
        word = rd16(fm, table);
        *next = 1;
    }
    return word;
}

void period_step(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t* p122) {
    zq_push32(fm, r, PERIOD_RETURN);
    zq_save(fm, r, ZQ_DN(0, 2));
    zq_restore(fm, r, ZQ_DN(0, 2));
    r->a[7] += 4;
    const uint32_t i = rd8(fm, GM_PERIOD_CURSOR_A), j = rd8(fm, GM_PERIOD_CURSOR_B);
    uint32_t ni = 0, nj = 0;
    *p122 = period_entry(fm, GM_ROM_PERIOD_TABLE_A, i, i, &ni);
    set(fm, a6, ACT_PERIOD_A, *p122);
    const uint32_t p120 = period_entry(fm, GM_ROM_PERIOD_TABLE_B, j, (*p122 & 0xFF00) | j, &nj);
    set(fm, a6, ACT_PERIOD_B, p120);
    wr8(fm, GM_PERIOD_CURSOR_A, ni);
    wr8(fm, GM_PERIOD_CURSOR_B, nj);
}

} // namespace

int32_t Zq_0D9848(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1;
    zq_save(fm, r, kept);
    zq_push32(fm, r, LONG_L);
    zq_push16(fm, r, SLOT);
    zq_push32(fm, r, LOOKUP_RETURN);
    zq_save(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    zq_restore(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    r->a[7] += 4;
    const uint32_t kind = rd8(fm, GM_ENEMY_VARIANT + SLOT);
    if (kind == 0 && static_cast<int8_t>((rd8(fm, GM_ENEMY_VARIANT_COUNT) - 8) & 0xFF) < 0) return -1;
    wr16(fm, r->a[7], kind);
    r->a[7] += 6;
    if (kind == 0) {
        wr32(fm, a6, 0); // the slot is freed
    } else {
        set(fm, a6, ACT_KIND_BYTE, kind);
        set(fm, a6, SPR_SPRITE, GM_ENEMY_START_SPRITE);
        set(fm, a6, SPR_ATTR, 0);
        set(fm, a6, SPR_COLOUR, 0);
        const uint32_t counter = rd16(fm, GM_ENEMY_DEPTH_COUNTER);
        set(fm, a6, SPR_DEPTH, (counter & 0x3F) | 0x100);
        wr16(fm, GM_ENEMY_DEPTH_COUNTER, counter + 2);
        set(fm, a6, ACT_HITBOX_WORD, HITBOX);
        uint32_t p122 = 0;
        period_step(fm, r, a6, &p122);
        set(fm, a6, CWALK_CLEARED_WORD, 0);
        gm_clear_bytes(fm, a6 + FIRST_STATE, a6 + LAST_STATE);
        set(fm, a6, HOP_START_AT, HOP_START);
        set(fm, a6, CWALK_TOGGLE_COUNT, CWALK_HOP_TOGGLE_FRAMES);
        set(fm, a6, CWALK_PERIOD_COUNT, 4 * p122);
        set(fm, a6, CWALK_PERIOD_COPY, p122);
        if (get(fm, a6, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) set(fm, a6, CWALK_DIRECTION, 1);
        if (bhv_set_behaviour(fm, r, BEHAVIOUR_RETURN, a6, GM_BHV_WALK) < 0) return -1;
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
