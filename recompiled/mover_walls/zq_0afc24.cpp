// Effect allocator: takes the first free record of the effect pool and sets it up as a new effect.
// Stack words from entry A7 + 4: y, x, effect code. The new record comes back in A3 with the carry
// clear; the carry is set when the code is refused or the pool is full, and native callers branch
// on it.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {

constexpr uint32_t SEARCH_RETURN = 0x0AFC50; // the instruction after the call of the search

void set_up_effect(native_mem_t* fm, uint32_t e, uint32_t x, uint32_t y, uint32_t code, uint32_t counter) {
    const uint32_t x_long = x << 16, y_long = y << 16; // fraction words 0
    set(fm, e, SPR_FLAGS, EFFECT_NEW_FLAGS);
    set(fm, e, SPR_MISC, 0);
    set(fm, e, SPR_STATUS, EFFECT_NEW_STATUS);
    set(fm, e, SPR_FACING, 0);
    set(fm, e, SPR_SPRITE, 0);
    set(fm, e, SPR_X, x_long);
    set(fm, e, SPR_Y, y_long);
    set(fm, e, SPR_COLOUR, 0);
    set(fm, e, SPR_TABLE_BYTE, 0);
    set(fm, e, SPR_ATTR, 0);
    set(fm, e, SPR_DEPTH, counter - EFFECT_DEPTH_BASE);
    set(fm, e, OBJ_MOVE_KIND, 0);
    set(fm, e, OBJ_HITBOX_WORD, (EFFECT_HITBOX << 8) | EFFECT_HITBOX);
    set(fm, e, OBJ_POS2_X, x_long);
    set(fm, e, OBJ_POS2_Y, y_long);
    set(fm, e, OBJ_EFFECT_CODE, code);
    set(fm, e, OBJ_EFFECT_KIND, 0);
    set(fm, e, OBJ_EFFECT_FLAGS, 0);
    set(fm, e, OBJ_EFFECT_TIMER, 0);
}

} // namespace

int32_t Zq_0AFC24(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    // A refused code leaves everything else alone: A3, the counter and the pool.
    if (a.sw(8) >= EFFECT_CODE_LIMIT) {
        zq_cc_put(r, CC_C, CC_C);
        zq_rts(r);
        return 0;
    }
    const uint32_t counter = (rd16(fm, GM_EFFECT_COUNTER) + 1) & EFFECT_COUNTER_MASK;
    wr16(fm, GM_EFFECT_COUNTER, counter);

    r->a[3] = effect_pool_search(fm, r, SEARCH_RETURN, GM_EFFECT_POOL, OBJECT_SIZE, GM_EFFECT_COUNT - 1);

    // The counter has advanced even when the pool is full.
    if (r->a[3] == 0) {
        zq_cc_put(r, CC_C, CC_C);
        zq_rts(r);
        return 0;
    }
    set_up_effect(fm, r->a[3], a.w(6), a.w(4), a.w(8), counter);
    zq_cc_put(r, CC_C, 0);
    zq_rts(r);
    return 0;
}
