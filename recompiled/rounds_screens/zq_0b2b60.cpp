// Round start of the rank: base values from the difficulty setting and the rank counter, and the
// players' marks.
#include "recompiled/rounds_screens/gm_rank.h"
#include "recompiled/zq.h"

// Writes plain start values first; in game mode 2 they give way to table values picked by the low
// two setting bits and the rank counter. Both players' round tags restart at the current round.
int32_t Zq_0B2B60(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    wr16(fm, GM_RANK_LEVEL, GM_RANK_START_LEVEL);
    wr16(fm, GM_RANK_TIMER, 0);
    if (rd8(fm, GM_GAME_MODE) == 2) {
        const uint32_t k = rd16(fm, GM_GAME_SETTINGS) & 3;
        wr16(fm, GM_RANK_TIMER, rd16(fm, GM_ROM_RANK_TIMER_START + 2 * k));
        const uint32_t base = rd16(fm, GM_ROM_RANK_BASE + 2 * k);
        wr16(fm, GM_RANK_LEVEL, base);
        // The mask keeps the index within 32 words: a counter of 33 reads entry 1.
        wr16(fm, GM_RANK_LEVEL,
             base + rd16(fm, GM_ROM_RANK_COUNTER_ADD + 2 * (rd16(fm, GM_RANK_COUNTER) & 31)));
    }
    wr8(fm, GM_RANK_CLEARED_BYTE, 0);
    wr8(fm, GM_BONUS_SPAWN_COUNT, 0);
    wr32(fm, GM_ROUNDS_SINCE_HIT, 0);
    const uint32_t round = rd16(fm, GM_ROUND_COUNTER);
    wr16(fm, GM_ENEMY_ROUND_TAG + 2, round);
    wr16(fm, GM_ENEMY_ROUND_TAG, round);
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    zq_rts(r);
    return 0;
}
