// The large enemy's watch of the players, once a frame: the steering bits by the number of players
// in play, and, while the watch is on, its aggression from the players' items, the calm time and
// the lives they lose.
#include "recompiled/large_enemy/gm_large_enemy.h"

void large_player_watch(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    uint32_t flags2 = get(fm, e, ACT_FLAGS2) & 0xF3;
    uint32_t in_play = 0;
    for (uint32_t p = GM_PLAYER_COUNT; p-- > 0;)
        if (rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY) in_play++;
    r->a[0] = GM_PLAYER_STATE;
    r->d[1] = in_play;
    r->d[0] = 0xFFFF;
    // Three or four players set neither steering bit.
    if (in_play == 1) flags2 |= LARGE_F2_ONE_PLAYER;
    if (in_play == 2) flags2 |= LARGE_F2_TWO_PLAYERS;
    set(fm, e, ACT_FLAGS2, flags2);
    if ((flags2 & LARGE_F2_WATCH) == 0) {
        wr16(fm, GM_LARGE_CALM_COUNTER, rd16(fm, GM_LARGE_CALM_COUNTER) + 1);
        return;
    }
    flags2 &= ~static_cast<uint32_t>(LARGE_F2_FASTER);
    uint32_t spread = 0;
    for (uint32_t i = 4; i-- > 0;) {
        if (rd8(fm, GM_PLAYER_ITEM_BITS + i) == 1) {
            flags2 |= LARGE_F2_FASTER;
            spread = 4;
            break;
        }
    }
    set(fm, e, ACT_FLAGS2, flags2);
    uint32_t calm = rd16(fm, GM_LARGE_CALM_COUNTER) >> 4;
    if (calm > GM_LARGE_SPREAD_MAX) calm = GM_LARGE_SPREAD_MAX;
    r->d[1] = GM_LARGE_SPREAD_MAX - calm;
    spread = (spread + GM_LARGE_SPREAD_MAX - calm) & 0xFF;
    if (static_cast<int8_t>(spread) > static_cast<int32_t>(GM_LARGE_SPREAD_MAX)) spread = GM_LARGE_SPREAD_MAX;
    uint32_t counter = rd16(fm, GM_LARGE_CALM_COUNTER);
    for (uint32_t p = 0; p < GM_PLAYER_COUNT; p++) {
        if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) continue;
        const uint32_t lives = rd8(fm, GM_PLAYER_LIVES + p), copy = rd8(fm, GM_LARGE_LIVES_COPY + p);
        zq_set_low8(&r->d[1], copy);
        // However many lives went since the last frame, the calm counter takes one step.
        if (static_cast<int8_t>(lives) < static_cast<int8_t>(copy)) counter += GM_LARGE_CALM_PER_LIFE;
        wr8(fm, GM_LARGE_LIVES_COPY + p, lives);
    }
    if (static_cast<int16_t>(counter & 0xFFFF) > static_cast<int32_t>(GM_LARGE_CALM_LIMIT))
        counter = GM_LARGE_CALM_LIMIT;
    wr16(fm, GM_LARGE_CALM_COUNTER, counter);
    if (static_cast<int8_t>(spread) < 0) spread = 0;
    wr8(fm, GM_SHOT_SPREAD_LEVEL, spread);
    r->a[0] = GM_PLAYER_STATE + GM_PLAYER_COUNT;
    r->a[1] = GM_PLAYER_LIVES + GM_PLAYER_COUNT;
    r->a[2] = GM_LARGE_LIVES_COPY + GM_PLAYER_COUNT;
}

int32_t Zq_0CD502(native_mem_t* fm, native_regs_t* r) {
    large_player_watch(fm, r);
    zq_rts(r);
    return 0;
}
