// The sign of game mode 3 (record 0), shown every other 32 frames.
#include "recompiled/text_hud/gm_score_row.h"

int32_t Zq_045A14(native_mem_t* fm, native_regs_t* r) {
    hud_record(fm, SCORE_SIGN_RECORD, SPR_FLAG_LIVE, 160, 160, 0x1141, 36, 0xF400);
    if (rd8(fm, GM_GAME_MODE) == SCORE_GAME_MODE_SIGN && (rd8(fm, GM_GAME_TICK_LOW) & 0x20) != 0)
        score_flag(fm, SCORE_SIGN_RECORD, SPR_FLAG_VISIBLE, true);
    zq_rts(r);
    return 0;
}
