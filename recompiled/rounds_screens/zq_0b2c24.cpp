// Rank update at a round start: the rank rises while the players survive rounds, or by their play
// time once it is above 15; then the five parameter bytes follow the rank.
#include "recompiled/rounds_screens/gm_rank.h"
#include "recompiled/zq.h"

namespace {

// Raises the rank by one of two paths, chosen by the level on entry, then copies five parameter
// bytes for the level that results. The survival path measures rounds since each player's tag and
// can raise both level and timer; the play-time path raises only the timer. Both skip players
// whose state is not 2 and leave their working values in the registers.
int32_t s16(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFF);
}
uint32_t capped(uint32_t v) {
    return v > GM_RANK_TABLE_CAP ? GM_RANK_TABLE_CAP : v;
}

void survival(native_mem_t* fm, native_regs_t* r) {
    for (int p = 1; p >= 0; p--) {
        const uint32_t up = static_cast<uint32_t>(p);
        zq_set_low16(&r->d[0], up);
        if (rd8(fm, GM_PLAYER_STATE + up) != 2) continue;
        zq_set_low16(&r->d[1], rd16(fm, GM_ENEMY_ROUND_TAG + 2 * up));
        // Only the low word is replaced, so the upper half D2 came in with takes part in the
        // division below.
        zq_set_low16(&r->d[2], rd16(fm, GM_ROUND_COUNTER) - (r->d[1] & 0xFFFF));
        wr8(fm, GM_ROUNDS_SINCE_HIT + up, r->d[2]);
        if ((r->d[2] & 0xFF) == 0) continue;
        // DIVU #2 where it does not overflow: remainder above, quotient below; then SWAP.
        if (r->d[2] < 0x20000) r->d[2] = ((r->d[2] & 1) << 16) | (r->d[2] >> 1);
        r->d[2] = (r->d[2] << 16) | (r->d[2] >> 16);
        // The low word now holds the remainder, so the level rises on even counts: 4 gives 0 and
        // raises, 5 gives 1 and does not. After an overflow it holds the old upper half, at least
        // 2, so nothing rises.
        if ((r->d[2] & 0xFFFF) == 0 && rd8(fm, GM_GAME_MODE) == 2) {
            int32_t level = s16(rd16(fm, GM_RANK_LEVEL) + 1);
            if (level > GM_RANK_SURVIVAL_TOP) level = GM_RANK_SURVIVAL_TOP;
            wr16(fm, GM_RANK_LEVEL, static_cast<uint32_t>(level));
        }
    }
    // With no player in state 2 this stays 255, which meets any byte threshold in the scan below.
    wr8(fm, GM_ROUNDS_SINCE_HIT_MIN, 0xFF);
    for (int p = 1; p >= 0; p--) {
        const uint32_t up = static_cast<uint32_t>(p);
        if (rd8(fm, GM_PLAYER_STATE + up) != 2) continue;
        zq_set_low8(&r->d[1], rd8(fm, GM_ROUNDS_SINCE_HIT + up));
        if ((r->d[1] & 0xFF) <= rd8(fm, GM_ROUNDS_SINCE_HIT_MIN)) wr8(fm, GM_ROUNDS_SINCE_HIT_MIN, r->d[1]);
    }
    for (int k = 4;; k--) {
        zq_set_low16(&r->d[3], static_cast<uint32_t>(k));
        if (k < 0) break;
        const uint32_t uk = static_cast<uint32_t>(k);
        zq_set_low8(&r->d[1], rd8(fm, GM_ROM_SURVIVAL_THRESHOLDS + uk));
        if (rd8(fm, GM_ROUNDS_SINCE_HIT_MIN) < (r->d[1] & 0xFF)) continue;
        const uint32_t v = capped(rd8(fm, GM_ROM_SURVIVAL_TIMERS + uk));
        r->d[1] = v;
        // An entry that would not lengthen the timer is passed over for the next lower one; the
        // first that does ends the scan.
        if (static_cast<int32_t>(v) <= s16(rd16(fm, GM_RANK_TIMER))) continue;
        wr16(fm, GM_RANK_TIMER, v);
        const uint32_t w = capped(rd8(fm, GM_ROM_SURVIVAL_LEVELS + uk));
        r->d[1] = w;
        if (static_cast<int32_t>(w) >= s16(rd16(fm, GM_RANK_LEVEL))) wr16(fm, GM_RANK_LEVEL, w);
        break;
    }
}

void play_time(native_mem_t* fm, native_regs_t* r) {
    for (int p = 1; p >= 0; p--) {
        const uint32_t up = static_cast<uint32_t>(p);
        zq_set_low16(&r->d[0], up);
        r->d[1] = rd32(fm, GM_PLAY_TIME + 4 * up);
        // There is no early exit: each threshold passed may raise the timer, so the largest capped
        // value wins, whatever the table's order.
        for (int i = 3; i >= 0; i--) {
            const uint32_t ui = static_cast<uint32_t>(i);
            zq_set_low16(&r->d[2], ui);
            if (rd8(fm, GM_PLAYER_STATE + up) != 2) continue;
            if (static_cast<int32_t>(r->d[1]) <=
                static_cast<int32_t>(rd32(fm, GM_ROM_PLAY_TIME_THRESHOLDS + 4 * ui)))
                continue;
            int32_t v = s16(rd16(fm, GM_ROM_PLAY_TIME_TIMERS + 2 * ui));
            if (v > static_cast<int32_t>(GM_RANK_TABLE_CAP)) v = GM_RANK_TABLE_CAP;
            zq_set_low16(&r->d[3], static_cast<uint32_t>(v));
            if (s16(rd16(fm, GM_RANK_TIMER)) < v) wr16(fm, GM_RANK_TIMER, static_cast<uint32_t>(v));
        }
        zq_set_low16(&r->d[2], 0xFFFF);
    }
}

} // namespace

int32_t Zq_0B2C24(native_mem_t* fm, native_regs_t* r) {
    if (s16(rd16(fm, GM_RANK_LEVEL)) <= GM_RANK_SURVIVAL_LIMIT)
        survival(fm, r);
    else
        play_time(fm, r);
    const uint32_t level = rd16(fm, GM_RANK_LEVEL);
    zq_set_low16(&r->d[0], level);
    // Rows are 32 bytes apart, so level 5 with k = 2 reads offset 69. A level above 31 would run
    // into the next row.
    for (uint32_t k = 0; k < 5; k++)
        wr8(fm, GM_RANK_PARAMS + k, rd8(fm, GM_ROM_RANK_PARAM_ROWS + 32 * k + level));
    zq_rts(r);
    return 0;
}
