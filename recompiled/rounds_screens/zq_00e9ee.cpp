// Round timers: the round countdown, or on the player-timer stage each player's own. A timer that
// reaches 0 is left to the game's code, which carries out the timeout.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_00E9EE(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_BONUS_OBJECT_FLAG) || rd8(fm, GM_ITEMS_OFF_FLAG) || rd8(fm, GM_ENEMIES_GONE_FLAG) ||
        rd8(fm, GM_ROUND_OVER_FLAG)) {
        zq_rts(r);
        return 0;
    }
    const bool hold = rd8(fm, GM_ENEMY_HOLD_FLAG) != 0;
    const uint32_t round_timer = rd16(fm, GM_ROUND_TIMER);
    if (round_timer != 0 && rd16(fm, GM_STAGE_AREA) != GM_ROUNDS_STAGE_AREA_PLAYER_TIMERS) {
        if (!hold && !(rd8(fm, GM_PLAYER_STATE) & 1) && !(rd8(fm, GM_PLAYER_STATE + 1) & 1)) {
            if (round_timer == 1) return -1;
            wr16(fm, GM_ROUND_TIMER, round_timer - 1);
        }
    } else {
        for (uint32_t p = 0; p < 2; p++) {
            const uint32_t at = GM_PLAYER_TIMER + 4 * p;
            const uint32_t t = rd16(fm, at);
            if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY || t == 0 || hold) continue;
            if (t == 1) return -1;
            wr16(fm, at, t - 1);
        }
        r->d[6] = 2;
        r->d[7] = 0x0000FFFF;
    }
    zq_rts(r);
    return 0;
}
