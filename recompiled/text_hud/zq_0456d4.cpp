// The stage sign (record 3): hidden, then shown while player 1's panel timer runs in a game,
// unless the stage has not changed or the stage area has no sign.
#include "recompiled/text_hud/gm_score_row.h"

int32_t Zq_0456D4(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t timer_1 = GM_PLAYER_PANEL_TIMER, timer_2 = GM_PLAYER_PANEL_TIMER + 2;
    const uint32_t t2 = rd16(fm, timer_2);
    if (t2 == 1) return -1; // the run-out of player 2's timer is left to the interpreter
    r->a[6] = SCORE_STAGE_RECORD;
    score_flag(fm, SCORE_STAGE_RECORD, SPR_FLAG_VISIBLE, false);
    if (t2 != 0) {
        wr16(fm, timer_2, t2 - 1);
    } else {
        const uint32_t t1 = rd16(fm, timer_1);
        if (t1 != 0) {
            wr16(fm, timer_1, t1 - 1);
            if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING)
                score_flag(fm, SCORE_STAGE_RECORD, SPR_FLAG_VISIBLE, true);
        }
    }
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    zq_set_low16(&r->d[0], stage);
    if (stage == rd16(fm, GM_STAGE_NUMBER_PREV) || rd16(fm, GM_STAGE_AREA) == SCORE_STAGE_AREA_NO_SIGN)
        score_flag(fm, SCORE_STAGE_RECORD, SPR_FLAG_VISIBLE, false);
    zq_rts(r);
    return 0;
}
