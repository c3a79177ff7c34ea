// Pick-up test of an item waiting on the floor: once its animation has ended, the first player in
// play (player 2 tried first) standing on it collects it.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ANIM_RETURN = 0x0AC76A;
constexpr uint32_t COLLECT_RETURN = 0x0AC834;
constexpr uint32_t REACH_X = 2; // at most
// Tested with >=, unlike REACH_X, so x may differ by 0 to 2 but y only by 0 or 1.
constexpr uint32_t REACH_Y = 2; // below

// Subtracting the smaller from the larger avoids unsigned wrap: 3 and 5 give 2, not 0xFFFFFFFE.
uint32_t distance(uint32_t a, uint32_t b) {
    return a > b ? a - b : b - a;
}
} // namespace

int32_t Zq_0AC752(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (rd8(fm, GM_ITEMS_OFF_FLAG) != 0) {
        zq_rts(r);
        return 0;
    }
    if (!(get(fm, a4, SPR_STATUS) & SPR_STATUS_SCRIPT_END)) {
        if (items_anim_step(fm, r, ANIM_RETURN) < 0) return -1;
        // Drops a touch marked while the animation is still running, so it cannot count as a
        // pick-up.
        items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
        zq_rts(r);
        return 0;
    }
    // Counts down from 1, so p is 1, then 0. Each continue below goes to the zq_dbf test and so on
    // to the next player.
    zq_set_low16(&r->d[0], 1);
    do {
        const uint32_t p = r->d[0] & 0xFFFF;
        wr8(fm, ITEMS_PICKUP_TEST_PLAYER, p);
        if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) continue;
        r->a[1] = items_player_actor(fm, p);
        zq_set_low16(&r->d[1], distance(get(fm, a4, SPR_X_INT), get(fm, r->a[1], SPR_X_INT)));
        if ((r->d[1] & 0xFFFF) > REACH_X) continue;
        zq_set_low16(&r->d[1], distance(get(fm, a4, SPR_Y_INT), get(fm, r->a[1], SPR_Y_INT)));
        if ((r->d[1] & 0xFFFF) >= REACH_Y) continue;
        // The collector is recorded before items_collect runs: p = 1 sets ITEMS_FLAG_PLAYER_BIT, p
        // = 0 leaves the masked bits clear.
        const uint8_t flags = get(fm, a4, OBJ_EFFECT_FLAGS);
        set(fm, a4, OBJ_EFFECT_FLAGS,
            (flags & static_cast<uint8_t>(~ITEMS_FLAG_PLAYER_MASK)) |
                static_cast<uint8_t>(p * ITEMS_FLAG_PLAYER_BIT));
        if (items_collect(fm, r, COLLECT_RETURN, ITEMS_TYPES_BY_NUMBER) < 0) return -1;
        if (items_stats_step(fm, r, ITEMS_STATS_BY_NUMBER_0_15) < 0) return -1;
        zq_rts(r);
        return 0;
    } while (zq_dbf(&r->d[0]));
    zq_rts(r);
    return 0;
}
