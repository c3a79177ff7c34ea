// Capture test of a plorb: the first free enemy it touches is caught and held in it (at most one
// a call). Argument at entry A7 + 4: the plorb long.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_AN(0, 1);

// A non-zero behaviour qualifies whatever the hit_kind; with behaviour 0, only the three kinds
// listed do. The held test keeps an enemy from being caught by a second plorb.
bool catchable(native_mem_t* fm, uint32_t e) {
    if (!eset_live(fm, e) || (get(fm, e, SPR_MISC) & GM_ESET_MISC_HELD) ||
        (get(fm, e, SPR_FACING) & GM_ESET_FACING_MARKED))
        return false;
    const uint32_t hit = get(fm, e, ACT_HIT_KIND);
    return get(fm, e, ACT_BEHAVIOUR_NUMBER) != 0 || hit == GM_ESET_HIT_NONE || hit == GM_ESET_HIT_FROZEN ||
           hit == GM_ESET_HIT_RESTING;
}
} // namespace

int32_t Zq_01BB92(native_mem_t* fm, native_regs_t* r) {
    // Taken before the save moves A7, so that offset 4 still counts from the entry stack.
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t plorb = a.l(4);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!catchable(fm, e)) continue;
        zq_push32(fm, r, e);
        zq_push32(fm, r, plorb);
        // Room for the result word, left on top of the stack after the call; the 10 bytes dropped
        // below are this word and the two longs.
        zq_push16(fm, r, 0);
        if (zq_call(fm, r, GM_ESET_CAPTURE_COLLIDE_RETURN, Zq_016ADE) < 0) return -1;
        const uint32_t touch = rd16(fm, r->a[7]);
        r->a[7] += 10;
        if (touch == 0) continue;
        set(fm, plorb, OBJ_HELD_ENEMY, e);
        // One long per enemy index: enemy 3 has its entry at offset 12.
        wr32(fm, GM_ENEMY_HELD_PLORB + 4 * i, plorb);
        set(fm, plorb, SPR_MISC, get(fm, plorb, SPR_MISC) & ~GM_ESET_MISC_HELD);
        set(fm, e, SPR_MISC, get(fm, e, SPR_MISC) | GM_ESET_MISC_HELD);
        set(fm, e, SPR_DEPTH, get(fm, plorb, SPR_DEPTH) - 2);
        set(fm, e, ACT_HIT_KIND, GM_ESET_HIT_CAUGHT);
        // Behaviour 0 picks its case by the hit_kind just written; Zq_01BACE then waits for the
        // held bit to clear.
        if (bhv_set_behaviour(fm, r, GM_ESET_CAPTURE_CALL_RETURN, e, 0) < 0) return -1;
        if (bhv_start_anim(fm, r, GM_ESET_CAPTURE_CALL_RETURN, e, GM_ESET_ANIM_CAUGHT) < 0) return -1;
        if (bhv_anim_step(fm, r, GM_ESET_CAPTURE_CALL_RETURN, e) < 0) return -1;
        // With several enemies touching, the lowest index wins.
        break;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
