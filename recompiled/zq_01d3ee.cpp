// Round clear check: counts the enemies still to beat and, 400 frames after the last enemy record
// has gone, declares the round over. The start of the clear sequence with its bonus effects is left
// to the game's own code: its effect calls are made from places this code does not know, so the
// routine bails on the frame the clear starts.
#include "recompiled/gm_rounds.h"

namespace {
constexpr uint32_t CLEAR_WAIT = 399; // counted before round_over_flag is set on the next frame
} // namespace

int32_t Zq_01D3EE(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_ROUNDS_ROUND_OVER) != 0 || rd8(fm, GM_ROUND_EVENT_FLAG) != 0) {
        zq_rts(r);
        return 0;
    }
    if (rd8(fm, GM_ROUNDS_ENEMIES_GONE) != 0) {
        const uint32_t count = rd16(fm, GM_ROUNDS_CLEAR_COUNT);
        wr16(fm, GM_ROUNDS_CLEAR_COUNT, count + 1);
        if (count >= CLEAR_WAIT) wr8(fm, GM_ROUNDS_ROUND_OVER, 1);
        zq_rts(r);
        return 0;
    }
    const bool clearing = rd8(fm, GM_ROUNDS_ROUND_CLEAR) != 0;
    uint32_t live = 0, counting = 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!(rd8(fm, e + SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        live++;
        if (clearing) continue;
        const uint32_t hit = rd16(fm, e + GM_ROUNDS_ACT_HIT_KIND);
        const bool knocked_out = rd16(fm, e + ACT_BEHAVIOUR_NUMBER) == 0 && (hit == 2 || hit == 3);
        if (!knocked_out) counting++;
    }
    if (!clearing && counting == 0) return -1;
    r->d[5] = counting;
    r->d[6] = live;
    zq_set_low16(&r->d[7], 0xFFFF);
    r->a[6] = gm_actor(GM_ENEMY_COUNT);
    if (live == 0) wr8(fm, GM_ROUNDS_ENEMIES_GONE, 1);
    zq_rts(r);
    return 0;
}
