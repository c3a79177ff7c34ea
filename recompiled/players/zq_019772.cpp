// Rest check: D7 = 1 while a player in play still moves (or the round is too young to park), 0 with
// nobody in play; once every player in play rests at its point they are parked with hit kind 5.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x019772;
constexpr int32_t PARK_FRAMES = 30;
constexpr uint16_t PANEL_TIMER_1 = 120;
constexpr uint16_t PANEL_TIMER_2 = 90;
constexpr uint32_t HIT_KIND_PARKED = 5;

bool moving(native_mem_t* fm, native_regs_t* r, uint32_t p) {
    const uint32_t rec = player_record(p);
    zq_set_low16(&r->d[1], p);
    if (get(fm, rec, ACT_BEHAVIOUR_NUMBER) != 0 || get(fm, rec, ACT_HIT_KIND) != 0) return true;
    const uint32_t rest = PLAYER_ROM_REST_POINT + 8 * p;
    zq_set_low16(&r->d[0], rd16(fm, rest));
    if (get(fm, rec, SPR_X_INT) != rd16(fm, rest)) return true;
    zq_set_low16(&r->d[0], rd16(fm, rest + 4));
    return get(fm, rec, SPR_Y_INT) != rd16(fm, rest + 4);
}
} // namespace

int32_t Zq_019772(native_mem_t* fm, native_regs_t* r) {
    const bool in1 = player_in_play(fm, 0), in2 = player_in_play(fm, 1);
    r->d[7] = 1;
    if ((in1 && moving(fm, r, 0)) || (in2 && moving(fm, r, 1))) {
        zq_rts(r);
        return 0;
    }
    if (!in1 && !in2) {
        r->d[7] = 0;
        zq_rts(r);
        return 0;
    }
    if (rd16s(fm, GM_ROUND_FRAMES) < PARK_FRAMES) {
        zq_rts(r);
        return 0;
    }
    wr16(fm, GM_PLAYER_PANEL_TIMER, PANEL_TIMER_1);
    wr16(fm, GM_PLAYER_PANEL_TIMER + 2, PANEL_TIMER_2);
    wr8(fm, PLAYER_FIRE_LOCK, 0);
    for (uint32_t p = 0; p < 2; p++) {
        if (!player_in_play(fm, p)) continue;
        const uint32_t rec = player_record(p);
        r->a[0] = rec;
        set(fm, rec, ACT_HIT_KIND, HIT_KIND_PARKED);
        if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_SEQUENCE) < 0) return -1;
    }
    r->d[7] = 1;
    zq_rts(r);
    return 0;
}
