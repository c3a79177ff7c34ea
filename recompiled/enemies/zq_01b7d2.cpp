// Start of the waiting enemies: 180 frames into the round, once every waiting enemy has come down
// to its rest height, each idle enemy takes its start behaviour. Until then D0, D1 and A6 tell
// which enemy is still on its way (D1.w = 15 - its index, D0.w = its rest y).
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t START_SAVED = ZQ_DN(0, 1) | ZQ_A6;

bool idle(native_mem_t* fm, uint32_t e) {
    return get(fm, e, ACT_BEHAVIOUR_NUMBER) == 0 && get(fm, e, ACT_HIT_KIND) == GM_ESET_HIT_NONE;
}
} // namespace

int32_t Zq_01B7D2(native_mem_t* fm, native_regs_t* r) {
    if (rd16s(fm, GM_ROUND_FRAMES) < static_cast<int32_t>(GM_ESET_WAITING_FRAMES)) {
        zq_rts(r);
        return 0;
    }
    // The 68000 walk counts D1 down from 15 and leaves A6 past the last record when it ends.
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        r->a[6] = e;
        zq_set_low16(&r->d[1], GM_ENEMY_COUNT - 1 - i);
        if (!eset_live(fm, e) || (get(fm, e, SPR_TABLE_BYTE) & GM_ESET_TABLE_NOT_WAITING) || !idle(fm, e))
            continue;
        const uint32_t rest = get(fm, e, GM_ESET_REST_Y);
        zq_set_low16(&r->d[0], rest);
        if (rest != get(fm, e, SPR_Y_INT)) {
            zq_rts(r);
            return 0;
        }
    }
    r->a[6] = gm_actor(GM_ENEMY_COUNT);
    zq_set_low16(&r->d[1], 0xFFFF);
    zq_save(fm, r, START_SAVED);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!eset_live(fm, e) || !idle(fm, e)) continue;
        r->a[6] = e;
        if (bhv_set_behaviour(fm, r, GM_ESET_START_RETURN, e, get(fm, e, ACT_START_BEHAVIOUR)) < 0) return -1;
    }
    zq_restore(fm, r, START_SAVED);
    zq_rts(r);
    return 0;
}
